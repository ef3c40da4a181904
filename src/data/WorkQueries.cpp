/*
 * Keeps one process-wide table from query address to holder name. A Hold enters its queries there,
 * and its destructor closes them and takes the entries out again.
 */
#include "data/WorkQueries.h"

#include <QHash>

#include "platform/db/DbError.h"

namespace WorkQueries {

namespace {
QHash<const db::DbQuery*, QString>& holders() {
    static QHash<const db::DbQuery*, QString> h;
    return h;
}
}  // namespace

Hold::Hold(const QString& holder, std::initializer_list<db::DbQuery*> queries) : m_holder(holder) {
    m_queries.reserve(queries.size());
    try {
        for (db::DbQuery* q : queries) add(q);
    } catch (...) {
        // The destructor of a half-made hold does not run: give back what was taken.
        for (db::DbQuery* q : m_queries) holders().remove(q);
        throw;
    }
}

Hold::~Hold() {
    for (db::DbQuery* q : m_queries) {
        q->close();
        holders().remove(q);
    }
}

// A null pointer is skipped. A query already in the table is refused even when this same Hold took
// it, so m_queries lists each query once and the destructor releases it once.
void Hold::add(db::DbQuery* query) {
    if (!query) return;
    const auto it = holders().constFind(query);
    if (it != holders().constEnd())
        throw db::EDatabaseError(QStringLiteral("Query %1 is held by %2; %3 cannot open it")
                                     .arg(query->name(), it.value(), m_holder));
    holders().insert(query, m_holder);
    m_queries.push_back(query);
}

QString holderOf(const db::DbQuery& query) { return holders().value(&query); }

}  // namespace WorkQueries
