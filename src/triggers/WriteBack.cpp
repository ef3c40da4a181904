#include <algorithm>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "platform/db/DbError.h"
#include "platform/db/DbFaults.h"
#include "platform/host/Clock.h"
#include "triggers/AppliedRows.h"
#include "triggers/DispatchShared.h"
#include "triggers/MainLoop.h"

using namespace SysVoz;

// The rows' outcomes written back to head office, and the rows whose outcome head office refuses
// parked for a pause.
namespace SysControl {

QueueState g_queue;

void connectionFault(const QString& what, const db::FaultWatch& watch) {
    const QString& fault = watch.fault();
    const QString m = db::faultName(watch.kind()) + u' ' + what + QStringLiteral(" [") + sTrigTxTp +
                      QStringLiteral("] RecID ") + QString::number(sTrigRecID) +
                      QStringLiteral(" : the row waits for the next tick\r\n") + fault;
    sg_WriteLog(m);
    sg_CollectError(m);
}

namespace {

constexpr int kLongestPauseMinutes = 10;

// The head-office counter of the row's tries; where head office refuses that too, the pause in
// memory still holds.
void countRetry(qint64 recId) {
    try {
        vData->RemoteDB.execute(QStringLiteral("UPDATE SvrTrig SET RetryCnt = RetryCnt + 1 "
                                               "WHERE RecID = ") +
                                q(QString::number(recId)));
    } catch (const db::EDatabaseError&) {
    }
}

void park(qint64 recId, const QString& txTp) {
    Parked& p = g_queue.parked[recId];
    ++p.refusals;
    const int minutes = std::min(kLongestPauseMinutes, 1 << std::min(p.refusals - 1, 4));
    p.until = host::now().addSecs(minutes * 60);
    ++g_queue.parkedNow;
    if (p.refusals == 1) {
        sg_WriteLog(QStringLiteral("RecID ") + QString::number(recId) + QStringLiteral(" [") +
                    txTp +
                    QStringLiteral("] : its outcome could not be written back; the row stays "
                                   "waiting and is read again after a pause of 1, 2, 4 ... up to "
                                   "10 minutes"));
        sg_CollectError(QStringLiteral(
            "Outcomes refused at head office : their rows stay waiting and are read again after "
            "a growing pause"));
    }
    countRetry(recId);
}

}  // namespace

QStringList parkedCondition() {
    const QDateTime now = host::now();
    for (auto it = g_queue.parked.begin(); it != g_queue.parked.end();)
        it = it.value().until.addSecs(3600) < now ? g_queue.parked.erase(it) : std::next(it);
    QStringList lines;
    qint64 from = 0, to = -1;
    auto close = [&] {
        if (to < from) return;
        lines << (from == to
                      ? QStringLiteral("    AND [RecID] <> ") + q(QString::number(from))
                      : QStringLiteral("    AND [RecID] NOT BETWEEN ") + q(QString::number(from)) +
                            QStringLiteral(" AND ") + q(QString::number(to)));
    };
    for (auto it = g_queue.parked.cbegin(); it != g_queue.parked.cend(); ++it) {
        if (it.value().until <= now) continue;
        if (to >= from && it.key() == to + 1) {
            to = it.key();
            continue;
        }
        close();
        from = to = it.key();
    }
    close();
    return lines;
}

// Writes the row's outcome; false when the tick must end (the connection failed).
bool writeBack(const QString& status, const QString& message) {
    const db::FaultWatch watch;
    if (sc_WriteTriggerStatus(status, message, sTrigRecID)) {
        AppliedRows::ar_OutcomeWritten(sTrigRecID);
        return true;
    }
    if (!watch.seen()) {
        const QString fallback = QStringLiteral("ERROR - Outcome could not be written : ") +
                                 QString(g_queue.writeBackError).remove(QChar(0));
        if (sc_WriteTriggerStatus(QStringLiteral("2"), fallback, sTrigRecID)) {
            AppliedRows::ar_OutcomeWritten(sTrigRecID);
            return true;
        }
        // Refused again, for the data: the row waits out a pause, and the queue moves.
        if (!watch.seen()) {
            park(sTrigRecID, sTrigTxTp);
            return true;
        }
    }
    connectionFault(QStringLiteral("writing the outcome of"), watch);
    return false;
}

bool writePending(const Pending& p) {
    sTrigRecID = p.recId;
    sTrigTxTp = p.txTp;
    return writeBack(p.status, p.message);
}

// The outcomes of a committed group, in one head-office transaction. When head office refuses
// it, the outcomes go one at a time, so one refused outcome holds back no other.
bool writeGroup(const std::vector<Pending>& done) {
    if (done.empty()) return true;
    db::Batch statements;
    for (const Pending& p : done) statements.add(p.statement);
    const db::FaultWatch watch;
    try {
        vData->RemoteDB.execute(statements);
        g_queue.written += int(done.size());
        for (const Pending& p : done) AppliedRows::ar_OutcomeWritten(p.recId);
        return true;
    } catch (const db::EDatabaseError& e) {
        sg_WriteLog(QStringLiteral("SQL Error Writing to REMOTE SVRTRIG TABLE") + e.message());
    }
    if (watch.seen()) {
        sTrigRecID = done.front().recId;
        sTrigTxTp = done.front().txTp;
        connectionFault(QStringLiteral("writing the outcome of"), watch);
        return false;
    }
    for (const Pending& p : done)
        if (!writePending(p)) return false;
    return true;
}

void sc_ForgetParkedRows() {
    g_queue.parked.clear();
    g_queue.parkedNow = 0;
}

bool sc_TakeBacklog() {
    const bool b = g_queue.backlog;
    g_queue.backlog = false;
    return b;
}

bool sc_BacklogWaiting() { return g_queue.backlog; }

db::Shaped writeStatusStatement(const QString& Status, const QString& Message, qint64 RecID) {
    db::Shaped s(QStringLiteral("UPDATE SvrTrig SET  Status = "));
    s.text(Status).sql(QStringLiteral(", ReturnMsg = ")).text(SqlValues::cut(Message, 200));
    s.sql(QStringLiteral(", ProcessDate = ")).text(sg_GetDate(0));
    s.sql(QStringLiteral(", ProcessTime = ")).text(sg_GetTime());
    s.sql(QStringLiteral(", ProcessUser = ")).text(QStringLiteral("SYSTEM"));
    s.sql(QStringLiteral(", ProcessMacID = ")).text(sMacAddress);
    s.sql(QStringLiteral(" WHERE RecID = ")).text(QString::number(RecID));
    return s;
}

bool sc_WriteTriggerStatus(const QString& Status, const QString& Message, qint64 RecID) {
    const db::Batch sql(writeStatusStatement(Status, Message, RecID));
    db::DbConnection& c = vData->RemoteDB;
    g_queue.writeBackError.clear();
    try {
        db::DbTransaction tx(c);  // rolled back on the way out unless committed
        vData->rUpdTrig.close();
        c.execute(sql);
        tx.commit();
        ++g_queue.written;
        return true;
    } catch (const db::EDatabaseError& e) {
        g_queue.writeBackError = e.message();
        sg_WriteLog(QStringLiteral("SQL Error Writing to REMOTE SVRTRIG TABLE") + e.message());
        return false;
    }
}

}  // namespace SysControl
