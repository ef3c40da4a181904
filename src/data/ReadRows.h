#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/DbQuery.h"

// The copy kit's read, that every read of the server goes through. A unit of its own, so that
// the globals' date and parameter look-ups read as the handlers do without the column tables.
namespace TableCopy {

// What a read gives: rows, none, or a failure with the database's message.
enum class Read { Rows, None, Failed };
struct ReadResult {
    Read state = Read::None;
    QString message;
    bool failed() const { return state == Read::Failed; }
};
// The kit's read: closes the query, gives it the lines and opens it. A failure leaves the query
// closed and hands back the database's message, so it is reported and never taken for "no rows".
ReadResult readRows(db::DbQuery& q, const QStringList& lines);
// The read and what is taken from its rows as one step: `use` is given the query once it is
// open (with rows or none); a database error of `use` (a column the row lacks, a value that will
// not convert) fails as the read would, the query closed.
ReadResult readRows(db::DbQuery& q, const QStringList& lines,
                    const std::function<void(db::DbQuery& rows)>& use);
// The same; a failure is also logged: the text, a carriage return and the database's message.
Read readLogged(db::DbQuery& q, const QStringList& lines, const char* logText);

}  // namespace TableCopy
