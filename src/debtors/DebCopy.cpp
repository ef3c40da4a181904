/*
 * Turns the current row of a query into SQL text: quoted column values and a key condition.
 */
#include "debtors/DebCopy.h"

#include "data/SqlValues.h"

namespace DebCopy {

QString sqlValue(const db::DbQuery& row, const TableCopy::Column& c, const QString& table) {
    switch (c.kind) {
        case TableCopy::Kind::Integer:
        case TableCopy::Kind::Real:
            return TableCopy::rowValue(row, c, table);
        // Every kind other than Integer and Real is treated as text.
        default:
            return quotedText(text(row, table, c.name), c.width);
    }
}

QStringList sqlValues(const db::DbQuery& row, const TableCopy::Columns& cols, const QString& table,
                      int count) {
    // A count above the number of columns is capped: 5 asked of 3 gives 3.
    const qsizetype n = count < 0 ? cols.size() : qMin<qsizetype>(count, cols.size());
    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out << sqlValue(row, cols[i], table);
    return out;
}

// Without keys the result is empty, so a statement built on it would have no WHERE and cover every
// row.
QString keyCondition(const db::DbQuery& row, const QStringList& keys, const QString& table) {
    QString out;
    for (qsizetype i = 0; i < keys.size(); ++i)
        out += (i == 0 ? QStringLiteral(" WHERE [") : QStringLiteral("   AND [")) + keys[i] +
               QStringLiteral("] = ") + SqlValues::quote(text(row, table, keys[i]));
    return out;
}

}  // namespace DebCopy
