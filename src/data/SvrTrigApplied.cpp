#include "data/SvrTrigApplied.h"

#include <QCryptographicHash>
#include <QDate>
#include <algorithm>

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbValue.h"

using SqlValues::quote;

namespace SvrTrigApplied {

int sta_RetentionDays = kRetentionDaysDefault;

namespace {

// The widths of the queue's own columns, and of the message the write-back keeps.
constexpr int kTxTpWidth = 10;
constexpr int kCreateDateWidth = 30;
constexpr int kTimeWidth = 8;
constexpr int kMessageWidth = 200;
constexpr int kRowKeyWidth = 40;

// The columns that records of the earlier layout lack, as the engines add them.
struct Added {
    const char* name;
    int width;
};
constexpr Added kAddedColumns[] = {{"RowKey", kRowKeyWidth}, {"WrittenBack", 1}};

QString column(const char* name, int width, bool embedded) {
    return QStringLiteral("%1 VARCHAR(%2)%3 NOT NULL DEFAULT ''")
        .arg(QString::fromLatin1(name))
        .arg(width)
        .arg(embedded ? QStringLiteral(" COLLATE SQLSERVER") : QString());
}

const QString kColumns = QStringLiteral(
    "RecID, TxTp, CreateDate, CreateTime, RowKey, Status, ReturnMsg, WrittenBack, AppliedDate, "
    "AppliedTime");

Applied fromRow(const db::DbQuery& q) {
    Applied a;
    a.recId = q.fieldByName(QStringLiteral("RecID")).asInteger();
    a.txTp = q.fieldByName(QStringLiteral("TxTp")).asString();
    a.createDate = q.fieldByName(QStringLiteral("CreateDate")).asString();
    a.createTime = q.fieldByName(QStringLiteral("CreateTime")).asString();
    a.rowKey = q.fieldByName(QStringLiteral("RowKey")).asString();
    a.status = q.fieldByName(QStringLiteral("Status")).asString();
    a.message = q.fieldByName(QStringLiteral("ReturnMsg")).asString();
    a.writtenBack = q.fieldByName(QStringLiteral("WrittenBack")).asString();
    a.appliedDate = q.fieldByName(QStringLiteral("AppliedDate")).asString();
    a.appliedTime = q.fieldByName(QStringLiteral("AppliedTime")).asString();
    return a;
}

// One key as the hash reads it: its length in UTF-8, a colon, its UTF-8 bytes. A key of plain
// ASCII (nearly every one) goes in as it stands, with no copy made of it.
void appendKey(QByteArray& joined, const QString& k) {
    const bool ascii = std::all_of(k.begin(), k.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        const QByteArray utf8 = k.toUtf8();
        joined += QByteArray::number(utf8.size());
        joined += ':';
        joined += utf8;
        return;
    }
    char digits[24];
    int n = 0;
    for (qsizetype v = k.size(); n == 0 || v > 0; v /= 10) digits[n++] = char('0' + v % 10);
    const qsizetype at = joined.size();
    joined.resize(at + n + 1 + k.size());
    char* p = joined.data() + at;
    while (n > 0) *p++ = digits[--n];
    *p++ = ':';
    for (const QChar c : k) *p++ = char(c.unicode());
}

QString sha1Hex(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// A row's keys in the order of kRowKeyColumns: its key hash, and the one of the earlier key,
// both from one joined text (the earlier key's is its front).
void setKeys(Applied& a, const QStringList& keys) {
    QByteArray joined;
    joined.reserve(keys.size() * 12);
    qsizetype earlierEnd = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        appendKey(joined, keys[i]);
        if (i < kEarlierKeyColumns) earlierEnd = joined.size();
    }
    a.rowKey = sha1Hex(joined);
    a.earlierKey = sha1Hex(QByteArrayView(joined.constData(), earlierEnd));
}

QString idList(const QList<qint64>& recIDs) {
    // Each value quoted, as every value the server writes: the engines convert it to the
    // column's kind.
    QStringList ids;
    for (qint64 id : recIDs) ids << quote(SqlValues::integer(id));
    return ids.join(u',');
}

QString g_lastPurge;  // the branch date whose removal of old records is done

QString fieldText(const db::DbQuery& q, const char* column) {
    return q.fieldByName(QString::fromLatin1(column)).asString();
}

// Reads every row of the statement into the query (PostgreSQL names its columns in lower case:
// fields are found whatever the case).
void openRead(db::DbQuery& q, const QString& sql) {
    q.close();
    q.SQL = QStringList{sql};
    q.open();
}

}  // namespace

QString sta_ExistsQuery(bool embedded) {
    // N: the table's columns (none: no table); each added column by its name.
    QString added;
    if (embedded) {
        for (const Added& c : kAddedColumns)
            added += QStringLiteral(", SUM(CASE WHEN UPPER(name) = '%1' THEN 1 ELSE 0 END) AS %2")
                         .arg(QString::fromLatin1(c.name).toUpper(), QString::fromLatin1(c.name));
        return QStringLiteral("SELECT COUNT(*) AS N") + added +
               QStringLiteral(" FROM pragma_table_info('SvrTrigApplied')");
    }
    // The table the statements name, found as they find it: in the login's default schema,
    // else in dbo. A table of that name in any other schema is not the record.
    for (const Added& c : kAddedColumns)
        added += QStringLiteral(
                     ", CASE WHEN COL_LENGTH(N'SvrTrigApplied', N'%1') IS NULL THEN 0 ELSE 1 END "
                     "AS %1")
                     .arg(QString::fromLatin1(c.name));
    return QStringLiteral(
               "SELECT CASE WHEN OBJECT_ID(N'SvrTrigApplied', N'U') IS NULL THEN 0 ELSE 1 END AS "
               "N") +
           added;
}

QString sta_CreateBatch(bool embedded) {
    // The same layout as schema/; the embedded engine compares text as SQL Server does through
    // the collation it registers.
    auto col = [&](const char* name, int width) {
        return QStringLiteral("  ") + column(name, width, embedded);
    };
    return QStringLiteral(
               "CREATE TABLE SvrTrigApplied (\r\n  RecID INTEGER NOT NULL PRIMARY KEY,"
               "\r\n") +
           QStringList{col("TxTp", kTxTpWidth),
                       col("CreateDate", kCreateDateWidth),
                       col("CreateTime", kTimeWidth),
                       col("Status", 1),
                       col("ReturnMsg", kMessageWidth),
                       col("AppliedDate", 10),
                       col("AppliedTime", kTimeWidth),
                       col("RowKey", kRowKeyWidth),
                       col("WrittenBack", 1)}
               .join(QStringLiteral(",\r\n")) +
           QStringLiteral(
               "\r\n) ;\r\nCREATE INDEX SvrTrigApplied_Date ON SvrTrigApplied "
               "(AppliedDate) ;");
}

bool sta_EnsureTable(db::DbConnection& branch) {
    const bool embedded = db::DbConnection::isEmbedded(branch.connector());
    db::DbQuery q(&branch, QStringLiteral("applied"));
    openRead(q, sta_ExistsQuery(embedded));
    if (q.eof() || fieldText(q, "N").toInt() == 0) {
        SysVoz::sg_WriteLog(QStringLiteral("Creating the record of applied trigger rows : ") +
                            QString::fromLatin1(kTable));
        branch.execute(sta_CreateBatch(embedded));
        return false;
    }
    // A table of the earlier layout gets the columns it lacks; its records keep working.
    QStringList alter;
    for (const Added& c : kAddedColumns)
        if (fieldText(q, c.name).toInt() == 0)
            alter << QStringLiteral("ALTER TABLE SvrTrigApplied ADD ") +
                         column(c.name, c.width, embedded);
    if (alter.isEmpty()) return false;
    SysVoz::sg_WriteLog(QStringLiteral("Adding to the record of applied trigger rows : ") +
                        QString::fromLatin1(kTable));
    branch.execute(alter.join(QStringLiteral(" ;\r\n")));
    return true;
}

QHash<qint64, Applied> sta_Find(db::DbConnection& branch, const QList<qint64>& recIDs) {
    QHash<qint64, Applied> found;
    if (recIDs.isEmpty()) return found;
    db::DbQuery q(&branch, QStringLiteral("applied"));
    openRead(q, QStringLiteral("SELECT ") + kColumns +
                    QStringLiteral(" FROM SvrTrigApplied WHERE RecID IN (") + idList(recIDs) +
                    u')');
    for (q.first(); !q.eof(); q.next()) {
        const Applied a = fromRow(q);
        found.insert(a.recId, a);
    }
    return found;
}

bool sta_FindOne(db::DbConnection& branch, qint64 recId, Applied* found) {
    const QHash<qint64, Applied> one = sta_Find(branch, {recId});
    if (one.isEmpty()) return false;
    *found = one.begin().value();
    return true;
}

QString sta_RowKey(const QStringList& keys) {
    // Each key with its length in front, so that no two lists of keys join to the same text.
    QByteArray joined;
    for (const QString& k : keys) appendKey(joined, k);
    return sha1Hex(joined);
}

bool sta_SameRow(const Applied& recorded, const Applied& row) {
    // The creation date as a date: head office's DATETIME reaches the record in the spelling
    // its engine gave it then ('20261215', '2026-12-15', '2026/12/15 00:00:00.000').
    return recorded.recId == row.recId && recorded.txTp == SqlValues::cut(row.txTp, kTxTpWidth) &&
           db::normalizeDateText(recorded.createDate) ==
               db::normalizeDateText(SqlValues::cut(row.createDate, kCreateDateWidth)) &&
           recorded.createTime == SqlValues::cut(row.createTime, kTimeWidth) &&
           (recorded.rowKey.isEmpty() || recorded.rowKey == row.rowKey ||
            recorded.rowKey == row.earlierKey);
}

Applied sta_Row(const QString& status, const QString& message) {
    Applied a;
    a.recId = SysVoz::sTrigRecID;
    a.txTp = SysVoz::sTrigTxTp;
    a.createDate = SysVoz::sTrigCreateDate;
    a.createTime = SysVoz::sTrigCreateTime;
    using namespace SysVoz;
    setKeys(a, {sTrigCO, sTrigBranch, sTrigStockCode, sTrigLinkCode, sTrigAccount, sTrigSubAccount,
                sTrigDocNo, sTrigPriceCode, sTrigText1, sTrigText2, sTrigText3, sTrigDescription1});
    a.status = status;
    a.message = message;
    return a;
}

QHash<qint64, Applied> sta_QueueRows(db::DbConnection& headOffice, const QList<qint64>& recIDs) {
    QHash<qint64, Applied> found;
    if (recIDs.isEmpty()) return found;
    QStringList columns{QStringLiteral("RecID"),       QStringLiteral("TxTp"),
                        QStringLiteral("CreateDate"),  QStringLiteral("CreateTime"),
                        QStringLiteral("Status"),      QStringLiteral("ReturnMsg"),
                        QStringLiteral("ProcessDate"), QStringLiteral("ProcessTime")};
    for (const char* c : kRowKeyColumns) columns << QString::fromLatin1(c);
    db::DbQuery q(&headOffice, QStringLiteral("appliedrows"));
    openRead(q, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM SvrTrig WITH (NOLOCK) WHERE RecID IN (") +
                    idList(recIDs) + u')');
    for (q.first(); !q.eof(); q.next()) {
        const Applied a = sta_QueueRow(q);
        found.insert(a.recId, a);
    }
    return found;
}

Applied sta_QueueRow(const db::DbQuery& q) {
    Applied a;
    a.recId = q.fieldByName(QStringLiteral("RecID")).asInteger();
    a.txTp = fieldText(q, "TxTp");
    a.createDate = fieldText(q, "CreateDate");
    a.createTime = fieldText(q, "CreateTime");
    a.status = fieldText(q, "Status");
    a.message = fieldText(q, "ReturnMsg");
    a.processDate = fieldText(q, "ProcessDate");
    a.processTime = fieldText(q, "ProcessTime");
    QStringList keys;
    for (const char* c : kRowKeyColumns) keys << fieldText(q, c);
    setKeys(a, keys);
    return a;
}

namespace {

// The first n digits of a text; empty when it has fewer.
QString leadingDigits(const QString& text, int n) {
    QString out;
    for (const QChar c : text) {
        if (out.size() == n) break;
        if (c >= u'0' && c <= u'9') out += c;
    }
    return out.size() == n ? out : QString();
}

// A date and time as their digits, "yyyyMMddHHmmss", whatever the engine's spelling of the date
// ("2026/12/15", "2026-12-15 00:00:00.000"); empty when either is not there.
QString moment(const QString& date, const QString& time) {
    const QString d = leadingDigits(date, 8), t = leadingDigits(time, 6);
    return d.isEmpty() || t.isEmpty() ? QString() : d + t;
}

}  // namespace

bool sta_OutcomeHeld(const Applied& recorded, const Applied& row) {
    if (row.status == recorded.status) return true;
    if (recorded.status == QLatin1String("9") || row.message != recorded.message) return false;
    // The write-back of this record's outcome, not of an earlier run's with the same message.
    const QString written = moment(row.processDate, row.processTime);
    const QString applied = moment(recorded.appliedDate, recorded.appliedTime);
    return !written.isEmpty() && !applied.isEmpty() && written >= applied;
}

namespace {

using SqlValues::cut;

// The record's insert, every value apart from the statement's text.
db::Shaped insertShape(const Applied& a, const QString& date, const QString& time) {
    db::Shaped s(QStringLiteral(
        "INSERT INTO SvrTrigApplied (RecID, TxTp, CreateDate, CreateTime, RowKey, Status, "
        "ReturnMsg, AppliedDate, AppliedTime) VALUES ("));
    const QString comma = QStringLiteral(", ");
    // The RecID quoted, as every value the server writes: the engines convert it.
    s.text(SqlValues::integer(a.recId)).sql(comma).text(cut(a.txTp, kTxTpWidth)).sql(comma);
    s.text(cut(a.createDate, kCreateDateWidth)).sql(comma).text(cut(a.createTime, kTimeWidth));
    s.sql(comma).text(cut(a.rowKey, kRowKeyWidth)).sql(comma).text(cut(a.status, 1)).sql(comma);
    s.text(cut(a.message, kMessageWidth)).sql(comma).text(date).sql(comma).text(time);
    s.sql(QStringLiteral(")"));
    return s;
}

// A record of another row goes, and a failure of this row that head office took (an operator's
// retry). Any other record of this row, one that another writer put there since the queue read,
// stays and refuses the insert by its key.
db::Shaped replaceShape(const Applied& a) {
    db::Shaped s(QStringLiteral("DELETE FROM SvrTrigApplied WHERE RecID = "));
    s.text(SqlValues::integer(a.recId)).sql(QStringLiteral(" AND (NOT (TxTp = "));
    s.text(cut(a.txTp, kTxTpWidth)).sql(QStringLiteral(" AND CreateDate = "));
    s.text(cut(a.createDate, kCreateDateWidth)).sql(QStringLiteral(" AND CreateTime = "));
    s.text(cut(a.createTime, kTimeWidth)).sql(QStringLiteral(" AND RowKey IN ("));
    s.text(cut(a.rowKey, kRowKeyWidth)).sql(QStringLiteral(", "));
    s.text(cut(a.earlierKey, kRowKeyWidth)).sql(QStringLiteral(", ")).text(QString());
    s.sql(QStringLiteral(")) OR (Status <> ")).text(QStringLiteral("9"));
    s.sql(QStringLiteral(" AND WrittenBack = "))
        .text(QStringLiteral("Y"))
        .sql(QStringLiteral("))"));
    return s;
}

}  // namespace

QString sta_InsertStatement(const Applied& a, bool replace) {
    const QString insert = insertShape(a, SysVoz::sg_GetDate(0), SysVoz::sg_GetTime()).text();
    if (!replace) return insert;
    return replaceShape(a).text() + QStringLiteral(" ;\r\n") + insert;
}

db::Batch sta_InsertBatch(const Applied& a, bool replace, const QString& today) {
    db::Batch b;
    if (replace) b.add(replaceShape(a));
    b.add(insertShape(a, today, SysVoz::sg_GetTime()));
    return b;
}

db::Shaped sta_MarkShaped(const QList<qint64>& recIDs) {
    if (recIDs.isEmpty()) return {};
    db::Shaped s(QStringLiteral("UPDATE SvrTrigApplied SET WrittenBack = "));
    s.text(QStringLiteral("Y")).sql(QStringLiteral(" WHERE RecID IN ("));
    for (qsizetype i = 0; i < recIDs.size(); ++i) {
        if (i > 0) s.sql(QStringLiteral(","));
        s.text(SqlValues::integer(recIDs[i]));
    }
    s.sql(QStringLiteral(")"));
    return s;
}

QString sta_MarkStatement(const QList<qint64>& recIDs) { return sta_MarkShaped(recIDs).text(); }

QList<Applied> sta_Unmarked(db::DbConnection& branch, qint64 after) {
    db::DbQuery q(&branch, QStringLiteral("applied"));
    openRead(q, QStringLiteral("SELECT TOP (%1) ").arg(kPiece) + kColumns +
                    QStringLiteral(" FROM SvrTrigApplied WHERE WrittenBack <> 'Y' AND RecID > ") +
                    quote(SqlValues::integer(after)) + QStringLiteral(" ORDER BY RecID"));
    QList<Applied> out;
    for (q.first(); !q.eof(); q.next()) out << fromRow(q);
    return out;
}

QString sta_NoteStatement(const QString& status, const QString& message) {
    return sta_InsertStatement(sta_Row(status, message), true);
}

int sta_PurgePiece(db::DbConnection& branch, const QString& today) {
    if (!sta_PurgeDue(today)) return 0;
    const QDate day = QDate::fromString(today, QStringLiteral("yyyy/MM/dd"));
    if (!day.isValid()) return 0;
    const QString expired = QStringLiteral(" FROM SvrTrigApplied WHERE AppliedDate < ") +
                            quote(SqlValues::date(day.addDays(-qMax(1, sta_RetentionDays)))) +
                            QStringLiteral(" AND WrittenBack = 'Y'") +
                            // The highest record stays: the server's own upkeep never takes
                            // the highest row back, so a lower highest is a restore.
                            QStringLiteral(" AND RecID < (SELECT MAX(RecID) FROM SvrTrigApplied)");
    // The piece is read first, then removed by its RecIDs: the one form every engine takes.
    db::DbQuery q(&branch, QStringLiteral("applied"));
    openRead(q, QStringLiteral("SELECT TOP (%1) RecID").arg(kPiece) + expired);
    QList<qint64> ids;
    for (q.first(); !q.eof(); q.next()) ids << q.fieldByName(QStringLiteral("RecID")).asInteger();
    q.close();
    if (!ids.isEmpty())
        branch.execute(QStringLiteral("DELETE") + expired + QStringLiteral(" AND RecID IN (") +
                       idList(ids) + u')');
    if (ids.size() < kPiece) g_lastPurge = today;
    return int(ids.size());
}

bool sta_PurgeDue(const QString& today) { return g_lastPurge != today; }

void sta_ForgetPurge() { g_lastPurge.clear(); }

}  // namespace SvrTrigApplied
