/*
 * Finds the table for a document code and puts column names and quoted values together as one
 * INSERT.
 */
#include "records/DocRecords.h"

namespace DocRecords {

QString tableFor(const QString& code, const TableCodes& tables) {
    for (const auto& t : tables)
        if (code.compare(t.first, Qt::CaseInsensitive) == 0) return t.second;
    return {};
}

QString insertSql(const QString& table, const TableCopy::Columns& cols,
                  const QStringList& quotedValues) {
    // Values are matched to columns by position, so the caller keeps both in step.
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") +
           TableCopy::bracketed(cols) + QStringLiteral(" ) VALUES ( ") + quotedValues.join(u',') +
           u')';
}

}  // namespace DocRecords
