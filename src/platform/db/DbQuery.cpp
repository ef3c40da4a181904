#include "platform/db/DbQuery.h"

#include <vector>

#include "platform/db/DbError.h"

namespace db {

// Names as the columns spell them (only where that name is the first of its folded form) and
// case-folded; the first of equal names wins.
struct DbQuery::FieldIndex {
    QHash<QString, int> exact;
    QHash<QString, int> folded;
    // Per column: whether a name spelt as it is finds it (no earlier column of that name).
    std::vector<bool> found;
};

namespace {

// The index of a result shape is built once: a handler reads one table shape row after row.
std::shared_ptr<const DbQuery::FieldIndex> indexFor(const QVector<DbColumn>& columns);

}  // namespace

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

void DbQuery::setParam(const QString& n, const QString& v, DbValue::TextOf of) {
    setParamValue(n, DbValue::fromText(v, of));
}
void DbQuery::setParamInt(const QString& n, qint64 v) { setParamValue(n, DbValue::fromInt(v)); }
void DbQuery::setParamReal(const QString& n, double v) { setParamValue(n, DbValue::fromReal(v)); }
void DbQuery::setParamBlob(const QString& n, const QByteArray& v) {
    setParamValue(n, DbValue::fromBlob(v));
}
void DbQuery::setParamNull(const QString& n, DbValue::Kind kind) {
    setParamValue(n, DbValue::null(kind));
}

void DbQuery::open() {
    close();
    m_result = conn().select(sqlText(), m_params);
    m_index = indexFor(m_result.columns);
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
    m_index.reset();
    m_row = 0;
}

int DbQuery::indexOf(const QString& name) const {
    if (!m_index) return -1;
    // Rows are mostly read column after column: the column after the last one asked for is
    // the likely next, and a look at its name spares the lookup.
    const qsizetype next = m_next;
    if (next < qsizetype(m_index->found.size()) && m_index->found[size_t(next)] &&
        m_result.columns[next].name == name) {
        m_next = next + 1;
        return int(next);
    }
    const auto it = m_index->exact.constFind(name);
    const int i =
        it != m_index->exact.constEnd() ? *it : m_index->folded.value(name.toCaseFolded(), -1);
    if (i >= 0) m_next = i + 1;
    return i;
}

namespace {

// A shape is known by its column names. An engine that keeps a read prepared hands the same
// column list to each of its results, so that list is also known by its address: no key to
// build from 200 names each read. The list is held with its index, so the address stays its
// own (a list that anyone changes is copied first).
std::shared_ptr<const DbQuery::FieldIndex> indexFor(const QVector<DbColumn>& columns) {
    struct Kept {
        QVector<DbColumn> columns;
        std::shared_ptr<const DbQuery::FieldIndex> index;
    };
    static QHash<const DbColumn*, Kept> kept;
    // A list only this result holds came fresh from the engine: its address says nothing.
    const bool shared = !columns.isEmpty() && !columns.isDetached();
    if (shared)
        if (const auto it = kept.constFind(columns.constData()); it != kept.constEnd())
            return it->index;
    QString key;
    for (const auto& c : columns) {
        key += c.name;
        key += QChar(0x1F);
    }
    static QHash<QString, std::shared_ptr<const DbQuery::FieldIndex>> shapes;
    auto found = shapes.value(key);
    if (!found) {
        auto index = std::make_shared<DbQuery::FieldIndex>();
        index->folded.reserve(columns.size());
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString f = columns[i].name.toCaseFolded();
            if (index->folded.contains(f)) continue;
            index->folded.insert(f, int(i));
            index->exact.insert(columns[i].name, int(i));
        }
        index->found.resize(size_t(columns.size()));
        for (qsizetype i = 0; i < columns.size(); ++i)
            index->found[size_t(i)] = index->exact.value(columns[i].name, -1) == int(i);
        if (shapes.size() > 4096) shapes.clear();  // a run that reads ever new shapes stays bounded
        shapes.insert(key, index);
        found = index;
    }
    if (shared) {
        // Lists the engine no longer holds go first: only this cache still knows them.
        if (kept.size() > 512)
            kept.removeIf([](const auto& it) { return it->columns.isDetached(); });
        if (kept.size() > 512) kept.clear();
        kept.insert(columns.constData(), Kept{columns, found});
    }
    return found;
}

}  // namespace

bool DbQuery::hasField(const QString& name) const { return indexOf(name) >= 0; }

DbField DbQuery::fieldByName(const QString& name) const {
    const int i = indexOf(name);
    if (i < 0) throw EFieldNotFound(name);
    return field(i);
}

DbField DbQuery::field(int index) const {
    const auto& col = m_result.columns.at(index);
    if (m_active && m_row < m_result.rows.size())
        return DbField(col.name, m_result.rows[m_row].at(index), col.plainText);
    return DbField(col.name, DbValue{}, col.plainText);
}

}  // namespace db
