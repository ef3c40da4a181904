#include "platform/db/SqliteLayoutUpgrade.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <utility>

#include "platform/db/DateText.h"
#include "platform/db/DbValue.h"
#include "platform/db/SqliteCollation.h"
#include "platform/db/SqliteEngine.h"
#include "platform/db/SqliteScopes.h"
#include "platform/db/SqliteStrict.h"

namespace db::layout {
namespace {

using strict::ColumnRule;
using strict::quotedName;
using Kind = ColumnRule::Kind;

constexpr const char* kLayoutTable = "SvrLayout";

// A table of the server's own: its columns (case-folded name -> declared type), as schema/
// declares them.
using OwnTables = QHash<QString, QHash<QString, QString>>;

// The business database's tables as schema/vorelan declares them, read once from the copy the
// program carries: the only tables (and columns) the layout upgrade touches.
const OwnTables& ownTables() {
    static const OwnTables tables = [] {
        OwnTables out;
        sqlite3* mem = nullptr;
        if (sqlite3_open(":memory:", &mem) != SQLITE_OK) return out;
        addCollations(mem);
        QStringList files = QDir(QStringLiteral(":/schema/vorelan")).entryList(QDir::Files);
        files.sort();
        for (const QString& f : std::as_const(files)) {
            QFile file(QStringLiteral(":/schema/vorelan/") + f);
            if (!file.open(QIODevice::ReadOnly)) continue;
            sqlite3_exec(mem, file.readAll().constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(mem, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &st,
                           nullptr);
        QStringList names;
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const QString& t : std::as_const(names)) {
            QHash<QString, QString>& cols = out[t.toCaseFolded()];
            strict::forEachColumn(mem, t, [&](const QString& col, const QString& type, bool) {
                cols.insert(col.toCaseFolded(), type);
            });
        }
        sqlite3_close(mem);
        return out;
    }();
    return tables;
}

// What one statement came to.
struct Ran {
    int rc = SQLITE_OK;
    QString message;
    bool ok() const { return rc == SQLITE_OK; }
    // Another writer holds the file: not the table's fault, a later start goes on.
    bool busy() const { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }
};

Ran exec(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    Ran r;
    r.rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (!r.ok()) r.message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(r.rc));
    sqlite3_free(err);
    return r;
}

// The rows of a read, each as its columns' text.
QList<QStringList> rowsOf(sqlite3* db, const QString& sql) {
    QList<QStringList> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << row;
        }
    }
    sqlite3_finalize(st);
    return out;
}

bool hasRows(sqlite3* db, const QString& table) {
    return !rowsOf(db, QStringLiteral("SELECT 1 FROM main.") + quotedName(table) +
                           QStringLiteral(" LIMIT 1"))
                .isEmpty();
}

QString textValue(const QString& v) {
    QString q = v;
    q.replace(u'\'', QLatin1String("''"));
    return u'\'' + q + u'\'';
}

bool numberKind(Kind k) { return k == Kind::Integer || k == Kind::Float || k == Kind::Numeric; }

void fnStored(sqlite3_context* c, int, sqlite3_value** argv) {
    const int minYear = sqlite3_value_int(argv[0]);
    sqlite3_value* v = argv[1];
    const int type = sqlite3_value_type(v);
    const auto text = [&] {
        return type == SQLITE_TEXT
                   ? textFromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                  sqlite3_value_bytes(v))
                   : QString::fromLatin1(static_cast<const char*>(sqlite3_value_blob(v)),
                                         sqlite3_value_bytes(v));
    };
    if (minYear > 0) {
        QString written;
        if (type == SQLITE_TEXT)
            written = text();
        else if (type == SQLITE_INTEGER)
            written = digitsDateText(sqlite3_value_int64(v), minYear);
        const QString out =
            written.isNull() ? QString() : strict::canonicalDateText(written, minYear);
        if (out.isEmpty() || (type == SQLITE_TEXT && out == written))
            return sqlite3_result_value(c, v);
        const QByteArray u = out.toUtf8();
        return sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        // What a number column makes of the text, as SQLite's numeric affinity reads it.
        const strict::Cell n =
            strict::storedAs(DbValue::fromText(text()), strict::Affinity::Numeric);
        if (n.type == SQLITE_INTEGER) return sqlite3_result_int64(c, n.integer);
        if (n.type == SQLITE_FLOAT) return sqlite3_result_double(c, n.real);
    }
    sqlite3_result_value(c, v);
}

