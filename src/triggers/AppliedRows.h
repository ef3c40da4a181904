#pragma once

#include <QString>

namespace db {
class DbConnection;
class DbQuery;
}  // namespace db

// The dispatcher's use of the branch's record of applied trigger rows (SvrTrigApplied): read
// once for a queue read, looked up for each row before its handlers run, written for each row
// in the branch transaction of its change.
namespace AppliedRows {

// Makes sure the branch has the record and reads the records of the rows read from the queue.
// False: the record cannot be read, so no row may be handled (the reason is logged and
// collected; the rows wait for a later tick).
bool ar_BeginQueue(db::DbQuery& rows, db::DbConnection& branch);

// The row in hand (TriggerRow) was applied before: its recorded outcome. A row of a group takes
// the branch server's date the group's first record read, so the clock is read once a group.
bool ar_Found(QString* status, QString* message);

enum class Recorded { Yes, Refused, ConnectionLost };
// Records the row in hand with its outcome, in the branch transaction open now (a group's) or
// in one of its own; the day's first record removes the records past their retention. Refused:
// the branch would not take it (logged and collected).
Recorded ar_Record(db::DbConnection& branch, const QString& status, const QString& message);

// The rows the record was read for are done with.
void ar_EndQueue();

}  // namespace AppliedRows
