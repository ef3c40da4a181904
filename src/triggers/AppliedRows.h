#pragma once

#include <QString>

namespace db {
class DbConnection;
class DbQuery;
}  // namespace db

// The dispatcher's use of the branch's record of applied trigger rows (SvrTrigApplied): read
// once for a queue read, looked up for each row before its handlers run, written for each row
// in the branch transaction of its change, and marked once head office holds the outcome (in a
// later group's transaction).
namespace AppliedRows {

// Makes sure the branch has the record and reads the records of the rows read from the queue;
// a record of a failure that head office took, left unmarked, is marked. False: the record
// cannot be read or marked, so no row may be handled (the reason is logged and collected; the
// rows wait for a later tick).
bool ar_BeginQueue(db::DbQuery& rows, db::DbConnection& branch);

// Reads the record of one RecID again now, inside the row's transaction when one is open: a
// record that another writer put there since the queue read counts. False: it cannot be read
// (logged and collected).
bool ar_Refresh(db::DbConnection& branch, qint64 recId);

// What the record says of the row in hand (TriggerRow). Applied: it was applied before and its
// outcome was lost on the way to head office (a "9" always counts so): *status and *message are
// the recorded outcome, to be written back instead of running the row. Retry: it failed before,
// head office took the failure (its record marked so, or, at the queue read, head office's row
// showing that failure written back), and the row waits again: an operator's retry, which runs
// afresh and whose outcome replaces the record. New: no record names the row. A row of a group
// takes the branch server's date the group's first record read, so the clock is read once a group.
enum class Seen { New, Applied, Retry };
Seen ar_Seen(QString* status, QString* message);

enum class Recorded { Yes, Refused, ConnectionLost, AlreadyThere };
// Records the row in hand with its outcome, in the branch transaction open now (a group's) or
// in one of its own. Refused: the branch would not take it (logged and collected).
// AlreadyThere: another writer recorded the row first (its key decides), so the row's change
// must go back. `refusal`, of a record refused: the branch's reason.
Recorded ar_Record(db::DbConnection& branch, const QString& status, const QString& message,
                   QString* refusal = nullptr);

// Head office holds the outcome of this RecID now: its record may be marked. The marks ride in
// the next record written in a group (ar_Record), in that group's transaction.
void ar_OutcomeWritten(qint64 recId);
// The open group committed, or went back: the marks that rode in it are kept, or wait for the
// next ride.
void ar_GroupEnded(bool committed);
// Marks the records of the rows whose outcomes head office took since the last mark, in one
// statement outside any group (at the end of a tick's rows). Not marked (a kill first, a
// failure, logged), a record stays past its retention (the safe side) and is marked from head
// office's state.
void ar_MarkWritten(db::DbConnection& branch);

// The rows the record was read for are done with.
void ar_EndQueue();

// Outside the groups, once a tick's rows are done: a piece of the records past their retention
// goes (due once a day), and, where records may have been left unmarked (a server killed
// between the write-back and the mark, a mark that failed, a record of the earlier layout), a
// piece of them is marked from head office's state: a record whose row head office holds with
// the recorded outcome, or no longer holds, is marked. Failures are logged and the work stays
// due.
void ar_Upkeep(db::DbConnection& branch, db::DbConnection& headOffice);
// A new session: records left unmarked are looked for again from the first.
void ar_ForgetUpkeep();

}  // namespace AppliedRows
