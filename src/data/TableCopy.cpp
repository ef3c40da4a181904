#include "data/TableCopy.h"

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "platform/db/DbError.h"

namespace TableCopy {

QString value(const Column& c, const QString& text) {
    switch (c.kind) {
        case Kind::Text: return SqlValues::quote(text, c.width);
        case Kind::Integer: return SqlValues::quote(text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed());
        case Kind::Real: return SqlValues::quote(text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed());
        case Kind::Date: return SqlValues::quote(text);
        case Kind::Flag: {
            const QString t = text.trimmed();
            const bool on = t == QLatin1String("-1") || t == QLatin1String("1") ||
                            t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                            t.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
            return on ? QStringLiteral("-1") : QStringLiteral("0");
        }
    }
    return SqlValues::quote(text);
}

QString rowValue(const db::DbQuery& row, const Column& c, const QString& table) {
    if (!row.hasField(c.name))
        throw db::EDatabaseError(QStringLiteral("Table %1 has no column %2").arg(table, c.name));
    try {
        const db::DbField f = row.fieldByName(c.name);
        switch (c.kind) {
            case Kind::Text:
            case Kind::Date: return value(c, f.asString());
            case Kind::Integer: return SqlValues::quote(SqlValues::integer(f.asInteger()));
            case Kind::Real: return SqlValues::quote(SqlValues::real(f.asFloat()));
            case Kind::Flag:
                // Yes/no columns arrive as numbers, or as "Y"/"N" text.
                if (f.value().kind == db::DbValue::Kind::Text) return value(c, f.asString());
                return f.asBoolean() ? QStringLiteral("-1") : QStringLiteral("0");
        }
    } catch (const db::EConvertError& e) {
        // A password or PIN that will not convert must not show up in the message.
        const bool secret = SysVoz::secretColumns().contains(c.name, Qt::CaseInsensitive);
        throw db::EDatabaseError(QStringLiteral("Table %1, column %2: %3")
                                     .arg(table, c.name, secret ? QStringLiteral("value does not convert")
                                                                : e.message()));
    }
    return {};
}

namespace {
const QString* findOverride(const Overrides& o, const QString& name) {
    for (const auto& p : o)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return &p.second;
    return nullptr;
}
QStringList names(const Columns& cols) {
    QStringList n;
    n.reserve(cols.size());
    for (const auto& c : cols) n << c.name;
    return n;
}
}  // namespace

QString insertValues(const QString& table, const Columns& cols, const QStringList& values) {
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names(cols).join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + u')';
}

QString insertFromRow(const QString& table, const Columns& cols, const db::DbQuery& row,
                      const Overrides& overrides) {
    QStringList v;
    v.reserve(cols.size());
    for (const auto& c : cols) {
        const QString* o = findOverride(overrides, c.name);
        v << (o ? *o : rowValue(row, c, table));
    }
    return insertValues(table, cols, v);
}

QString updateFromRow(const QString& table, const Columns& cols, const db::DbQuery& row,
                      const QString& where, const QStringList& skip, const Overrides& overrides) {
    QStringList sets;
    for (const auto& c : cols) {
        if (skip.contains(c.name, Qt::CaseInsensitive)) continue;
        const QString* o = findOverride(overrides, c.name);
        sets << c.name + QStringLiteral(" = ") + (o ? *o : rowValue(row, c, table));
    }
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ") + where;
}

QStringList insertsFromRows(const QString& table, const Columns& cols, db::DbQuery& rows,
                            const Overrides& overrides) {
    QStringList out;
    out.reserve(rows.recordCount());
    for (rows.first(); !rows.eof(); rows.next()) out << insertFromRow(table, cols, rows, overrides);
    rows.first();
    return out;
}

bool read(db::DbQuery& q, const QStringList& lines, QString* error) {
    try {
        q.close();
        q.setOption(QStringLiteral("CursorType"), QStringLiteral("ctDefaultResultSet"));
        q.setOption(QStringLiteral("FetchAll"), QStringLiteral("True"));
        q.SQL = lines;
        q.open();
        return true;
    } catch (const db::EDatabaseError& e) {
        q.close();
        if (error) *error = e.message();
        return false;
    }
}

Columns columnsOf(const db::DbQuery& row, const QStringList& skip) {
    Columns cols;
    for (int i = 0; i < row.fieldCount(); ++i) {
        const QString n = row.result().columns[i].name;
        if (!skip.contains(n, Qt::CaseInsensitive)) cols.append({n, Kind::Text, -1});
    }
    return cols;
}

}  // namespace TableCopy
