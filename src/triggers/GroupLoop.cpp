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

// Rolls the branch group back; a failure to do so changes nothing of what follows.
void rollBackGroup(db::DbConnection& c) {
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
    // The row at which the branch server ended the group's transaction, with its own error.
    QString endedAt;
};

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

  private:
    bool handleNext(int i);
    bool beginGroup();
    bool commit(std::size_t size);
    void drop();
    bool flush();
    bool undo(const Pending& failed);
    bool handleAlone(int i, bool plain);
    bool handleEachAlone(const std::vector<Pending>& rows, bool plain);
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
};

void GroupLoop::run() {
    for (int i = 0; i < m_total; ++i)
        if (!handleNext(i)) break;
    flush();
}

// Handles row i of the queue read, in the open group where it can join one. False: the loop
// ends (the tick must end, or the server is stopping).
bool GroupLoop::handleNext(int i) {
    bool grouped = m_branch.groupable() &&
                   !writesItsOwnOutcome(rowAt(i).fieldByName(QStringLiteral("TxTp")).asString());
    if (!grouped && !flush()) return false;
    if (grouped && !m_branch.inGroup()) {
        grouped = beginGroup();
        if (grouped) m_since.start();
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

// Opens a group at the branch; false: the row runs on its own, and its own batches report the
// fault.
bool GroupLoop::beginGroup() {
    try {
        m_branch.beginGroup();
    } catch (const db::EDatabaseError&) {
        return false;
    }
    m_marks = {};
    return true;
}

// Commits the group at the branch; false: it lost its changes (its commit failed, or a row
// of it could not be recorded).
bool GroupLoop::commit(std::size_t size) {
    QString why;
    if (!m_marks.endedAt.isEmpty()) {
        why = QStringLiteral("the branch server ended the transaction at ") + m_marks.endedAt;
    } else if (m_marks.unrecorded) {
        why = m_marks.appliedElsewhere ? QStringLiteral("a row was applied by another writer")
                                       : QStringLiteral("a row's record was refused");
    } else {
        try {
            m_branch.commitGroup();
            return true;
        } catch (const db::EDatabaseError& e) {
            why = e.message();
        }
    }
    rollBackGroup(m_branch);
    m_marks = {};
    sg_WriteLog(QStringLiteral("Branch commit of ") + QString::number(size) +
                QStringLiteral(" rows failed, handling them one at a time : ") + why);
    return false;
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
    if (commit(done.size())) return writeGroup(done);
    return handleEachAlone(done, done.size() == 1);
}

// The group goes back with the half of the row that failed; the group's other rows are handled
// again one at a time, then the row's failure is written. False: the tick must end.
bool GroupLoop::undo(const Pending& failed) {
    std::vector<Pending> again;
    again.swap(m_group);
    drop();
    return handleEachAlone(again, false) && writePending(failed);
}

// A row on its own: in a group of its own where the engine groups, so that its change and
// its record commit together; without one (`plain`) when that group failed too. False: the
// tick must end.
bool GroupLoop::handleAlone(int i, bool plain) {
    const qint64 recId = rowAt(i).fieldByName(QStringLiteral("RecID")).asInteger();
    const bool grouped = !plain && m_branch.groupable() && beginGroup();
    // Its record is read again, inside its own transaction where it has one: another writer
    // may have applied the row since the queue read. A row whose record is there never runs
    // again, on its own or not.
    if (!AppliedRows::ar_Refresh(m_branch, recId)) {
        if (grouped) drop();
        return false;
    }
    if (!grouped) return handleRow(i, nullptr) != RowEnd::Stop;
    Pending p;
    const RowEnd end = handleRow(i, &p);
    if (end == RowEnd::Stop) {
        drop();
        return false;
    }
    if (end == RowEnd::Undone)
        drop();
    else if (!commit(1))
        return handleAlone(i, true);
    return writePending(p);
}

bool GroupLoop::handleEachAlone(const std::vector<Pending>& rows, bool plain) {
    for (const Pending& p : rows)
        if (!handleAlone(p.row, plain)) return false;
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
    if (AppliedRows::ar_Found(&applied, &appliedMessage)) {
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
    // A row is all or nothing: failed after another of its handlers ran, it keeps nothing. Its
    // change goes back with its group and leaves no record.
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
                m_marks.endedAt +
                QStringLiteral("\r\nThe group's rows are handled again one at a time"));
}

// The record joins the row's change: in a group, its transaction; alone, the row's own (a group
// of one where the engine groups). False: the connection failed, and the tick must end.
bool GroupLoop::recordRow(const QString& rowMessage, const db::FaultWatch& watch) {
    switch (AppliedRows::ar_Record(m_branch, sTrigStatus, rowMessage)) {
        case AppliedRows::Recorded::Yes:
            break;
        case AppliedRows::Recorded::ConnectionLost:
            triggerOutcome().connectionFault = true;
            triggerOutcome().connectionFaultText = watch.fault();
            connectionFault(QStringLiteral("recording"), watch);
            return false;
        case AppliedRows::Recorded::Refused:
            // Unrecorded, the change must not stay: the group goes back and its rows are
            // handled again on their own. A row on its own keeps what it committed.
            if (m_branch.inGroup()) m_marks.unrecorded = true;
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
    GroupLoop(rows, branch, total, g_limits).run();
    // Head office holds these rows' outcomes: the retention may remove their records.
    AppliedRows::ar_MarkWritten(branch);
    AppliedRows::ar_EndQueue();
}

}  // namespace SysControl
