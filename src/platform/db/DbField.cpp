#include "platform/db/DbField.h"

#include "platform/db/DbError.h"

namespace db {

QString DbField::asString() const {
    switch (m_value.kind) {
        case DbValue::Kind::Null:
            return {};
        case DbValue::Kind::Integer:
            return QString::number(m_value.integer);
        case DbValue::Kind::Real:
            // A number read from its column with every digit it keeps there.
            if (!m_value.text.isEmpty()) return m_value.text;
            return m_value.stored ? fullNumber(m_value.real) : generalNumber(m_value.real);
        case DbValue::Kind::Text:
            return m_value.text;
        case DbValue::Kind::Blob:
            return QString::fromUtf8(m_value.bytes);
    }
    return {};
}

qint64 DbField::asInteger() const {
    switch (m_value.kind) {
        case DbValue::Kind::Null:
            return 0;
        case DbValue::Kind::Integer:
            return m_value.integer;
        case DbValue::Kind::Real:
            return qint64(m_value.real);
        default:
            break;
    }
    const QString t = asString().trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (ok) return v;
    throw EConvertError(
        m_name, QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(t, m_name));
}

double DbField::asFloat() const {
    switch (m_value.kind) {
        case DbValue::Kind::Null:
            return 0;
        case DbValue::Kind::Integer:
            return double(m_value.integer);
        case DbValue::Kind::Real:
            return m_value.real;
        default:
            break;
    }
    const QString t = asString().trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok) return v;
    throw EConvertError(
        m_name,
        QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(t, m_name));
}

QByteArray DbField::asBytes() const {
    if (m_value.kind == DbValue::Kind::Blob) return m_value.bytes;
    if (m_value.kind == DbValue::Kind::Null) return {};
    return asString().toUtf8();
}

bool DbField::asBoolean() const {
    switch (m_value.kind) {
        case DbValue::Kind::Null:
            return false;
        case DbValue::Kind::Integer:
            return m_value.integer != 0;
        case DbValue::Kind::Real:
            return m_value.real != 0;
        default:
            break;
    }
    const QString t = asString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty()) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok) return v != 0;
    throw EConvertError(
        m_name, QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(t, m_name));
}

}  // namespace db
