#include "platform/db/DbQuery.h"

#include "platform/db/DbError.h"

namespace db {

DbQuery::DbQuery(DbConnection* connection, QString name)
    : m_name(std::move(name)), m_connection(connection) {}

DbConnection& DbQuery::conn() const {
    if (!m_connection) throw EDatabaseError(QStringLiteral("%1: no connection").arg(m_name));
    return *m_connection;
}

void DbQuery::setParamValue(const QString& name, const DbValue& v) {
    for (auto& p : m_params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = v;
            return;
        }
    }
    m_params.append({name, v});
}

void DbQuery::setParam(const QString& n, const QString& v) { setParamValue(n, DbValue::fromText(v)); }
void DbQuery::setParamInt(const QString& n, qint64 v) { setParamValue(n, DbValue::fromInt(v)); }
void DbQuery::setParamReal(const QString& n, double v) { setParamValue(n, DbValue::fromReal(v)); }
void DbQuery::setParamBlob(const QString& n, const QByteArray& v) { setParamValue(n, DbValue::fromBlob(v)); }
void DbQuery::setParamNull(const QString& n) { setParamValue(n, DbValue::null()); }

void DbQuery::open() {
    close();
    m_result = conn().select(sqlText(), m_params);
    m_index.clear();
    m_index.reserve(m_result.columns.size());
    for (qsizetype i = m_result.columns.size() - 1; i >= 0; --i)  // the first of equal names wins
        m_index.insert(m_result.columns[i].name.toCaseFolded(), int(i));
    m_row = 0;
    m_active = true;
}

void DbQuery::execSQL() {
    close();
    conn().execute(sqlText(), m_params);
}

void DbQuery::close() {
    m_active = false;
    m_result = DbResult{};
    m_index.clear();
    m_row = 0;
}

int DbQuery::indexOf(const QString& name) const {
    return m_index.value(name.toCaseFolded(), -1);
}

bool DbQuery::hasField(const QString& name) const { return indexOf(name) >= 0; }

DbField DbQuery::fieldByName(const QString& name) const {
    const int i = indexOf(name);
    if (i < 0) throw EFieldNotFound(name);
    return field(i);
}

DbField DbQuery::field(int index) const {
    const auto& col = m_result.columns.at(index);
    DbValue v;
    if (m_active && m_row < m_result.rows.size()) v = m_result.rows[m_row].at(index);
    return DbField(col.name, v, col.plainText);
}

}  // namespace db
