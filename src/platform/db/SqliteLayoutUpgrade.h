#pragma once

#include "platform/db/DbEngine.h"

struct sqlite3;

// The branch's own file brought to this version's layout: the tables of the server's own (those
// schema/vorelan declares, only their declared columns) that an earlier version laid out
// otherwise. Only the server that holds the branch lock runs it: an earlier version still
// serving the file would meet a layout it cannot read.
namespace db::layout {

// The step of the layout this version keeps the branch's own tables at: each DATETIME column
// declared "DATETIME TEXT COLLATE SQLDATE2" (compared and sorted as a date, as SQL Server reads
// one; digits another program writes stay the text of their date), its values in the column's
// form, numbers kept as numbers; and every index of the file that sorts by SQLDATE, the
// collation's first name, rebuilt in that name's order.
inline constexpr int kStep = 3;

// Brings each table of the server's own in a short transaction of its own, firing no trigger,
// then rebuilds the indexes by SQLDATE (and the partial ones and those over an expression that
// it picks rows for) in one more; no other table, column, value or trigger, nor
// the file's user_version, is touched (a rebuilt index changes no value). Each table
// brought is marked in the server's table SvrLayout. A table that fails (two rows a unique index
// then finds equal) stays as it was and is marked with its message: it is not tried again until
// an operator removes its row. The row of no table marks the whole file once every table of the
// server's own is brought. A file another writer keeps busy for longer than the connection waits
// is left at the table it stopped at, for a later start (the report says so: the branch is not
// served before then).
LayoutReport upgrade(sqlite3* db);

// branch_stored(minYear, value) on the connection: a date (minYear > 0) or a number (0) as its
// column keeps it, a value that is neither as it is (the upgrade's rewrite of a column).
void addStoredFunction(sqlite3* db);

}  // namespace db::layout
