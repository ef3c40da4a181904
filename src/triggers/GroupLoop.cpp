#include <QElapsedTimer>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "platform/db/DbError.h"
#include "platform/db/DbFaults.h"
#include "triggers/AppliedRows.h"
#include "triggers/DispatchShared.h"
#include "triggers/MainLoop.h"

using namespace SysVoz;

namespace SysControl {
namespace {

// Undone: the row failed after more than one of its handlers ran; its outcome waits in
// `deferred`, and the branch group holding its change must roll back.
enum class RowEnd { Written, Deferred, Undone, Stop };

// Row n of total, and the keys it names.
void logRowStart(int n, int total) {
    sg_WriteLog(QStringLiteral("Processing : ") + QString::number(n) + u'/' +
                QString::number(total) + QStringLiteral(" - [") + sTrigTxTp + u']');
    if (!sg_Trim(sTrigDocNo).isEmpty())
        sg_WriteLog(QStringLiteral("Processing : Document -  ") + sTrigDocNo);
    if (!sg_Trim(sTrigAccount).isEmpty())
        sg_WriteLog(QStringLiteral("Processing : Account - ") + sTrigAccount);
    if (!sg_Trim(sTrigStockCode).isEmpty())
        sg_WriteLog(QStringLiteral("Processing : StockCode - ") + sTrigStockCode);
}

// The outcome of row `row` of the queue read: written now, or with `deferred` kept there for
// the group's write-back.
RowEnd settle(int row, Pending* deferred, const QString& status, const QString& message) {
    if (!deferred) return writeBack(status, message) ? RowEnd::Written : RowEnd::Stop;
    *deferred = Pending{row,    sTrigRecID, sTrigTxTp,
                        status, message,    writeStatusStatement(status, message, sTrigRecID)};
    return RowEnd::Deferred;
}

// Said once before rows of a group that went back run again: what they printed since the group
// began does not stand, their lines from here on do.
void logHandledAgain(std::size_t rows, const QString& why) {
    sg_WriteLog(QStringLiteral("The group's rows are handled again one at a time (") +
                QString::number(rows) +
                (rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")) +
                QStringLiteral("; what they printed before does not stand) : ") + why);
}

// Rolls the branch group back; a failure to do so changes nothing of what follows.
// The highest head-office row the branch holds a record of; -1 where the branch does not tell.
qint64 highestRecord(db::DbConnection& c) {
    try {
        const db::DbResult r = c.select(QStringLiteral("SELECT MAX(RecID) FROM SvrTrigApplied"));
        if (r.rows.empty() || r.rows.at(0).empty()) return -1;
        return r.rows.at(0).at(0).integer;
    } catch (const db::EDatabaseError&) {
        return -1;
    }
}

void rollBackGroup(db::DbConnection& c) {
    AppliedRows::ar_GroupEnded(false);
    try {
        c.rollbackGroup();
    } catch (...) {
    }
}

// What the rows of the open group flagged: any of it, and the group must not commit.
struct GroupMarks {
    // A row whose record the branch refused, or found there already.
    bool unrecorded = false;
    bool appliedElsewhere = false;  // ... because another writer had applied the row
    QString refusal;                // the branch's reason for refusing a record
    // The row at which the branch server ended the group's transaction, with its own error.
    QString endedAt;
};

// A group's commit: Lost, it kept none of its changes and its rows run again one at a time;
// Fault, the connection or the storage failed it (not the rows' fault), and the tick ends.
enum class Commit { Done, Lost, Fault };

// The rows of one queue read, in branch groups: the rows of a group share one branch
// transaction, and their outcomes go to head office together after its commit.
class GroupLoop {
  public:
    GroupLoop(db::DbQuery& rows, db::DbConnection& branch, int total, const GroupLimits& limits)
        : m_rows(rows),
          m_branch(branch),
          m_total(total),
          m_limit(qMax(1, limits.rows)),
          m_millis(limits.millis) {}
    void run();
    // After the last group: the record still holds what the tick committed.
    void checkRecordStands();

  private:
    bool handleNext(int i);
    bool beginGroup();
    Commit commit(QString* why, QString* cause = nullptr);
    void drop();
    bool flush();
    bool undo(const Pending& failed);
    bool handleAlone(int i, bool again = false);
    bool handleEachAlone(const std::vector<Pending>& rows);
    RowEnd handleRow(int i, Pending* deferred);
    void markGroupEnded(const QString& rowMessage);
    const db::DbQuery& rowAt(int i);
    bool recordRow(const QString& rowMessage, const db::FaultWatch& watch);

    db::DbQuery& m_rows;
    db::DbConnection& m_branch;
    const int m_total;
    const int m_limit;             // rows of a group at the most
    const int m_millis;            // milliseconds of a group at the most
    std::vector<Pending> m_group;  // the open group's rows, their outcomes waiting for its commit
    GroupMarks m_marks;
    QElapsedTimer m_since;  // since the open group began
    // The highest row recorded at the branch as this tick's last group committed it, or as the
    // tick began (-1: not known). Between two of the server's groups nothing of the server's
    // removes a record, so a lower highest at the next group is a backup restored into the
    // branch file part way through the tick.
    qint64 m_recordHighest = sc_RecordHighestAtStart();
};

void GroupLoop::run() {
    for (int i = 0; i < m_total; ++i)
        if (!handleNext(i)) break;
    flush();
}

// Handles row i of the queue read, in the open group where it can join one. False: the loop
// ends (the tick must end, or the server is stopping).
bool GroupLoop::handleNext(int i) {
    const bool grouped =
        m_branch.groupable() &&
        !writesItsOwnOutcome(rowAt(i).fieldByName(QStringLiteral("TxTp")).asString());
    if (!grouped && !flush()) return false;
    if (grouped && !m_branch.inGroup()) {
        if (!beginGroup()) return false;
        m_since.start();
    }
    Pending p;
    const RowEnd end = handleRow(i, grouped ? &p : nullptr);
    if (end == RowEnd::Deferred) m_group.push_back(std::move(p));
    if (end == RowEnd::Stop) {
        // No row of the group has its outcome at head office yet: the group goes back
        // whole, and its rows wait for a later tick with the row in hand.
        drop();
        return false;
    }
    if (end == RowEnd::Undone && !undo(p)) return false;
    // A group whose transaction the branch server ended by itself is handled again one
    // row at a time, as a group whose commit failed.
    if ((int(m_group.size()) >= m_limit || m_since.elapsed() >= m_millis || m_branch.groupLost()) &&
        !flush())
        return false;
    if (!sc_EndOfTickRequested()) return true;
    if (!flush()) return false;
    const int n = i + 1;
    if (n < m_total)
        sg_WriteLog(QStringLiteral("Server Stopping : ") + QString::number(m_total - n) +
                    QStringLiteral(" Records left for the next run"));
    return false;
}

// Opens a group at the branch. False: the tick must end, and the row in hand waits: no row
// runs outside a transaction.
bool GroupLoop::beginGroup() {
    try {
        m_branch.beginGroup();
    } catch (const db::EDatabaseError& e) {
        const QString m = QStringLiteral("The branch transaction could not be begun : ") +
                          e.message() + QStringLiteral("\r\nThe rows wait for the next tick");
        sg_WriteLog(m);
        sg_CollectError(m);
        return false;
    }
    m_marks = {};
    if (m_recordHighest >= 0) {
        const qint64 now = highestRecord(m_branch);
        if (now >= 0 && now < m_recordHighest) {
            rollBackGroup(m_branch);
            sc_RecordWentBack(m_recordHighest, now);
        }
    }
    return true;
}

void GroupLoop::checkRecordStands() {
    if (m_recordHighest < 0) return;
    const qint64 now = highestRecord(m_branch);
    if (now >= 0 && now < m_recordHighest) sc_RecordWentBack(m_recordHighest, now);
}

// Commits the group at the branch. Of a group that lost its changes: `why` it did, and `cause`,
// what a row of it that ran alone fails with.
Commit GroupLoop::commit(QString* why, QString* cause) {
    QString rowCause;
    if (!m_marks.endedAt.isEmpty()) {
        *why = QStringLiteral("the branch server ended the transaction at ") + m_marks.endedAt;
        rowCause = m_marks.endedAt;
    } else if (m_marks.unrecorded) {
        *why = m_marks.appliedElsewhere ? QStringLiteral("a row was applied by another writer")
                                        : QStringLiteral("a row's record was refused");
        rowCause = m_marks.refusal;
    } else {
        const db::FaultWatch watch;
        try {
            const qint64 highest = highestRecord(m_branch);
            m_branch.commitGroup();
            AppliedRows::ar_GroupEnded(true);
            m_recordHighest = highest;
            sc_RecordCommitted(highest);
            return Commit::Done;
        } catch (const db::EDatabaseError& e) {
            if (e.isConnectionFault() || watch.seen()) {
                // Not the rows' fault: nothing of the group stays, and its rows wait.
                rollBackGroup(m_branch);
                m_marks = {};
                connectionFault(QStringLiteral("committing the branch group at"), watch);
                return Commit::Fault;
            }
            rowCause = e.message();
            *why = QStringLiteral("the branch commit failed : ") + rowCause;
        }
    }
    rollBackGroup(m_branch);
    m_marks = {};
    if (cause) *cause = rowCause;
    return Commit::Lost;
}

// The group goes back at the branch, and its outcomes with it.
void GroupLoop::drop() {
    m_group.clear();
    rollBackGroup(m_branch);
}

// Commits the group, then writes its outcomes: no "9" reaches head office before the change
// it reports is durable. A group that lost its changes has its rows handled again one at a
// time. False: the tick must end.
bool GroupLoop::flush() {
    if (!m_branch.inGroup()) return true;
    std::vector<Pending> done;
    done.swap(m_group);
    QString why;
    switch (commit(&why)) {
        case Commit::Done:
            return writeGroup(done);
        case Commit::Fault:
            return false;
        case Commit::Lost:
            break;
    }
    logHandledAgain(done.size(), why);
    return handleEachAlone(done);
}

// The group goes back with the half of the row that failed; the group's other rows are handled
// again one at a time, then the row's failure is written. False: the tick must end.
bool GroupLoop::undo(const Pending& failed) {
    std::vector<Pending> again;
    again.swap(m_group);
    drop();
    if (!again.empty())
        logHandledAgain(again.size(), QStringLiteral("[") + failed.txTp +
                                          QStringLiteral("] RecID ") +
                                          QString::number(failed.recId) +
                                          QStringLiteral(" failed after another of its "
                                                         "handlers ran"));
    return handleEachAlone(again) && writePending(failed);
}

// A row on its own, in a group of its own, so that its change and its record commit together;
// a row never runs outside a transaction. When that group too keeps nothing, the row fails,
// leaving nothing at the branch, unless another writer applied it (`again`: it was handled a
// second time for that). False: the tick must end.
bool GroupLoop::handleAlone(int i, bool again) {
    const qint64 recId = rowAt(i).fieldByName(QStringLiteral("RecID")).asInteger();
    if (!beginGroup()) return false;
    // Its record is read again, inside its own transaction: another writer may have applied the
    // row since the queue read. A row whose record is there never runs again.
    if (!AppliedRows::ar_Refresh(m_branch, recId)) {
        drop();
        return false;
    }
    Pending p;
    const RowEnd end = handleRow(i, &p);
    if (end == RowEnd::Stop) {
        drop();
        return false;
    }
    if (end == RowEnd::Undone) {
        drop();
        return writePending(p);
    }
    const bool elsewhere = m_marks.appliedElsewhere;
    QString why, cause;
    switch (commit(&why, &cause)) {
        case Commit::Done:
            return writePending(p);
        case Commit::Fault:
            return false;
        case Commit::Lost:
            break;
    }
    // Handled again, it finds the other writer's record and gets its outcome.
    if (elsewhere && !again) {
        logHandledAgain(1, why);
        return handleAlone(i, true);
    }
    if (p.status == QLatin1String("9")) {
        p.status = QStringLiteral("2");
        p.message = cause;
    }
    sg_WriteLog(QStringLiteral("[") + p.txTp +
                QStringLiteral("] - nothing of the row is kept at the branch (") + why +
                QStringLiteral(") : ") + p.message);
    return writePending(p);
}

bool GroupLoop::handleEachAlone(const std::vector<Pending>& rows) {
    for (const Pending& p : rows)
        if (!handleAlone(p.row)) return false;
    return true;
}

// Handles row i of the queue read, the row in hand. With `deferred`, the outcome is kept there
// for the group's write-back instead of written now. Stop: the tick must end (a connection
// failed).
RowEnd GroupLoop::handleRow(int i, Pending* deferred) {
    const ServerDateScope serverDate;  // one server-clock read for the row
    readTriggerRow(rowAt(i), triggerRow());
    logRowStart(i + 1, m_total);

    TriggerOutcome& result = triggerOutcome();
    result.sTrigStatus.clear();
    result.sErrorMsg.clear();
    result.connectionFault = false;
    result.connectionFaultText.clear();
    QString rowMessage;
    if (sg_Trim(sTrigTxTp).isEmpty())
        return settle(i, deferred, QStringLiteral("1"), QStringLiteral("ERROR - TxTp is Blank"));
    // Applied before, its outcome lost on the way to head office: only the outcome goes again.
    QString applied, appliedMessage;
    const AppliedRows::Seen seen = AppliedRows::ar_Seen(&applied, &appliedMessage);
    if (seen == AppliedRows::Seen::Applied) {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - already applied at the branch : ") + appliedMessage);
        return settle(i, deferred, applied, appliedMessage);
    }
    const bool ownOutcome = writesItsOwnOutcome(sTrigTxTp);
    const qint64 writesBefore = m_branch.writesCommitted();
    // Sees the faults of the handlers, those they caught themselves included, and of the record.
    const db::FaultWatch watch;
    int ranHandlers = 0;
    for (const auto& e : dispatchTable())
        if (sc_Matches(e, sTrigTxTp)) ranHandlers += applyEntry(e, rowMessage);
    result.connectionFault = watch.seen();
    result.connectionFaultText = watch.fault();
    if (result.connectionFault) {
        connectionFault(QStringLiteral("while processing"), watch);
        return RowEnd::Stop;
    }
    if (sTrigStatus.isEmpty()) {
        sTrigStatus = QStringLiteral("9");
        rowMessage = QStringLiteral("Transaction Successful");
    }
    sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - ") + rowMessage);
    // A row whose code runs a list of handlers (an account, then its contacts) keeps nothing
    // when it failed ("2") and more than one of them ran, whichever failed: its change goes back
    // with its group and leaves no record. Any other row keeps what its handlers did: an upload
    // and its posting are no such list, so a sale whose posting is refused ("5") keeps its
    // uploaded copy.
    if (deferred && ranHandlers > 1 && sTrigStatus == QLatin1String("2") && m_branch.inGroup()) {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - the row failed after another of its handlers ran : "
                                   "nothing of it is kept at the branch"));
        settle(i, deferred, sTrigStatus, rowMessage);
        return RowEnd::Undone;
    }
    if (m_branch.groupLost()) {
        markGroupEnded(rowMessage);
        return settle(i, deferred, sTrigStatus, rowMessage);
    }
    // A row whose change went back entirely leaves no record: set back to "0" at head office, it
    // gets a fresh try. A done row is recorded even when it changed nothing.
    const bool changed = m_branch.writesCommitted() != writesBefore;
    if (!ownOutcome && (changed || sTrigStatus == QLatin1String("9")) &&
        !recordRow(rowMessage, watch))
        return RowEnd::Stop;
    return settle(i, deferred, sTrigStatus, rowMessage);
}

// The branch server ended the group's transaction at the row in hand (SQL Server under
// XACT_ABORT): nothing of the group stays, and its rows run again one at a time.
void GroupLoop::markGroupEnded(const QString& rowMessage) {
    m_marks.endedAt = QStringLiteral("[") + sTrigTxTp + QStringLiteral("] RecID ") +
                      QString::number(sTrigRecID) + QStringLiteral(" : ") +
                      (sErrorMsg.isEmpty() ? rowMessage : sErrorMsg);
    sg_WriteLog(QStringLiteral("The branch server ended the group's transaction at ") +
                m_marks.endedAt);
}

// The record joins the row's change: in a group, its transaction; alone, the row's own (a group
// of one where the engine groups). False: the connection failed, and the tick must end.
bool GroupLoop::recordRow(const QString& rowMessage, const db::FaultWatch& watch) {
    QString refusal;
    switch (AppliedRows::ar_Record(m_branch, sTrigStatus, rowMessage, &refusal)) {
        case AppliedRows::Recorded::Yes:
            break;
        case AppliedRows::Recorded::ConnectionLost:
            triggerOutcome().connectionFault = true;
            triggerOutcome().connectionFaultText = watch.fault();
            connectionFault(QStringLiteral("recording"), watch);
            return false;
        case AppliedRows::Recorded::Refused:
            // Unrecorded, the change must not stay: the group goes back and its rows are
            // handled again on their own; a row on its own fails with the refusal.
            if (m_branch.inGroup()) {
                m_marks.unrecorded = true;
                m_marks.refusal = refusal;
            }
            break;
        case AppliedRows::Recorded::AlreadyThere:
            // Another writer applied the row: its change goes back with the group, and
            // handled again on its own the row finds the record and gets its outcome.
            if (m_branch.inGroup()) {
                m_marks.unrecorded = true;
                m_marks.appliedElsewhere = true;
            }
            break;
    }
    return true;
}

// Row i of the queue read, the cursor put there first: handling a failed group's rows again
// moves the cursor, so every read of a row goes through here.
const db::DbQuery& GroupLoop::rowAt(int i) {
    m_rows.moveTo(i);
    return m_rows;
}

// Rolls back the branch group on the way out unless it was committed: an error that ends the
// dispatch must not leave the group open for later work on the connection.
class GroupGuard {
  public:
    explicit GroupGuard(db::DbConnection& c) : m_c(c) {}
    ~GroupGuard() {
        if (m_c.inGroup()) rollBackGroup(m_c);
    }
    GroupGuard(const GroupGuard&) = delete;
    GroupGuard& operator=(const GroupGuard&) = delete;

  private:
    db::DbConnection& m_c;
};

}  // namespace

namespace {
GroupLimits g_limits;
}  // namespace

void sc_SetGroupLimits(const GroupLimits& limits) { g_limits = limits; }
GroupLimits sc_GroupLimits() { return g_limits; }

void sc_ProcessTriggers() {
    const ParameterTickScope parameters;
    db::DbQuery& rows = vData->rQryTrig;
    db::DbConnection& branch = vData->Vorelan;
    const GroupGuard unfinishedGroup(branch);
    const int total = rows.recordCount();
    if (!AppliedRows::ar_BeginQueue(rows, branch)) return;
    GroupLoop loop(rows, branch, total, g_limits);
    loop.run();
    loop.checkRecordStands();
    // Head office holds the last rows' outcomes: the retention may remove their records.
    AppliedRows::ar_MarkWritten(branch);
    AppliedRows::ar_EndQueue();
}

}  // namespace SysControl
