#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <vector>

#include "platform/db/DbBatch.h"
#include "platform/db/DbQuery.h"

// Column tables: one list of (name, kind, width) per written table, from which the insert, the
// update and the copy of a head-office row are all built, so the three never drift apart.
namespace TableCopy {

enum class Kind {
    Text,     // quoted text, cut to the width when one is given
    Unicode,  // the same as N'text' (NVARCHAR, NCHAR and NTEXT columns)
    Integer,  // quoted decimal digits ('0' for NULL)
    Real,     // quoted general number ('0' for NULL)
    Date,     // quoted "yyyy/mm/dd" as the field gives it ('' for NULL)
    Flag,     // unquoted -1 / 0 (yes/no columns)
};

struct Column {
    QString name;
    Kind kind = Kind::Text;
    int width = -1;  // -1: no cut
};
using Columns = QVector<Column>;

// The kinds of a column list: the columns that are not text, and the widths texts are cut to.
struct Kinds {
    QStringList integers = {};
    QStringList reals = {};
    QStringList flags = {};
    QVector<QPair<QString, int>> widths = {};
    QStringList unicode = {};  // text columns that hold Unicode (NVARCHAR, NCHAR, NTEXT)
};

// A column table with the text of its column list as the statement writes it. Both come from
// one declaration, so the names and the values of an insert never drift apart.
struct ColumnList {
    QString text = {};
    Columns cols = {};
};
// From a column list as the statement writes it ("[CO], [Branch],  [Units]" or "CO Branch
// Units"): names separated by commas or blanks, bracketed or bare; the text is kept as given.
ColumnList columnList(const QString& written, const Kinds& kinds = {});
// The columns alone.
Columns columns(const QString& written, const Kinds& kinds = {});
// "[a], [b], ..." of the first `count` columns (all when count < 0).
QString bracketed(const Columns& cols, int count = -1);
// "a, b, ..." of the columns.
QString plainNames(const Columns& cols);
// The four stamp columns that close the column list of a row the branch stamps itself.
const Columns& stampColumns();
// True when a written column list names exactly the columns, in their order.
bool namesMatch(const QString& written, const Columns& cols);

// The field of a column of the current row; a row that lacks it throws db::EDatabaseError
// "Table <table> has no column <column>".
db::DbField field(const db::DbQuery& row, const QString& table, const QString& column);
// The value of a column as text, real or integer. A value that will not convert throws
// db::EDatabaseError naming the table and column (never the value of a secret column).
QString text(const db::DbQuery& row, const QString& table, const QString& column);
double real(const db::DbQuery& row, const QString& table, const QString& column);
qint64 integer(const db::DbQuery& row, const QString& table, const QString& column);

// The quoted SQL value of one column of the current row of a read. A column the row lacks,
// or a value that will not convert, throws db::EDatabaseError naming the table and column.
QString rowValue(const db::DbQuery& row, const Column& c, const QString& table);
// The quoted values of the columns of the current row, in column order (the same rule).
QStringList rowValues(const db::DbQuery& row, const Columns& cols, const QString& table);
// A plain value written as that column's kind would be.
QString value(const Column& c, const QString& text);
// The same two written into a statement: `Out` is db::Shaped (each value a value of its shape)
// or SqlValues::TextOut (the text the functions above give).
template <class Out>
void writeValue(Out& out, const Column& c, const QString& text);
template <class Out>
void writeRowValue(Out& out, const db::DbQuery& row, const Column& c, const QString& table);

// "INSERT INTO <table> (<names>) VALUES (<values>)" for one row; `overrides` replaces the
// values of the columns it names (already quoted SQL), case-insensitively.
using Overrides = QVector<QPair<QString, QString>>;
QString insertFromRow(const QString& table, const Columns& cols, const db::DbQuery& row,
                      const Overrides& overrides = {});
// "UPDATE <table> SET a = v, ... WHERE <where>" for the columns not in `skip`.
QString updateFromRow(const QString& table, const Columns& cols, const db::DbQuery& row,
                      const QString& where, const QStringList& skip = {},
                      const Overrides& overrides = {});
// "[a] = v,[b] = w" of the current row's values: the SET list of an update that a key clause
// follows. A column the row lacks, or a value that will not convert, throws naming the column.
QString setsOf(const Columns& cols, const db::DbQuery& row, const QString& table);
// The same from values already quoted, in the order of `cols`.
QString insertValues(const QString& table, const Columns& cols, const QStringList& values);

// Every row of the read as inserts, in read order.
QStringList insertsFromRows(const QString& table, const Columns& cols, db::DbQuery& rows,
                            const Overrides& overrides = {});

// How one head-office row is written at the branch: head + the column list + valuesHead + the
// values joined by "," + ")"; with a stamp the values end with "," and the branch's own stamp.
struct Insert {
    QString table = {};  // names the table in errors
    QString head = {};   // "INSERT INTO STKPack ( "
    ColumnList list = {};
    bool stamp = false;
    QString valuesHead = QStringLiteral(" ) VALUES ( ");
    TableCopy::Overrides overrides = {};  // values given in place of the row's
    // Values that depend on the row itself (one column from another); they win over `overrides`.
    std::function<TableCopy::Overrides(const db::DbQuery& row)> rowOverrides = {};
    // The written column list was already checked against its column table (checkList), so
    // the rows of one table do not check it again each.
    bool listChecked = false;
};
// Throws when a written column list does not name the column table's columns in their order.
void checkList(const Insert& ins);
// A column the row lacks, or a value that will not convert, throws naming table and column; so
// does a written column list that does not name the column table's columns in their order.
QString insertOf(const Insert& ins, const db::DbQuery& row);
// One insert per row of the read, first to last.
QStringList insertsOf(const Insert& ins, db::DbQuery& rows);
// The shaped forms of the two (the same texts).
db::Shaped shapedInsertOf(const Insert& ins, const db::DbQuery& row);
std::vector<db::Shaped> shapedInsertsOf(const Insert& ins, db::DbQuery& rows);

// Told of every column table a statement is built from, with the table the statement writes
// (the test program checks them against the schema); nobody is told by default.
using ColumnsSeen = std::function<void(const QString& table, const Columns& cols)>;
void setColumnsSeen(ColumnsSeen seen);

// Builds the column table from the columns of a read (all as text), for tables that are
// copied whole as head office holds them.
Columns columnsOf(const db::DbQuery& row, const QStringList& skip = {QStringLiteral("RecID")});

}  // namespace TableCopy
