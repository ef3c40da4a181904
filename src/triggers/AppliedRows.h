#pragma once

#include <QString>

namespace db {
class DbConnection;
class DbQuery;
}  // namespace db

// The dispatcher's use of the branch's record of applied trigger rows (SvrTrigApplied): read
// once for a queue read, looked up for each row before its handlers run, written for each row
// in the branch transaction of its change, and marked once head office holds the outcome.
namespace AppliedRows {

// Makes sure the branch has the record and reads the records of the rows read from the queue.
// False: the record cannot be read, so no row may be handled (the reason is logged and
// collected; the rows wait for a later tick).
bool ar_BeginQueue(db::DbQuery& rows, db::DbConnection& branch);

// Reads the record of one RecID again now, inside the row's transaction when one is open: a
// record that another writer put there since the queue read counts. False: it cannot be read
// (logged and collected).
bool ar_Refresh(db::DbConnection& branch, qint64 recId);

// The row in hand (TriggerRow) was applied before: its recorded outcome. A row of a group takes
// the branch server's date the group's first record read, so the clock is read once a group.
bool ar_Found(QString* status, QString* message);

enum class Recorded { Yes, Refused, ConnectionLost, AlreadyThere };
// Records the row in hand with its outcome, in the branch transaction open now (a group's) or
// in one of its own; the day's first record removes the records past their retention. Refused:
// the branch would not take it (logged and collected). AlreadyThere: another writer recorded
// the row first (its key decides), so the row's change must go back.
Recorded ar_Record(db::DbConnection& branch, const QString& status, const QString& message);

// Head office holds the outcome of this RecID now: its record may be marked.
void ar_OutcomeWritten(qint64 recId);
// Marks the records of the rows whose outcomes head office took since the queue read, in one
// statement. Not marked (a failure, logged), a record stays past its retention: the safe side.
void ar_MarkWritten(db::DbConnection& branch);

// The rows the record was read for are done with.
void ar_EndQueue();

}  // namespace AppliedRows
