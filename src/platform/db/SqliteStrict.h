#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DbValue.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// The embedded engine refuses what SQL Server refuses, from the widths and kinds the tables
// declare: a text longer than its VARCHAR(n) column, a value that does not convert into an
// integer, float, numeric or date column, an integer too large for its column. It also converts
// as SQL Server does where SQL Server accepts: a blank text into an integer or float column is
// 0, into a date column 1900/01/01; blanks beyond a text column's width are cut. A number column
// holds a number (the nearest double where the digits exceed one), and a date column one form of
// each date ("yyyy/mm/dd", the time when it is not midnight), whatever spelling was written.
//
// The statements the server generates (an INSERT ... VALUES or an UPDATE ... SET of values) are
// checked in the engine before they run, on the values bound and only the columns they assign
// (precheck). Any other statement that writes (INSERT ... SELECT, SET x = x + 1, a schema
// trigger writing elsewhere) guards the tables it writes: checks then run before each row is
// written (temporary triggers calling the functions below), on every column of an insert and
// on the columns an update changes.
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
    double largest = 0;         // Numeric with a precision: the nearest double of its largest value
};

// The rule of a declared column type ("VARCHAR(30)", "NUMERIC(18,4)", "INTEGER", ...).
ColumnRule ruleFor(const QString& name, const QString& declaredType);

// A name as a statement of the engine quotes it ("x", a quote inside doubled).
QString quotedName(const QString& name);
// Each column of a table of the main database: its name, declared type and whether it is the
// key; false when the table cannot be described.
using ColumnVisitor = std::function<void(const QString& name, const QString& type, bool key)>;
bool forEachColumn(sqlite3* db, const QString& table, const ColumnVisitor& f);
// The table's name as its file declares it (the statements may spell it in any letter case);
// empty when the file has no such table (a view, or none at all).
QString declaredName(sqlite3* db, const QString& table);
// The text of a date as its DATETIME column keeps it (blank: 1900/01/01); empty when it is none.
QString canonicalDateText(const QString& text, int minYear);

// A value as its column holds it, once SQLite's column affinity has converted it.
struct Cell {
    int type = 5;  // SQLITE_NULL
    qint64 integer = 0;
    double real = 0;
    QString text;
    bool exponent = false;  // a number that came as text with an exponent ('5E-7')
    bool point = false;     // a number that came as text with a decimal point ('42.0')
    QString digits;         // the text a number came as, where it came as one
    // A number that came as a number (a literal unquoted, a bound number), not as a text: SQL
    // Server converts it into an integer without its fraction.
    bool bare = false;
};

enum class Affinity { Text, Numeric, Integer, Real, Blob };
Affinity affinityOf(const QString& declaredType);
Cell storedAs(const DbValue& v, Affinity a);

// Why SQL Server refuses a value: its SQLSTATE and a message naming table and column (never
// the value, which may be a secret); no state when it takes the value.
struct Failure {
    const char* state = nullptr;
    QString message;
};
Failure check(const QString& table, const ColumnRule& r, const Cell& v);
// Whether SQL Server would store a value it takes otherwise than SQLite does, and what it stores.
bool needsFix(const ColumnRule& r, const Cell& v);
DbValue fixed(const ColumnRule& r, const Cell& v);

// A text that SQL Server converts to a number or date column's type because a statement
// compares it with the column (or reckons with it): why SQL Server refuses it; when it takes
// it, *taken is the value as the engine should compare it ('' is 0, ' 42' is 42, '20261217' is
// 2026/12/17).
Failure converted(const QString& table, const ColumnRule& r, const QString& text, DbValue* taken);

// The columns of one table of a database file, with their rules and affinities.
struct TableRules {
    QString name;
    int version = -1;    // the file's schema version they were read at
    bool found = false;  // a table (not a view, not missing)
    std::vector<ColumnRule> cols;
    std::vector<Affinity> affinity;
    QHash<QString, int> byName;  // case-folded column name -> cols
    int identity = -1;           // the identity key (its rule Free: no statement writes it)
    // The rule of a column as a value compared with it converts; Free for none or a text.
    ColumnRule compared(const QString& column) const;
};

// The rules of one database file, shared by its connections and read once while the file's
// schema stays as it is (a change of its schema version reads them again).
class FileRules {
  public:
    static std::shared_ptr<FileRules> of(const QString& path);
    // The table's rules as of the file's schema `version` (PRAGMA schema_version).
    std::shared_ptr<const TableRules> table(sqlite3* db, const QString& name, int version);

  private:
    QMutex m_lock;
    int m_version = -1;
    QHash<QString, std::shared_ptr<const TableRules>> m_tables;
};

// Where the values of a statement (as its shape: literals as ?1, ?2, ...) go.
struct WritePlan {
    struct Assign {
        QString column;
        int param = 0;  // 0: NULL or a named parameter
        bool negate = false;
        QString name;  // a named parameter (:name or @name), without its mark
    };
    bool reads = false;    // a read or a delete: nothing written to check
    bool checked = false;  // an INSERT ... VALUES or UPDATE ... SET of parameters alone
    // An INSERT ... SELECT: the parameters its select gives as columns are checked before it
    // runs, as they are written (the table's checks see them only once the column's affinity
    // made '1e14' a number); its rows are checked as they are written too.
    bool selected = false;
    QString table;
    std::vector<Assign> assigns;
    // An UPDATE: a read of one row that it would write (its WHERE, with its parameters); an
    // INSERT ... SELECT: its select. SQL Server judges the values of the rows a statement writes:
    // a statement that writes no row passes, whatever its values.
    QString probe;
};
// A statement of named parameters is planned alike, its values by name (Assign::name).
WritePlan planFor(const QString& shapedSql);
// A name as a statement writes it ("x", [x], `x` or x), without its quotes.
QString nameOf(QStringView token);

// Checks the values a planned statement writes, only the columns it assigns, before it runs;
// values SQL Server would store otherwise (blanks beyond a width, a scale) are changed in place.
// `columns`: the rule of each assigned column in `rules` (columnsOf), -1 for none.
std::vector<int> columnsOf(const WritePlan& plan, const TableRules& rules);
Failure precheck(const WritePlan& plan, const TableRules& rules, const std::vector<int>& columns,
                 std::vector<DbValue>& values);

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
        m_written.clear();
        m_triggerWrites = false;
    }
    // Whether the statement just prepared writes `table` alone, and no trigger of the schema
    // writes besides: then checking its values before it runs is enough.
    bool writesOnly(const QString& table) const {
        return !m_triggerWrites && m_changed.isEmpty() &&
               (m_written.isEmpty() ||
                (m_written.size() == 1 && m_written.contains(table.toCaseFolded())));
    }
    // A table being altered or dropped by the statement just prepared.
    bool altersTables() const { return !m_changed.isEmpty(); }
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
    QSet<QString> m_changed;       // guarded tables that a statement alters or drops
    QSet<QString> m_written;       // case-folded names the statement just prepared writes
    bool m_triggerWrites = false;  // a trigger of the schema writes
    QString m_state;
};

}  // namespace db::strict
