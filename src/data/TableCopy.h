#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/db/DbQuery.h"

// Column tables: one list of (name, kind, width) per written table, from which the insert, the
// update and the copy of a head-office row are all built, so the three never drift apart.
namespace TableCopy {

enum class Kind {
    Text,     // quoted text, cut to the width when one is given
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

// The quoted SQL value of one column of the current row of a read. A column the row lacks,
// or a value that will not convert, throws db::EDatabaseError naming the table and column.
QString rowValue(const db::DbQuery& row, const Column& c, const QString& table);
// A plain value written as that column's kind would be.
QString value(const Column& c, const QString& text);

// "INSERT INTO <table> (<names>) VALUES (<values>)" for one row; `overrides` replaces the
// values of the columns it names (already quoted SQL), case-insensitively.
using Overrides = QVector<QPair<QString, QString>>;
QString insertFromRow(const QString& table, const Columns& cols, const db::DbQuery& row,
                      const Overrides& overrides = {});
// "UPDATE <table> SET a = v, ... WHERE <where>" for the columns not in `skip`.
QString updateFromRow(const QString& table, const Columns& cols, const db::DbQuery& row,
                      const QString& where, const QStringList& skip = {},
                      const Overrides& overrides = {});
// The same from values already quoted, in the order of `cols`.
QString insertValues(const QString& table, const Columns& cols, const QStringList& values);

// Every row of the read as inserts, in read order.
QStringList insertsFromRows(const QString& table, const Columns& cols, db::DbQuery& rows,
                            const Overrides& overrides = {});

// Closes the query, gives it the lines and opens it. A read error is handed back as text (and
// false), so it is reported and never taken for "no rows".
bool read(db::DbQuery& q, const QStringList& lines, QString* error);

// Builds the column table from the columns of a read (all as text), for tables that are
// copied whole as head office holds them.
Columns columnsOf(const db::DbQuery& row, const QStringList& skip = {QStringLiteral("RecID")});

}  // namespace TableCopy
