#pragma once

#include <QString>
#include <initializer_list>
#include <vector>

#include "platform/db/DbQuery.h"

// The shared work queries of the data module (vQuery1..., rQuery1...) are a pool: a routine
// that reads one holds it until it is done. Taking a query that another routine still holds is
// an error naming both, never a silent replacement of the holder's rows.
namespace WorkQueries {

// Holds the queries for one routine and closes and releases them however it returns. Throws
// db::EDatabaseError, holding nothing, when one of them is held already.
class Hold {
  public:
    Hold(const QString& holder, std::initializer_list<db::DbQuery*> queries);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Takes one more query for the same routine (the same rule applies).
    void add(db::DbQuery* query);

  private:
    QString m_holder;
    std::vector<db::DbQuery*> m_queries;
};

// Who holds the query ("" when nobody does).
QString holderOf(const db::DbQuery& query);

}  // namespace WorkQueries