// The statement that brings the own columns of one table's values to the form their columns
// keep: each date in its column's form, a number left in a date column as its text (as the
// column's text affinity keeps it), digits in a number column as the number; empty when none
// of them needs it.
QString rewriteOf(sqlite3* db, const QString& table, const QHash<QString, QString>& own) {
    QStringList sets, wheres;
    strict::forEachColumn(db, table, [&](const QString& col, const QString& type, bool key) {
        if (!own.contains(col.toCaseFolded())) return;
        const ColumnRule r = strict::ruleFor(col, type);
        const QString c = quotedName(col);
        if (r.kind == Kind::Date) {
            sets << QStringLiteral("%1 = branch_stored(%2, %1)").arg(c).arg(r.minYear);
            // By their bytes: the date collation would find the spellings of a day equal.
            wheres << QStringLiteral(
                          "%1 IS NOT branch_stored(%2, %1) COLLATE BINARY OR typeof(%1) IN "
                          "('integer', 'real')")
                          .arg(c)
                          .arg(r.minYear);
        } else if (!key && numberKind(r.kind)) {
            sets << QStringLiteral("%1 = branch_stored(0, %1)").arg(c);
            wheres << QStringLiteral("typeof(%1) IN ('text', 'blob')").arg(c);
        }
    });
    if (sets.isEmpty()) return {};
    return QStringLiteral("UPDATE main.%1 SET %2 WHERE %3")
        .arg(quotedName(table), sets.join(QStringLiteral(", ")),
             wheres.join(QStringLiteral(" OR ")));
}

