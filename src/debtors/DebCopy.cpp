#include "debtors/DebCopy.h"

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"
#include "platform/host/Clock.h"

namespace DebCopy {

namespace {

db::DbField field(const db::DbQuery& row, const QString& table, const QString& column) {
    if (!row.hasField(column))
        throw db::EDatabaseError(QStringLiteral("Table %1 has no column %2").arg(table, column));
    return row.fieldByName(column);
}

bool isSecret(const QString& column) {
    return SysVoz::secretColumns().contains(column, Qt::CaseInsensitive);
}

// A password or PIN that does not convert must not show up in the message that reports it.
[[noreturn]] void convertFailed(const db::EConvertError& e, const QString& table, const QString& column) {
    const QString why = isSecret(column) ? QStringLiteral("the value is not a valid number") : e.message();
    throw db::EDatabaseError(QStringLiteral("Table %1, column %2: %3").arg(table, column, why));
}

}  // namespace

QString text(const db::DbQuery& row, const QString& table, const QString& column) {
    return field(row, table, column).asString();
}

double real(const db::DbQuery& row, const QString& table, const QString& column) {
    const db::DbField f = field(row, table, column);
    try {
        return f.asFloat();
    } catch (const db::EConvertError& e) {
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

void fillBlankStamps(QString& date, QString& time, QString& user, QString& macId, const QString& defaultUser,
                     const QString& defaultMacId) {
    using SysVoz::sg_Trim;
    const QDateTime now = host::now();
    if (sg_Trim(date).isEmpty()) date = SqlValues::date(now.date());
    if (sg_Trim(time).isEmpty()) time = SqlValues::time(now.time());
    if (sg_Trim(user).isEmpty()) user = defaultUser;
    if (sg_Trim(macId).isEmpty()) macId = defaultMacId;
}

QString quotedText(const QString& v, int width) { return SqlValues::quote(v, width); }
QString quotedReal(double v) { return SqlValues::quote(SqlValues::real(v)); }
QString quotedInteger(qint64 v) { return SqlValues::quote(SqlValues::integer(v)); }

QString sqlValue(const db::DbQuery& row, const TableCopy::Column& c, const QString& table) {
    switch (c.kind) {
        case TableCopy::Kind::Integer: return quotedInteger(integer(row, table, c.name));
        case TableCopy::Kind::Real: return quotedReal(real(row, table, c.name));
        default: return quotedText(text(row, table, c.name), c.width);
    }
}

QStringList sqlValues(const db::DbQuery& row, const TableCopy::Columns& cols, const QString& table,
                      int count) {
    const qsizetype n = count < 0 ? cols.size() : qMin<qsizetype>(count, cols.size());
    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out << sqlValue(row, cols[i], table);
    return out;
}

QString bracketedNames(const TableCopy::Columns& cols, int count) {
    const qsizetype n = count < 0 ? cols.size() : qMin<qsizetype>(count, cols.size());
    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out << u'[' + cols[i].name + u']';
    return out.join(QStringLiteral(", "));
}

QString keyCondition(const db::DbQuery& row, const QStringList& keys, const QString& table) {
    QString out;
    for (qsizetype i = 0; i < keys.size(); ++i)
        out += (i == 0 ? QStringLiteral(" WHERE [") : QStringLiteral("   AND [")) + keys[i] +
               QStringLiteral("] = ") + SqlValues::quote(text(row, table, keys[i]));
    return out;
}

}  // namespace DebCopy
