#include "triggers/AppliedRows.h"

#include <QHash>
#include <QList>
#include <utility>

#include "data/SqlValues.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/host/Clock.h"

using namespace SysVoz;
using SvrTrigApplied::Applied;

namespace AppliedRows {
namespace {

QHash<qint64, Applied> g_found;  // the records of the queue read in hand, by RecID
// One read of the branch server's clock serves the rows of a group: the date read in the
// group (its number) is the date of its later rows.
const db::DbConnection* g_branch = nullptr;
QString g_groupDate;
quint64 g_dateGroup = 0;
QList<qint64> g_written;  // rows whose outcomes head office took, their records unmarked
// Their marks sent in the open group's transaction: kept once it commits, unmarked again when it
// goes back.
QList<qint64> g_riding;
// Records may be unmarked that head office holds the outcomes of: at start-up (a kill between
// the write-back and the mark), after a failed mark, after the layout upgrade. The look goes
// a piece a tick, from after this RecID.
bool g_unmarkedDue = true;
qint64 g_unmarkedAfter = 0;

void report(const QString& m) {
    sg_WriteLog(m);
    sg_CollectError(m);
}

// Rows waiting again whose recorded failure head office took, the record left unmarked (a kill
// before the mark, a mark that failed): an operator's retry all the same. Their records are
// marked first, so that the rows run afresh and their new outcomes replace the records. False:
// the marks could not be written, and no row may be handled (logged and collected).
bool markTaken(db::DbConnection& branch, const QList<Applied>& waiting) {
    QList<qint64> taken;
    for (const Applied& row : waiting) {
        const auto it = g_found.constFind(row.recId);
        if (it != g_found.constEnd() && it->writtenBack != QLatin1String("Y") &&
            it->status != QLatin1String("9") && SvrTrigApplied::sta_SameRow(*it, row) &&
            SvrTrigApplied::sta_OutcomeHeld(*it, row))
            taken << row.recId;
    }
    if (taken.isEmpty()) return true;
    try {
        branch.execute(db::Batch(SvrTrigApplied::sta_MarkShaped(taken)));
    } catch (const db::EDatabaseError& e) {
        report(QStringLiteral("The records of ") + QString::number(taken.size()) +
               QStringLiteral(" failed trigger rows set waiting again could not be marked : ") +
               e.message() + QStringLiteral("\r\nThe rows wait for the next tick"));
        return false;
    }
    for (const qint64 id : taken) g_found[id].writtenBack = QStringLiteral("Y");
    return true;
}

}  // namespace

bool ar_BeginQueue(db::DbQuery& rows, db::DbConnection& branch) {
    g_found.clear();
    g_branch = &branch;
    g_groupDate.clear();  // no group spans two queue reads
    g_dateGroup = 0;
    const int total = rows.recordCount();
    if (total == 0) return true;
    QList<Applied> waiting;  // the rows as head office has them
    QList<qint64> ids;
    for (int i = 0; i < total; ++i) {
        rows.moveTo(i);
        waiting << SvrTrigApplied::sta_QueueRow(rows);
        ids << waiting.last().recId;
    }
    rows.moveTo(0);
    try {
        if (SvrTrigApplied::sta_EnsureTable(branch)) ar_ForgetUpkeep();
    } catch (const db::EDatabaseError& e) {
        report(QStringLiteral("The record of applied trigger rows cannot be created : ") +
               e.message() + QStringLiteral("\r\nThe rows wait for the next tick"));
        return false;
    }
    try {
        g_found = SvrTrigApplied::sta_Find(branch, ids);
    } catch (const db::EDatabaseError& e) {
        report(QStringLiteral("The record of applied trigger rows cannot be read : ") +
               e.message() + QStringLiteral("\r\nThe rows wait for the next tick"));
        return false;
    }
    return markTaken(branch, waiting);
}

bool ar_Refresh(db::DbConnection& branch, qint64 recId) {
    try {
        Applied a;
        if (SvrTrigApplied::sta_FindOne(branch, recId, &a))
            g_found.insert(recId, a);
        else
            g_found.remove(recId);
        return true;
    } catch (const db::EDatabaseError& e) {
        report(QStringLiteral("The record of applied trigger rows cannot be read : ") +
               e.message() + QStringLiteral("\r\nThe rows wait for the next tick"));
        return false;
    }
}

Seen ar_Seen(QString* status, QString* message) {
    if (g_branch && g_branch->inGroup() && g_branch->groupNumber() == g_dateGroup &&
        !g_groupDate.isEmpty())
        ServerDateScope::offer(g_groupDate);
    const auto it = g_found.constFind(sTrigRecID);
    if (it == g_found.constEnd() ||
        !SvrTrigApplied::sta_SameRow(*it, SvrTrigApplied::sta_Row({}, {})))
        return Seen::New;
    if (it->status != QLatin1String("9") && it->writtenBack == QLatin1String("Y")) {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - failed before and set waiting again : it runs afresh"));
        return Seen::Retry;
    }
    *status = it->status;
    *message = it->message;
    return Seen::Applied;
}

Recorded ar_Record(db::DbConnection& branch, const QString& status, const QString& message,
                   QString* refusal) {
    // A record of the RecID that names another head-office row is replaced.
    const bool replace = g_found.contains(sTrigRecID);
    const db::FaultWatch watch;
    const QString today = sg_GetDate(0);
    if (branch.inGroup()) {
        g_groupDate = today;
        g_dateGroup = branch.groupNumber();
    }
    // The row's one branch date serves its record too.
    const db::Batch insert =
        SvrTrigApplied::sta_InsertBatch(SvrTrigApplied::sta_Row(status, message), replace, today);
    // The marks of the outcomes head office took since the last ride in the group's first
    // record: no commit and no call of their own.
    db::Batch record;
    QList<qint64> riding;
    if (branch.inGroup() && !g_written.isEmpty()) {
        riding = std::exchange(g_written, {});
        record.add(SvrTrigApplied::sta_MarkShaped(riding));
    }
    record.add(insert);
    try {
        branch.execute(record);
        g_riding << riding;
        return Recorded::Yes;
    } catch (const db::EDatabaseError& e) {
        g_written = riding + g_written;
        if (e.isConnectionFault() || watch.seen()) return Recorded::ConnectionLost;
        if (e.isKeyExists()) {
            sg_WriteLog(QStringLiteral("The record of applied trigger row RecID ") +
                        QString::number(sTrigRecID) + QStringLiteral(" [") + sTrigTxTp +
                        QStringLiteral("] is there already : another writer applied the row"));
            return Recorded::AlreadyThere;
        }
        const QString m = QStringLiteral("The record of applied trigger row RecID ") +
                          QString::number(sTrigRecID) + QStringLiteral(" [") + sTrigTxTp +
                          QStringLiteral("] could not be written : ") + e.message();
        report(m);
        if (refusal) *refusal = m;
        return Recorded::Refused;
    }
}

void ar_OutcomeWritten(qint64 recId) { g_written << recId; }

void ar_GroupEnded(bool committed) {
    if (!committed) g_written = g_riding + g_written;
    g_riding.clear();
}

void ar_MarkWritten(db::DbConnection& branch) {
    const QList<qint64> ids = std::exchange(g_written, {});
    db::Shaped mark = SvrTrigApplied::sta_MarkShaped(ids);
    if (mark.isEmpty() || !branch.connected()) return;
    try {
        branch.execute(db::Batch(std::move(mark)));
    } catch (const db::EDatabaseError& e) {
        sg_WriteLog(QStringLiteral("The records of ") + QString::number(ids.size()) +
                    QStringLiteral(" applied trigger rows could not be marked : ") + e.message() +
                    QStringLiteral("\r\nThey are marked from head office's state later"));
        ar_ForgetUpkeep();
    }
}

void ar_EndQueue() {
    g_found.clear();
    g_written.clear();
    g_riding.clear();
    g_branch = nullptr;
}

namespace {

// One piece of the records not marked: those whose outcome head office holds, or whose row it
// no longer holds, are marked. A row still waiting there keeps its record unmarked.
void markFromHeadOffice(db::DbConnection& branch, db::DbConnection& headOffice) {
    const QList<Applied> unmarked = SvrTrigApplied::sta_Unmarked(branch, g_unmarkedAfter);
    QList<qint64> ids;
    for (const Applied& a : unmarked) ids << a.recId;
    const QHash<qint64, Applied> held = SvrTrigApplied::sta_QueueRows(headOffice, ids);
    QList<qint64> marked;
    for (const Applied& a : unmarked) {
        const auto it = held.constFind(a.recId);
        if (it == held.constEnd() || !SvrTrigApplied::sta_SameRow(a, *it) ||
            SvrTrigApplied::sta_OutcomeHeld(a, *it))
            marked << a.recId;
    }
    if (!marked.isEmpty()) branch.execute(db::Batch(SvrTrigApplied::sta_MarkShaped(marked)));
    if (unmarked.size() < SvrTrigApplied::kPiece) {
        g_unmarkedDue = false;
        g_unmarkedAfter = 0;
    } else {
        g_unmarkedAfter = unmarked.last().recId;
    }
}

}  // namespace

void ar_Upkeep(db::DbConnection& branch, db::DbConnection& headOffice) {
    // The day as this computer has it: the retention is counted in days, and an idle tick
    // costs the branch no read of its clock.
    const QString today = SqlValues::date(host::now().date());
    const bool purge = SvrTrigApplied::sta_PurgeDue(today);
    if (!purge && !g_unmarkedDue) return;
    try {
        // The table may be new to an idle branch.
        if (SvrTrigApplied::sta_EnsureTable(branch)) ar_ForgetUpkeep();
        if (purge) SvrTrigApplied::sta_PurgePiece(branch, today);
    } catch (const db::EDatabaseError& e) {
        sg_WriteLog(QStringLiteral("The records of applied trigger rows past their retention "
                                   "could not be removed : ") +
                    e.message());
        return;
    }
    if (!g_unmarkedDue) return;
    try {
        markFromHeadOffice(branch, headOffice);
    } catch (const db::EDatabaseError& e) {
        sg_WriteLog(QStringLiteral("The records of applied trigger rows could not be marked from "
                                   "head office's state : ") +
                    e.message());
    }
}

void ar_ForgetUpkeep() {
    g_unmarkedDue = true;
    g_unmarkedAfter = 0;
}

}  // namespace AppliedRows
