#pragma once

#include <QString>

#include "platform/db/DbError.h"

// The work of one main-timer tick, apart from the timer itself (the window owns that).
namespace SysControl {

// Inside the working hours: connect, fix the period, read and dispatch the queue, queue the
// STKBDT row when due, close. Throws when a connection fails; the caller shows and collects the
// error. An STKBDT interval that is not a number is logged once and no STKBDT rows are queued.
void sc_MainTick();

// A tick that read a full queue (more rows waiting, the next tick at once) keeps the branch and
// head-office connections for the next tick; an idle server connects afresh on every tick. A
// connection fault, a request to end the tick, or an error out of it closes them all the same.
bool sc_ConnectionsKept();

// Stop, Close and the shutdown signals ask the running tick to end: the row in hand finishes,
// the rest of the queue waits for a later tick. Each tick starts with no request.
void sc_RequestEndOfTick();
bool sc_EndOfTickRequested();
void sc_ClearEndOfTick();

// One server per branch: a lock that the branch database holds for this server while it runs,
// on a connection of its own that stays open between ticks (on the branch connection's
// settings). Served: another server holds it; `message` says so and names the lock. Throws
// EDatabaseError when the branch cannot be asked. Once taken, every tick makes sure it is still
// held, or takes it again, before it processes anything; a tick that cannot take it back ends
// with the message.
// Stopped: a shutdown signal ended the check of the whole branch file, which follows the lock
// (the lock is let go again).
enum class BranchLock { Taken, Served, Stopped };
BranchLock sc_TakeBranchLock(QString* message);
// Lets the lock go (tests; the program's end lets it go by itself).
void sc_ReleaseBranchLock();
// A tick found a second name of the branch file (a hard link made while the server runs): it
// ended with the message before it processed anything, and the server must stop, as a server
// that finds it at start-up does (with the exit status of a refusal only an operator can mend).
// So it must when the branch connections refuse the file they hold (removed, replaced or renamed
// meanwhile: the tick ends with db::ENameLost, exit 1; written over or found
// damaged: with a db::Fault::Damaged error, exit 3), its row in hand waiting and nothing written
// back after it. So it must when the branch's record of applied rows went back since its last
// tick (a backup restored into the branch file): exit 3, before the tick writes anything.
bool sc_MustStop();
// The highest head-office row the branch held a record of as this tick began (-1: not known).
qint64 sc_RecordHighestAtStart();
// The highest row recorded at the branch as a group of the tick committed.
void sc_RecordCommitted(qint64 highest);
// A stop the tick meets as it works its rows: it ends the tick as it is, for the server to stop.
class ERecordWentBack : public db::EDatabaseError {
  public:
    using db::EDatabaseError::EDatabaseError;
};
// The branch's record of applied rows went back while the tick worked its rows (its highest row
// `was` at a group's commit, `now` after it): a backup restored into the branch file part way
// through the tick. The server stops for an operator, and the tick ends at once.
[[noreturn]] void sc_RecordWentBack(qint64 was, qint64 now);
// The stop is one only an operator can mend: the branch file damaged, written over (its log set
// aside, whose rows only an operator can place) or restored from a backup.
bool sc_StopNeedsOperator();
// What one session's ticks keep between them goes: the lock, the connections kept, a request to
// end the tick, the interval already logged (tests start a session for each site).
void sc_ResetTicks();
// Benchmarks: the branch's record of applied rows was emptied on purpose between two ticks (the
// same rows queued again), so it is no restore.
void sc_ForgetAppliedRecord();

// Queues and runs the STKBDT trigger row in the branch database.
void sc_WriteSTKBDTTrigger();

// The STKBDT statement, as it is queued.
QString sc_STKBDTStatement();

}  // namespace SysControl
