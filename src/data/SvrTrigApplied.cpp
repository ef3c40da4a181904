#include "data/SvrTrigApplied.h"

#include <QDate>

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

using SqlValues::quote;

namespace SvrTrigApplied {

int sta_RetentionDays = kRetentionDaysDefault;

namespace {

// The widths of the queue's own columns, and of the message the write-back keeps.
constexpr int kTxTpWidth = 10;
constexpr int kCreateDateWidth = 30;
constexpr int kTimeWidth = 8;
constexpr int kMessageWidth = 200;

bool g_noteRecording = false;
QString g_lastPurge;  // the branch date of the last removal of old records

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
    if (embedded)
        return QStringLiteral(
            "SELECT COUNT(*) AS N FROM sqlite_master WHERE type = 'table' AND UPPER(name) = "
            "'SVRTRIGAPPLIED'");
    return QStringLiteral(
        "SELECT COUNT(*) AS N FROM INFORMATION_SCHEMA.TABLES WHERE UPPER(TABLE_NAME) = "
        "'SVRTRIGAPPLIED'");
}

QString sta_CreateBatch(bool embedded) {
    // The same layout as schema/; the embedded engine compares text as SQL Server does through
    // the collation it registers.
    const QString text = embedded ? QStringLiteral(" COLLATE SQLSERVER") : QString();
    auto col = [&](const char* name, int width) {
        return QStringLiteral("  %1 VARCHAR(%2)%3 NOT NULL DEFAULT ''")
            .arg(QString::fromLatin1(name))
            .arg(width)
            .arg(text);
    };
    return QStringLiteral(
               "CREATE TABLE SvrTrigApplied (\r\n  RecID INTEGER NOT NULL PRIMARY KEY,"
               "\r\n") +
           QStringList{col("TxTp", kTxTpWidth),         col("CreateDate", kCreateDateWidth),
                       col("CreateTime", kTimeWidth),   col("Status", 1),
                       col("ReturnMsg", kMessageWidth), col("AppliedDate", 10),
                       col("AppliedTime", kTimeWidth)}
               .join(QStringLiteral(",\r\n")) +
           QStringLiteral(
               "\r\n) ;\r\nCREATE INDEX SvrTrigApplied_Date ON SvrTrigApplied "
               "(AppliedDate) ;");
}

void sta_EnsureTable(db::DbConnection& branch) {
    const bool embedded = db::DbConnection::isEmbedded(branch.connector());
    db::DbQuery q(&branch, QStringLiteral("applied"));
    openRead(q, sta_ExistsQuery(embedded));
    if (!q.eof() && fieldText(q, "N").toInt() > 0) return;
    SysVoz::sg_WriteLog(QStringLiteral("Creating the record of applied trigger rows : ") +
                        QString::fromLatin1(kTable));
    branch.execute(sta_CreateBatch(embedded));
}

QHash<qint64, Applied> sta_Find(db::DbConnection& branch, const QList<qint64>& recIDs) {
    QHash<qint64, Applied> found;
    if (recIDs.isEmpty()) return found;
    // Each value quoted, as every value the server writes: the engines convert it to the
    // column's kind.
    QStringList ids;
    for (qint64 id : recIDs) ids << quote(SqlValues::integer(id));
    db::DbQuery q(&branch, QStringLiteral("applied"));
    openRead(q, QStringLiteral("SELECT RecID, TxTp, CreateDate, CreateTime, Status, ReturnMsg FROM "
                               "SvrTrigApplied WHERE RecID IN (") +
                    ids.join(u',') + u')');
    for (q.first(); !q.eof(); q.next()) {
        Applied a;
        a.recId = q.fieldByName(QStringLiteral("RecID")).asInteger();
        a.txTp = fieldText(q, "TxTp");
        a.createDate = fieldText(q, "CreateDate");
        a.createTime = fieldText(q, "CreateTime");
        a.status = fieldText(q, "Status");
        a.message = fieldText(q, "ReturnMsg");
        found.insert(a.recId, a);
    }
    return found;
}

bool sta_SameRow(const Applied& a, const Applied& b) {
    return a.recId == b.recId && a.txTp == SqlValues::cut(b.txTp, kTxTpWidth) &&
           a.createDate == SqlValues::cut(b.createDate, kCreateDateWidth) &&
           a.createTime == SqlValues::cut(b.createTime, kTimeWidth);
}

Applied sta_Row(const QString& status, const QString& message) {
    Applied a;
    a.recId = SysVoz::sTrigRecID;
    a.txTp = SysVoz::sTrigTxTp;
    a.createDate = SysVoz::sTrigCreateDate;
    a.createTime = SysVoz::sTrigCreateTime;
    a.status = status;
    a.message = message;
    return a;
}

QString sta_InsertStatement(const Applied& a, bool replace) {
    const QString id = quote(SqlValues::integer(a.recId));
    const QString insert =
        QStringLiteral(
            "INSERT INTO SvrTrigApplied (RecID, TxTp, CreateDate, CreateTime, Status, "
            "ReturnMsg, AppliedDate, AppliedTime) VALUES (") +
        QStringList{id,
                    quote(a.txTp, kTxTpWidth),
                    quote(a.createDate, kCreateDateWidth),
                    quote(a.createTime, kTimeWidth),
                    quote(a.status, 1),
                    quote(a.message, kMessageWidth),
                    quote(SysVoz::sg_GetDate(0)),
                    quote(SysVoz::sg_GetTime())}
            .join(QStringLiteral(", ")) +
        u')';
    if (!replace) return insert;
    return QStringLiteral("DELETE FROM SvrTrigApplied WHERE RecID = ") + id +
           QStringLiteral(" ;\r\n") + insert;
}

void sta_SetNoteRecording(bool on) { g_noteRecording = on; }

QString sta_NoteStatement(const QString& status, const QString& message) {
    if (!g_noteRecording) return {};
    return sta_InsertStatement(sta_Row(status, message), true);
}

QString sta_PurgeStatement(const QString& today) {
    if (g_lastPurge == today) return {};
    const QDate day = QDate::fromString(today, QStringLiteral("yyyy/MM/dd"));
    if (!day.isValid()) return {};
    g_lastPurge = today;
    const QString cutoff = SqlValues::date(day.addDays(-qMax(1, sta_RetentionDays)));
    return QStringLiteral("DELETE FROM SvrTrigApplied WHERE AppliedDate < ") + quote(cutoff);
}

void sta_ForgetPurge() { g_lastPurge.clear(); }

}  // namespace SvrTrigApplied