// The table's declaration with each of its own DATETIME columns declared "DATETIME TEXT" with
// the date collation, in place of none or of the collation's first name (a column that has
// another collation of its own keeps it); the same text when every one is so already.
QString withDateLayout(const QString& sql, const QSet<QString>& dateColumns) {
    const qsizetype open = sql.indexOf(u'(');
    if (open < 0) return sql;
    QString out = sql.left(open + 1);
    int depth = 0;
    QChar quote;
    qsizetype from = open + 1;
    auto piece = [&](qsizetype to) {
        QString def = sql.mid(from, to - from);
        static const QRegularExpression head(
            QStringLiteral(R"(^(\s*)("[^"]+"|\[[^\]]+\]|`[^`]+`|\w+)(\s+DATETIME)(\s+TEXT)?\b)"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = head.match(def);
        if (m.hasMatch() && dateColumns.contains(strict::nameOf(m.captured(2)).toCaseFolded())) {
            const bool text = m.capturedStart(4) >= 0;
            static const QRegularExpression first(
                QStringLiteral(R"(\bCOLLATE\s+("%1"|'%1'|\[%1\]|`%1`|%1\b))")
                    .arg(QString::fromLatin1(kFirstDateCollation)),
                QRegularExpression::CaseInsensitiveOption);
            const auto named = first.match(def);
            if (named.hasMatch())
                def.replace(named.capturedStart(1), named.capturedLength(1),
                            QString::fromLatin1(kDateCollation));
            QString added;
            if (!text) added += QStringLiteral(" TEXT");
            if (!def.contains(QLatin1String("COLLATE"), Qt::CaseInsensitive))
                added += QStringLiteral(" COLLATE ") + QString::fromLatin1(kDateCollation);
            def.insert(text ? m.capturedEnd(4) : m.capturedEnd(3), added);
        }
        out += def;
    };
    for (qsizetype i = open + 1; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        } else if ((c == u',' && depth == 0) || (c == u')' && depth == 0)) {
            piece(i);
            out += c;
            from = i + 1;
            if (c == u')') {
                out += sql.mid(i + 1);
                return out;
            }
        }
    }
    return sql;
}

// What the rewrite does with the values of the table's own date and number columns that are no
// date or number, read before it: a number in a date column is held as its text from then on
// (the column's text affinity), any other such value stays as it is. Each is told for its column
// with the rowids of its first ten.
QStringList valuesNotBrought(sqlite3* db, const QString& table,
                             const QHash<QString, QString>& own) {
    QStringList told;
    // `one` and `many` tell what happened to them, after their count and before the rowids.
    const auto tell = [&](const QString& which, const QString& one, const QString& many) {
        const QList<QStringList> rows =
            rowsOf(db, QStringLiteral("SELECT rowid FROM main.%1 WHERE %2 LIMIT 11")
                           .arg(quotedName(table), which));
        if (rows.isEmpty()) return;
        QStringList ids;
        for (const QStringList& row : rows.mid(0, 10)) ids << row.value(0);
        const QString count =
            rows.size() > 10 ? QStringLiteral("More than 10") : QString::number(rows.size());
        told << QStringLiteral("The layout upgrade of table %1 : %2 %3 (rowid %4%5)")
                    .arg(table, count, rows.size() == 1 ? one : many,
                         ids.join(QStringLiteral(", ")),
                         rows.size() > 10 ? QStringLiteral(", ...") : QString());
    };
    strict::forEachColumn(db, table, [&](const QString& col, const QString& type, bool key) {
        if (!own.contains(col.toCaseFolded())) return;
        const ColumnRule rule = strict::ruleFor(col, type);
        const QString c = quotedName(col);
        if (rule.kind == Kind::Date) {
            tell(QStringLiteral("typeof(%1) IN ('integer', 'real') AND typeof(branch_stored(%2, "
                                "%1)) <> 'text'")
                     .arg(c)
                     .arg(rule.minYear),
                 QStringLiteral("number of column %1 that is no date is now held as its text")
                     .arg(col),
                 QStringLiteral("numbers of column %1 that are no date are now held as their "
                                "texts")
                     .arg(col));
            tell(QStringLiteral("typeof(%1) IN ('text', 'blob') AND (typeof(%1) = 'blob' OR %1 > "
                                "'9999/12/31 23:59:59.997' COLLATE %2)")
                     .arg(c, QString::fromLatin1(kDateCollation)),
                 QStringLiteral("value of column %1 that is no date stays as it is").arg(col),
                 QStringLiteral("values of column %1 that are no date stay as they are").arg(col));
        } else if (!key && numberKind(rule.kind)) {
            tell(
                QStringLiteral("typeof(%1) IN ('text', 'blob') AND typeof(branch_stored(0, %1)) "
                               "IN ('text', 'blob')")
                    .arg(c),
                QStringLiteral("value of column %1 that is no number stays as it is").arg(col),
                QStringLiteral("values of column %1 that are no number stay as they are").arg(col));
        }
    });
    return told;
}

// The indexes whose rows the collation's first name picks or orders other than as a key's
// collation, which a rebuild by that name leaves as they are: a partial index, or one over an
// expression, whose own declaration or its table's names it.
QStringList indexesByFirstNameBeyondKeys(sqlite3* db) {
    static const QRegularExpression named(
        QStringLiteral(R"(\b%1\b)").arg(QLatin1String(kFirstDateCollation)),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QStringList& r : rowsOf(
             db, QStringLiteral("SELECT i.name, i.tbl_name, i.sql, t.sql FROM main.sqlite_schema "
                                "i JOIN main.sqlite_schema t ON t.type = 'table' AND t.name = "
                                "i.tbl_name WHERE i.type = 'index' AND i.sql IS NOT NULL"))) {
        if (!named.match(r.value(2)).hasMatch() && !named.match(r.value(3)).hasMatch()) continue;
        const bool partial =
            !rowsOf(db, QStringLiteral("SELECT 1 FROM pragma_index_list(%1) WHERE name = %2 AND "
                                       "partial")
                            .arg(textValue(r.value(1)), textValue(r.value(0))))
                 .isEmpty();
        const bool expression =
            !rowsOf(db, QStringLiteral("SELECT 1 FROM pragma_index_xinfo(%1) WHERE cid = -2")
                            .arg(textValue(r.value(0))))
                 .isEmpty();
        if (partial || expression) out << r.value(0);
    }
    return out;
}

// A table's row of SvrLayout: the step it reached, and whether its upgrade failed.
struct Mark {
    int step = 0;
    bool failed = false;
};

class Upgrade {
  public:
    explicit Upgrade(sqlite3* db) : m_db(db) {}

    LayoutReport all() {
        if (!ensureMarks()) return std::move(m_report);
        QHash<QString, Mark> marks;  // case-folded table name -> its row
        for (const QStringList& r : rowsOf(m_db, QStringLiteral("SELECT TableName, Step, Message "
                                                                "<> '' FROM main.%1")
                                                     .arg(mark())))
            marks.insert(r.value(0).toCaseFolded(), {r.value(1).toInt(), r.value(2) == u"1"});
        if (marks.value(QString()).step >= kStep) return std::move(m_report);
        const OwnTables& own = ownTables();
        if (own.isEmpty()) {
            m_report.notes << QStringLiteral(
                "The layout upgrade cannot run : the program's copy of its tables is missing");
            return std::move(m_report);
        }
        if (bringTables(own, marks)) reindexFirstName(marks.value(reindexMark().toCaseFolded()));
        // The whole file is marked only once no table of the server's own waits: none failed,
        // none was left for later.
        if (allBrought(own)) {
            if (!(begin().ok() && markStep(QString(), kStep, QString()).ok() &&
                  exec(m_db, QStringLiteral("COMMIT")).ok()))
                rollback();
        }
        return std::move(m_report);
    }

  private:
    static QString mark() { return QString::fromLatin1(kLayoutTable); }
    // The row of SvrLayout that marks the rebuild of the indexes by the collation's first name.
    static QString reindexMark() {
        return QStringLiteral("COLLATE ") + QLatin1String(kFirstDateCollation);
    }

    // Each table of the server's own that waits, in a transaction of its own; false when one
    // found the file busy (the rest wait for a later start).
    bool bringTables(const OwnTables& own, const QHash<QString, Mark>& marks) {
        // The upgrade fires no trigger of the file: it changes no value's meaning.
        const TriggersOff quiet(m_db);
        for (const QStringList& r :
             rowsOf(m_db, QStringLiteral("SELECT name, sql FROM main.sqlite_schema WHERE type = "
                                         "'table' ORDER BY name"))) {
            const QString table = r.value(0);
            const auto it = own.constFind(table.toCaseFolded());
            if (it == own.constEnd()) continue;
            // A table that failed waits for an operator to remove its row.
            const Mark m = marks.value(table.toCaseFolded());
            if (m.failed || m.step >= kStep) continue;
            const Ran begun = begin();
            if (!begun.ok()) {
                leftForLater(table, begun);
                return false;
            }
            QStringList kept;
            Ran done = bring(table, r.value(1), *it, &kept);
            if (done.ok()) done = markStep(table, kStep, QString());
            if (done.ok()) done = exec(m_db, QStringLiteral("COMMIT"));
            if (done.ok()) {
                m_report.notes << kept;
                continue;
            }
            rollback();
            if (done.busy()) {
                leftForLater(table, done);
                return false;
            }
            failed(table, m.step, done.message);
        }
        return true;
    }

    // Every index of the file that sorts by the collation's first name, other programs' and a
    // failed table's included, rebuilt in that name's order: an earlier version's module (or the
    // server itself) may have filed their rows by another. A rebuild changes no value.
    void reindexFirstName(const Mark& m) {
        if (m.failed || m.step >= kStep) return;
        const QString name = reindexMark();
        Ran r = begin();
        if (r.ok()) r = exec(m_db, QStringLiteral("REINDEX ") + QLatin1String(kFirstDateCollation));
        for (const QString& index : indexesByFirstNameBeyondKeys(m_db)) {
            if (!r.ok()) break;
            r = exec(m_db, QStringLiteral("REINDEX main.") + quotedName(index));
        }
        if (r.ok()) r = markStep(name, kStep, QString());
        if (r.ok()) r = exec(m_db, QStringLiteral("COMMIT"));
        if (r.ok()) return;
        rollback();
        if (r.busy())
            leftForLater(name, r);
        else
            failed(name, m.step, r.message);
    }

    // Waits for another writer as long as the connection waits for a locked file.
    Ran begin() { return exec(m_db, QStringLiteral("BEGIN IMMEDIATE")); }
    void rollback() {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Ran markStep(const QString& table, int step, const QString& message) {
        return exec(m_db,
                    QStringLiteral("INSERT OR REPLACE INTO main.%1 (TableName, Step, Message) "
                                   "VALUES (%2, %3, %4)")
                        .arg(mark(), textValue(table))
                        .arg(step)
                        .arg(textValue(message.left(1000))));
    }

    // The record of the layout, made in a file an earlier version made; false when there is
    // nothing to bring (a file without tables) or it cannot be made now.
    bool ensureMarks() {
        if (!strict::declaredName(m_db, mark()).isEmpty()) return true;
        // A new file gets the layout from schema/; one without tables has nothing to bring.
        if (rowsOf(m_db, QStringLiteral("SELECT 1 FROM main.sqlite_schema WHERE type = 'table' "
                                        "LIMIT 1"))
                .isEmpty())
            return false;
        Ran r = begin();
        if (!r.ok()) {
            leftForLater(mark(), r);
            return false;
        }
        r = exec(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (TableName "
                                      "VARCHAR(128) COLLATE SQLSERVER NOT NULL "
                                      "PRIMARY KEY, Step INTEGER NOT NULL DEFAULT 0, "
                                      "Message VARCHAR(1000) COLLATE SQLSERVER NOT "
                                      "NULL DEFAULT '')")
                           .arg(mark()));
        if (r.ok()) r = exec(m_db, QStringLiteral("COMMIT"));
        if (r.ok()) return true;
        rollback();
        leftForLater(mark(), r);
        return false;
    }

    // One table, inside its transaction: its declaration (and the order of its indexes) first,
    // so that the values written next are stored with the column's text affinity.
    Ran bring(const QString& table, const QString& declared, const QHash<QString, QString>& own,
              QStringList* kept) {
        QSet<QString> dates;
        strict::forEachColumn(m_db, table, [&](const QString& col, const QString& type, bool) {
            if (own.contains(col.toCaseFolded()) && strict::ruleFor(col, type).kind == Kind::Date)
                dates.insert(col.toCaseFolded());
        });
        const QString laidOut = withDateLayout(declared, dates);
        Ran r;
        if (laidOut != declared) {
            const QList<QStringList> version =
                rowsOf(m_db, QStringLiteral("PRAGMA main.schema_version"));
            const int next = version.isEmpty() ? 1 : version[0].value(0).toInt() + 1;
            {
                const WritableSchema rewritten(m_db);
                r = exec(m_db, QStringLiteral("UPDATE main.sqlite_schema SET sql = %1 WHERE type = "
                                              "'table' AND name = %2 ; PRAGMA main.schema_version "
                                              "= %3")
                                   .arg(textValue(laidOut), textValue(table))
                                   .arg(next));
            }
            // Its indexes sort by the date collation from now on.
            if (r.ok()) r = exec(m_db, QStringLiteral("REINDEX main.") + quotedName(table));
            if (!r.ok()) return r;
        }
        const QString rewrite = rewriteOf(m_db, table, own);
        if (!rewrite.isEmpty() && hasRows(m_db, table)) {
            *kept = valuesNotBrought(m_db, table, own);
            r = exec(m_db, rewrite);
        }
        return r;
    }

    // Every table of the server's own in the file has its step, and the indexes by the
    // collation's first name are rebuilt.
    bool allBrought(const OwnTables& own) {
        QSet<QString> brought;
        for (const QStringList& r :
             rowsOf(m_db, QStringLiteral("SELECT TableName FROM main.%1 WHERE Step >= %2 AND "
                                         "Message = ''")
                              .arg(mark())
                              .arg(kStep)))
            brought.insert(r.value(0).toCaseFolded());
        for (const QStringList& r :
             rowsOf(m_db, QStringLiteral("SELECT name FROM main.sqlite_schema WHERE type = "
                                         "'table'")))
            if (own.contains(r.value(0).toCaseFolded()) &&
                !brought.contains(r.value(0).toCaseFolded()))
                return false;
        return brought.contains(reindexMark().toCaseFolded());
    }

    void leftForLater(const QString& table, const Ran& why) {
        m_report.leftForLater = true;
        if (table == reindexMark()) {
            m_report.notes << QStringLiteral(
                                  "The layout upgrade of the branch file stops at the rebuild of "
                                  "the indexes by %1 : %2 : it is done at a later start")
                                  .arg(QLatin1String(kFirstDateCollation), why.message);
            return;
        }
        m_report.notes << QStringLiteral(
                              "The layout upgrade of the branch file stops at table %1 : %2 : "
                              "the tables left are brought at a later start")
                              .arg(table, why.message);
    }

    // Told once, with what to do: the table (or the file's indexes) keeps its values and layout,
    // and is not tried again until its row is removed.
    void failed(const QString& table, int step, const QString& message) {
        const bool indexes = table == reindexMark();
        m_report.failed << QStringLiteral(
                               "The layout upgrade of %1 failed : %2 : its values and layout "
                               "stay as they are. Once the rows it names are mended, delete the "
                               "%3 row of SvrLayout (DELETE FROM SvrLayout WHERE TableName = %4) "
                               "and start the server again: %5 then")
                               .arg(indexes ? QStringLiteral("the indexes by ") +
                                                  QLatin1String(kFirstDateCollation)
                                            : QStringLiteral("table ") + table,
                                    message, indexes ? u"indexes'" : u"table's", textValue(table),
                                    indexes ? u"they are rebuilt" : u"the table is brought");
        if (!(begin().ok() && markStep(table, step, message).ok() &&
              exec(m_db, QStringLiteral("COMMIT")).ok()))
            rollback();
    }

    sqlite3* m_db;
    LayoutReport m_report;
};

}  // namespace

void addStoredFunction(sqlite3* db) {
    sqlite3_create_function(db, "branch_stored", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            fnStored, nullptr, nullptr);
}

LayoutReport upgrade(sqlite3* db) {
    addStoredFunction(db);
    return Upgrade(db).all();
}

}  // namespace db::layout
