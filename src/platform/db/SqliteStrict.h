#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// The embedded engine refuses what SQL Server refuses, from the widths and kinds the tables
// declare: a text longer than its VARCHAR(n) column, a value that does not convert into an
// integer, float, numeric or date column, an integer too large for its column. It also converts
// as SQL Server does where SQL Server accepts: a blank text into an integer or float column is
// 0, into a date column 1900/01/01; blanks beyond a text column's width are cut.
//
// A table is guarded the first time a statement of the connection writes it: checks run before
// each row is written (temporary triggers calling the functions below), so tables that a
// connection only reads cost nothing.
namespace db::strict {

// What a column holds, from its declared type; Free columns are not checked.
struct ColumnRule {
    enum class Kind { Free, Text, Integer, Float, Numeric, Date };
    QString name;
    Kind kind = Kind::Free;
    int width = -1;           // Text: characters (UTF-16 units), -1 without a width
    qint64 min = 0, max = 0;  // Integer: the range of the declared type
    int precision = 0;        // Numeric: 0 when the column gives none
    int scale = 0;
    int minYear = 1753;         // Date
    const char* typeName = "";  // as SQL Server's messages name it: int, bigint, numeric, ...
};

// The rule of a declared column type ("VARCHAR(30)", "NUMERIC(18,4)", "INTEGER", ...).
ColumnRule ruleFor(const QString& name, const QString& declaredType);

class Guard {
  public:
    explicit Guard(sqlite3* db);
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // The connection's authorizer: notes the tables a statement being prepared writes.
    static int authorize(void* guard, int action, const char* a, const char* b, const char* db,
                         const char* trigger);

    // Tables written by the statement just prepared that carry no checks yet.
    bool pending() const { return !m_pending.isEmpty() || !m_changed.isEmpty(); }
    void clearPending() {
        m_pending.clear();
        m_changed.clear();
    }
    // Takes the checks off tables about to be altered or dropped and puts them on the pending
    // tables; throws EDatabaseError when that fails.
    void guardPending();
    // A rollback may have undone checks put on within the transaction: look again next time.
    void rolledBack() { m_guarded.clear(); }
    // SQLSTATE of the check that failed the last statement, then empty.
    QString takeState();

  private:
    struct Table {
        QString name;
        std::vector<ColumnRule> cols;  // checked columns, in the order the triggers pass them
    };
    static void fnCheck(sqlite3_context* c, int argc, sqlite3_value** argv);
    static void fnNeedsFix(sqlite3_context* c, int argc, sqlite3_value** argv);
    static void fnFix(sqlite3_context* c, int argc, sqlite3_value** argv);
    void guard(const QString& table);

    sqlite3* m_db;
    std::vector<Table> m_tables;
    QHash<QString, int> m_index;  // case-folded table name -> m_tables
    QSet<QString> m_guarded;      // case-folded names whose checks are in place
    QSet<QString> m_pending;
    QSet<QString> m_changed;  // guarded tables that a statement alters or drops
    QString m_state;
};

}  // namespace db::strict
