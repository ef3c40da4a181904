/*
 * Builds the parts of an INSERT from column names spelled as the statement writes them, bracketed
 * or not. columns() turns the names into a list with a kind for each, and names() and values()
 * both walk that list, so names and values stay in step before insert() joins them. The stored
 * name keeps its brackets; they come off only to look up the kind and to read the row.
 */
#include "debtors/DebRefCopy.h"

#include "data/TableCopy.h"
#include "platform/db/DbError.h"

namespace DebRefCopy {

namespace {
QString bare(const QString& written) {
    QString n = written.trimmed();
    // Both brackets must be there: "[CO]" has 4 characters, so mid(1, 2) gives "CO", while "[CO"
    // stays as it is.
    if (n.startsWith(u'[') && n.endsWith(u']')) n = n.mid(1, n.size() - 2);
    return n;
}
bool listed(std::initializer_list<const char*> list, const QString& name) {
    for (const char* c : list)
        if (name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
    return false;
}
}  // namespace

TableCopy::Columns columns(std::initializer_list<const char*> written,
                           std::initializer_list<const char*> integers,
                           std::initializer_list<const char*> reals) {
    TableCopy::Columns cols;
    for (const char* w : written) {
        const QString n = QString::fromLatin1(w);
        const QString b = bare(n);
        TableCopy::Kind k = TableCopy::Kind::Text;
        // `integers` is asked first, so a name in both lists becomes Integer; a name in neither
        // stays Text.
        if (listed(integers, b))
            k = TableCopy::Kind::Integer;
        else if (listed(reals, b))
            k = TableCopy::Kind::Real;
        cols.append({n, k, -1});
    }
    return cols;
}

QString names(const TableCopy::Columns& cols) {
    QStringList n;
    for (const auto& c : cols) n << c.name;
    return n.join(QStringLiteral(", "));
}

QStringList values(const db::DbQuery& row, const TableCopy::Columns& cols, const QString& table) {
    QStringList v;
    v.reserve(cols.size());
    for (const auto& c : cols)
        v << TableCopy::rowValue(row, {bare(c.name), c.kind, c.width}, table);
    return v;
}

QString insert(const QString& head, const QString& names, const QStringList& values) {
    return head + names + QStringLiteral(" ) VALUES ( ") + values.join(u',') + u')';
}

bool read(db::DbQuery& q, const QStringList& sql, QString* error) {
    return TableCopy::read(q, sql, error);
}

}  // namespace DebRefCopy
