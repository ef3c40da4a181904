#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"

// Pieces shared by the debtor copies of budgets, deals, pre-authorisations and lookup tables:
// the statements are written with the column names as the suite's tables spell them ("[CO]" or
// "CO"), and every value comes from the head-office column of the same name.
namespace DebRefCopy {

// Columns as written in an insert; the value of each is read from the column of that name
// without its brackets. `integers` and `reals` name the columns that are not text.
TableCopy::Columns columns(std::initializer_list<const char*> written,
                           std::initializer_list<const char*> integers = {},
                           std::initializer_list<const char*> reals = {});

// "a, b, c" as written.
QString names(const TableCopy::Columns& cols);
// The quoted values of the current row in column order. A column the row lacks, or a value
// that will not convert, throws db::EDatabaseError naming the table and the column.
QStringList values(const db::DbQuery& row, const TableCopy::Columns& cols, const QString& table);
// head + names + " ) VALUES ( " + the values joined by "," + ")".
QString insert(const QString& head, const QString& names, const QStringList& values);

// Closes the query, sets its lines and opens it. False with the database's message in *error.
bool read(db::DbQuery& q, const QStringList& sql, QString* error);

// Closes the queries it was given when the handler leaves, on every path.
class Closer {
  public:
    Closer(std::initializer_list<db::DbQuery*> queries) : m_queries(queries) {}
    ~Closer() {
        for (db::DbQuery* q : m_queries) q->close();
    }
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

  private:
    QVector<db::DbQuery*> m_queries;
};

}  // namespace DebRefCopy
