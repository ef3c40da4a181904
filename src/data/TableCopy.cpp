/*
 * Turns rows read from one database into the INSERT and UPDATE statements that write them
 * elsewhere, driven by a list of named, typed columns. A written name list becomes such a column
 * table through columnList, and the row builders then look up each column in the current row by
 * name. Values pass through writeRowValue, or writeValue for plain text, which picks the SQL form
 * by kind. The writers are templates over their output, so one body yields either plain text or a
 * shaped statement. The only shared state is an optional listener, which is told the table and
 * columns as statements are built.
 */
#include "data/TableCopy.h"

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "platform/db/DbError.h"

namespace TableCopy {

namespace {

// Accepts "-1", "1", "true" and "Y", the last two in any case, with blanks around them ignored.
// Any other text, an empty one included, counts as off: " y " gives true, "N" and "2" give false.
bool flagOn(const QString& text) {
    const QString t = text.trimmed();
    return t == QLatin1String("-1") || t == QLatin1String("1") ||
           t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

// Blank text becomes "0", so an empty numeric value is written as '0' and not as an empty string.
QString orZero(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

}  // namespace

template <class Out>
void writeValue(Out& out, const Column& c, const QString& text) {
    // Kind alone decides the form, and the width matters just for the two text kinds. A Flag goes
    // out through number, unquoted, while the other kinds go through text. For example, "Y" in a
    // Flag column is written as -1, and "  " in an Integer column as '0'.
    switch (c.kind) {
        case Kind::Text:
            out.text(SqlValues::cut(text, c.width));
            return;
        case Kind::Unicode:
            out.text(SqlValues::cut(text, c.width), true);
            return;
        case Kind::Integer:
        case Kind::Real:
            out.text(orZero(text));
            return;
        case Kind::Date:
            out.text(text);
            return;
        case Kind::Flag:
            out.number(flagOn(text) ? QStringView(u"-1") : QStringView(u"0"));
            return;
    }
    out.text(text);
}

QString value(const Column& c, const QString& text) {
    QString out;
    SqlValues::TextOut o(out);
    writeValue(o, c, text);
    return out;
}

namespace {

// The comparison ignores case, so a secret column is recognised however the column table spells
// it.
bool isSecret(const QString& column) {
    return SysVoz::secretColumns().contains(column, Qt::CaseInsensitive);
}

// A password or PIN that will not convert must not show up in the message that reports it.
[[noreturn]] void convertFailed(const db::EConvertError& e, const QString& table,
                                const QString& column) {
    // Rethrows as EDatabaseError with the table and column named, so callers meet the same error
    // type as for a missing column. All three texts go into one arg call, which replaces the
    // markers in a single pass: a "%1" inside the error text is left alone.
    throw db::EDatabaseError(
        QStringLiteral("Table %1, column %2: %3")
            .arg(table, column,
                 isSecret(column) ? QStringLiteral("value does not convert") : e.message()));
}

bool listed(const QStringList& list, const QString& name) {
    return list.contains(name, Qt::CaseInsensitive);
}

// Removes one enclosing pair of brackets, and only when both are there: "[CO]" becomes "CO", while
// "CO" stays as it is.
QString bare(const QString& written) {
    QString n = written.trimmed();
    if (n.startsWith(u'[') && n.endsWith(u']')) n = n.mid(1, n.size() - 2);
    return n;
}

// Splits at commas, then at blanks, and drops empty parts, so "[CO],  [Branch]" and "CO Branch"
// both give CO, Branch. Brackets come off after the split, so a name must not itself contain a
// blank or a comma.
QStringList writtenNames(const QString& written) {
    QStringList out;
    for (const QString& part : written.split(u',', Qt::SkipEmptyParts))
        for (const QString& n : part.split(u' ', Qt::SkipEmptyParts)) out << bare(n);
    return out;
}

}  // namespace

db::DbField field(const db::DbQuery& row, const QString& table, const QString& column) {
    const int i = row.indexOf(column);
    // A negative index means the read did not return the column. Stopping here names the missing
    // column before the index is used.
    if (i < 0)
        throw db::EDatabaseError(QStringLiteral("Table %1 has no column %2").arg(table, column));
    return row.field(i);
}

QString text(const db::DbQuery& row, const QString& table, const QString& column) {
    return field(row, table, column).asString();
}

double real(const db::DbQuery& row, const QString& table, const QString& column) {
    const db::DbField f = field(row, table, column);
    try {
        return f.asFloat();
    } catch (const db::EConvertError& e) {
        // convertFailed never returns, so no value has to be returned after the catch.
        convertFailed(e, table, column);
    }
}

qint64 integer(const db::DbQuery& row, const QString& table, const QString& column) {
    const db::DbField f = field(row, table, column);
    try {
        return f.asInteger();
    } catch (const db::EConvertError& e) {
        convertFailed(e, table, column);
    }
}

// Differs from writeValue in reading numbers and flags through the field's typed accessors, so a
// value that will not convert raises an error naming its column. The text kinds and dates are
// handed to writeValue.
template <class Out>
void writeRowValue(Out& out, const db::DbQuery& row, const Column& c, const QString& table) {
    switch (c.kind) {
        case Kind::Text:
        case Kind::Unicode:
        case Kind::Date:
            writeValue(out, c, text(row, table, c.name));
            return;
        case Kind::Integer:
            out.text(SqlValues::integer(integer(row, table, c.name)));
            return;
        case Kind::Real: {
            const db::DbField f = field(row, table, c.name);
            double v = 0;
            try {
                // The conversion runs even when the exact digits are used below, so an
                // unconvertible value is reported first in either case.
                v = f.asFloat();
            } catch (const db::EConvertError& e) {
                convertFailed(e, table, c.name);
            }
            // Digits the source holds exactly (a NUMERIC's 18) go as they are, not through a
            // double.
            const QString digits = db::exactDigits(f.value());
            out.text(digits.isEmpty() ? SqlValues::real(v) : digits);
            return;
        }
        case Kind::Flag: {
            const db::DbField f = field(row, table, c.name);
            // Yes/no columns arrive as numbers, or as "Y"/"N" text.
            if (f.value().kind == db::DbValue::Kind::Text) {
                // Text flags go through flagOn, which has no failure case: unrecognised text is
                // written as 0. Flags of another type go through asBoolean, which can raise a
                // conversion error.
                writeValue(out, c, f.asString());
                return;
            }
            try {
                out.number(f.asBoolean() ? QStringView(u"-1") : QStringView(u"0"));
            } catch (const db::EConvertError& e) {
                convertFailed(e, table, c.name);
            }
            return;
        }
    }
}

// The template bodies live in this source file, so other sources can link only against the output
// types instantiated here. A further output type needs its own lines for both templates.
template void writeValue(db::Shaped&, const Column&, const QString&);
template void writeValue(SqlValues::TextOut&, const Column&, const QString&);
template void writeRowValue(db::Shaped&, const db::DbQuery&, const Column&, const QString&);
template void writeRowValue(SqlValues::TextOut&, const db::DbQuery&, const Column&, const QString&);

QString rowValue(const db::DbQuery& row, const Column& c, const QString& table) {
    QString out;
    SqlValues::TextOut o(out);
    writeRowValue(o, row, c, table);
    return out;
}

QStringList rowValues(const db::DbQuery& row, const Columns& cols, const QString& table) {
    QStringList out;
    out.reserve(cols.size());
    for (const auto& c : cols) out << rowValue(row, c, table);
    return out;
}

// Builds one column per written name, in written order. A name found in none of the kind lists is
// Text. If it is in several, the first test that matches wins: integers, reals, flags, then
// unicode.
ColumnList columnList(const QString& written, const Kinds& kinds) {
    ColumnList list{written, {}};
    for (const QString& n : writtenNames(written)) {
        Kind k = Kind::Text;
        if (listed(kinds.integers, n))
            k = Kind::Integer;
        else if (listed(kinds.reals, n))
            k = Kind::Real;
        else if (listed(kinds.flags, n))
            k = Kind::Flag;
        else if (listed(kinds.unicode, n))
            k = Kind::Unicode;
        int width = -1;
        // The loop does not stop at a match, so with duplicate entries for a name the last width
        // counts. Without an entry the width stays -1, which means no cut.
        for (const auto& w : kinds.widths)
            if (w.first.compare(n, Qt::CaseInsensitive) == 0) width = w.second;
        list.cols.append({n, k, width});
    }
    return list;
}

Columns columns(const QString& written, const Kinds& kinds) {
    return columnList(written, kinds).cols;
}

QString bracketed(const Columns& cols, int count) {
    // A count beyond the end is clamped: 9 asked of 4 columns gives 4, and 0 gives an empty
    // string.
    const qsizetype n = count < 0 ? cols.size() : qMin<qsizetype>(count, cols.size());
    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out << u'[' + cols[i].name + u']';
    return out.join(QStringLiteral(", "));
}

const Columns& stampColumns() {
    // Built once on first use and kept for the life of the program, so the returned reference
    // stays valid.
    static const Columns cols = columns(QStringLiteral("DTODate DTOTime DTOUser DTOMacID"));
    return cols;
}

bool namesMatch(const QString& written, const Columns& cols) {
    const QStringList names = writtenNames(written);
    // Comparing the sizes first keeps the index into cols in range below and rejects a list that
    // is merely a prefix of the other.
    if (names.size() != cols.size()) return false;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(cols[i].name, Qt::CaseInsensitive) != 0) return false;
    return true;
}

namespace {
// Returns a pointer into the given list, valid only while that list lives unchanged. Null means no
// override, which is distinct from an override with empty text. The first entry for a name wins.
const QString* findOverride(const Overrides& o, const QString& name) {
    for (const auto& p : o)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return &p.second;
    return nullptr;
}
}  // namespace

QString plainNames(const Columns& cols) {
    QStringList n;
    n.reserve(cols.size());
    for (const auto& c : cols) n << c.name;
    return n.join(QStringLiteral(", "));
}

namespace {
// An empty listener tests false. Callers check it first, because calling an empty std::function
// throws.
ColumnsSeen& columnsSeen() {
    static ColumnsSeen seen;
    return seen;
}
void seenWith(const QString& table, const Columns& cols) {
    if (columnsSeen()) columnsSeen()(table, cols);
}
// The table an insert's head writes ("INSERT INTO POSVIPProgress (" -> POSVIPProgress); the
// table it names in errors when the head names none.
QString writtenTable(const Insert& ins) {
    // Simplifying collapses runs of blanks, so the table is the third word. "INSERT INTO
    // [dbo].[STKPack] (" yields "[dbo].[STKPack]", then "dbo.STKPack" without brackets, then
    // "STKPack".
    const QStringList words = ins.head.simplified().split(u' ');
    if (words.size() < 3 || words[0].compare(QLatin1String("INSERT"), Qt::CaseInsensitive) != 0)
        return ins.table;
    QString name = words[2];
    // When no parenthesis touches the name, indexOf gives -1 and left(-1) keeps the whole word.
    name = name.left(name.indexOf(u'(')).remove(u'[').remove(u']');
    if (name.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive)) name = name.mid(4);
    return name.isEmpty() ? ins.table : name;
}
}  // namespace

void setColumnsSeen(ColumnsSeen seen) { columnsSeen() = std::move(seen); }

// The values go in as given, so they must already be SQL, one for each column.
QString insertValues(const QString& table, const Columns& cols, const QStringList& values) {
    seenWith(table, cols);
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + plainNames(cols) +
           QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + u')';
}

namespace {

void writeInsertFromRow(SqlValues::TextOut& out, const QString& table, const Columns& cols,
                        const db::DbQuery& row, const Overrides& overrides) {
    out.sql(u"INSERT INTO ").sql(table).sql(u" (").sql(plainNames(cols)).sql(u") VALUES (");
    bool first = true;
    for (const auto& c : cols) {
        if (!first) out.sql(u", ");
        first = false;
        // An overridden column is not looked up in the row at all, so the read may lack it.
        if (const QString* o = findOverride(overrides, c.name))
            out.literal(*o);
        else
            writeRowValue(out, row, c, table);
    }
    out.sql(u")");
    seenWith(table, cols);
}

void writeUpdateFromRow(SqlValues::TextOut& out, const QString& table, const Columns& cols,
                        const db::DbQuery& row, const QString& where, const QStringList& skip,
                        const Overrides& overrides) {
    seenWith(table, cols);
    out.sql(u"UPDATE ").sql(table).sql(u" SET ");
    bool first = true;
    for (const auto& c : cols) {
        // Skipping comes before the comma logic, so leaving out the first column does not produce
        // a leading comma: CO and Units with CO skipped gives "SET Units = ...".
        if (skip.contains(c.name, Qt::CaseInsensitive)) continue;
        if (!first) out.sql(u", ");
        first = false;
        out.sql(c.name).sql(u" = ");
        if (const QString* o = findOverride(overrides, c.name))
            out.literal(*o);
        else
            writeRowValue(out, row, c, table);
    }
    // The condition is inserted as SQL text, so the caller must already have quoted the values in
    // it.
    out.sql(u" WHERE ").sql(where);
}

void writeSetsOf(SqlValues::TextOut& out, const Columns& cols, const db::DbQuery& row,
                 const QString& table) {
    seenWith(table, cols);
    bool first = true;
    for (const auto& c : cols) {
        if (!first) out.sql(u",");
        first = false;
        out.sql(u"[").sql(c.name).sql(u"] = ");
        writeRowValue(out, row, c, table);
    }
}

}  // namespace

QString insertFromRow(const QString& table, const Columns& cols, const db::DbQuery& row,
                      const Overrides& overrides) {
    QString out;
    SqlValues::TextOut o(out);
    writeInsertFromRow(o, table, cols, row, overrides);
    return out;
}

QString updateFromRow(const QString& table, const Columns& cols, const db::DbQuery& row,
                      const QString& where, const QStringList& skip, const Overrides& overrides) {
    QString out;
    SqlValues::TextOut o(out);
    writeUpdateFromRow(o, table, cols, row, where, skip, overrides);
    return out;
}

QString setsOf(const Columns& cols, const db::DbQuery& row, const QString& table) {
    QString out;
    SqlValues::TextOut o(out);
    writeSetsOf(o, cols, row, table);
    return out;
}

QStringList insertsFromRows(const QString& table, const Columns& cols, db::DbQuery& rows,
                            const Overrides& overrides) {
    QStringList out;
    out.reserve(rows.recordCount());
    // Each insert is built from the row the query currently stands on, so the loop moves the
    // caller's cursor. Afterwards it is set back to the first row, ready to be read again.
    for (rows.first(); !rows.eof(); rows.next()) out << insertFromRow(table, cols, rows, overrides);
    rows.first();
    return out;
}

void checkList(const Insert& ins) {
    // A column list written beside its column table must name the columns the values come from,
    // in their order: a drift would put values into the wrong columns.
    if (ins.list.text.isEmpty()) return;
    // With a stamp, the written list must also name the four stamp columns at its end, because
    // their values follow the row's. Without one, naming them makes the check fail.
    const bool matches = ins.stamp ? namesMatch(ins.list.text, ins.list.cols + stampColumns())
                                   : namesMatch(ins.list.text, ins.list.cols);
    if (!matches)
        throw db::EDatabaseError(
            QStringLiteral("Table %1: the column list does not match its column table")
                .arg(ins.table));
}

namespace {

// Assembles head, column names, valuesHead and values. With head "INSERT INTO STKPack ( " and text
// columns CO and Branch holding 01 and 02, the result is "INSERT INTO STKPack ( [CO], [Branch] )
// VALUES ( '01','02')".
template <class Out>
void writeInsertOf(Out& out, const Insert& ins, const db::DbQuery& row) {
    // The head is parsed for its table name only when a listener is set, which spares that work on
    // each row otherwise.
    if (columnsSeen()) columnsSeen()(writtenTable(ins), ins.list.cols);
    if (!ins.listChecked) checkList(ins);
    // The result is kept in a local because findOverride returns pointers into it.
    const Overrides perRow = ins.rowOverrides ? ins.rowOverrides(row) : Overrides{};
    out.sql(ins.head);
    if (ins.list.text.isEmpty()) {
        out.sql(bracketed(ins.list.cols));
        if (ins.stamp) out.sql(u", ").sql(bracketed(stampColumns()));
    } else {
        out.sql(ins.list.text);
    }
    out.sql(ins.valuesHead);
    bool first = true;
    for (const auto& c : ins.list.cols) {
        if (!first) out.sql(u",");
        first = false;
        // The row's own overrides are searched first, then the fixed ones, and the row is read
        // only if neither names the column. If both give Units, the one computed from the row is
        // written.
        const QString* o = findOverride(perRow, c.name);
        if (!o) o = findOverride(ins.overrides, c.name);
        if (o)
            out.literal(*o);
        else
            writeRowValue(out, row, c, ins.table);
    }
    // The closing parenthesis is added here only when there is no stamp. With a stamp,
    // sg_DTOValues writes the end of the statement.
    if (ins.stamp) {
        out.sql(u",");
        SysVoz::sg_DTOValues(out);
    } else {
        out.sql(u")");
    }
}

}  // namespace

QString insertOf(const Insert& ins, const db::DbQuery& row) {
    QString out;
    SqlValues::TextOut o(out);
    writeInsertOf(o, ins, row);
    return out;
}

db::Shaped shapedInsertOf(const Insert& ins, const db::DbQuery& row) {
    db::Shaped out;
    const qsizetype cols = ins.list.cols.size();
    // Sizes the buffers ahead: the second figure allows one value per column plus four for the
    // stamp, so 10 columns reserve 14.
    out.reserve(ins.head.size() + ins.list.text.size() + ins.valuesHead.size() + 2 * cols + 64,
                size_t(cols) + 4);
    writeInsertOf(out, ins, row);
    return out;
}

QStringList insertsOf(const Insert& ins, db::DbQuery& rows) {
    QStringList out;
    out.reserve(rows.recordCount());
    for (rows.first(); !rows.eof(); rows.next()) out << insertOf(ins, rows);
    rows.first();
    return out;
}

std::vector<db::Shaped> shapedInsertsOf(const Insert& ins, db::DbQuery& rows) {
    std::vector<db::Shaped> out;
    out.reserve(size_t(rows.recordCount()));
    for (rows.first(); !rows.eof(); rows.next()) out.push_back(shapedInsertOf(ins, rows));
    rows.first();
    return out;
}

// Uses the column names of the result and no row values. With every column as uncut Text, numbers
// and flags are also written as quoted text.
Columns columnsOf(const db::DbQuery& row, const QStringList& skip) {
    Columns cols;
    for (int i = 0; i < row.fieldCount(); ++i) {
        const QString n = row.result().columns[i].name;
        if (!skip.contains(n, Qt::CaseInsensitive)) cols.append({n, Kind::Text, -1});
    }
    return cols;
}

}  // namespace TableCopy
