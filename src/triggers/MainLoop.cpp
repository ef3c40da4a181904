#include "triggers/MainLoop.h"

#include <QDateTime>
#include <memory>
#include <utility>

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "platform/host/Clock.h"
#include "triggers/AppliedRows.h"
#include "triggers/SysControl.h"

using namespace SysVoz;

namespace SysControl {
namespace {
using SqlValues::quote;
const QString kStampFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
QString g_badInterval;  // the self-trigger interval last found not a number, logged once
bool g_kept = false;    // the last tick left both connections open for this one
bool g_endOfTick = false;

std::unique_ptr<db::DbConnection> g_lock;  // holds the branch lock while the server runs
// The lock was lost and is not yet taken again: every tick asks for it, also when the branch
// cannot be reached and the connect throws.
bool g_lockLost = false;
// The branch file was found with a second name while the server ran, or no longer to be
// written: it must stop; `g_needsOperator`, for a file found damaged.
bool g_mustStop = false;
bool g_needsOperator = false;

// The branch's record of applied rows as this server left it at the end of its last tick: only
// this server writes it, so fewer rows or a lower highest row at the next tick is a backup
// restored into the branch file meanwhile.
struct RecordState {
    bool known = false;
    qint64 rows = 0, highest = 0;
};
RecordState g_record;
RecordState g_recordAtStart;    // as the tick found it, once it was found as the last tick left it
qint64 g_recordCommitted = -1;  // the highest row recorded as the tick's last group committed

RecordState recordNow() {
    RecordState r;
    try {
        const db::DbResult res = vData->Vorelan.select(
            QStringLiteral("SELECT COUNT(*), MAX(RecID) FROM SvrTrigApplied"));
        if (res.rows.empty() || res.rows.at(0).size() < 2) return r;
        r.rows = res.rows.at(0).at(0).integer;
        r.highest = res.rows.at(0).at(1).integer;
        r.known = true;
    } catch (const db::EDatabaseError&) {
        // Not there yet (the first tick makes it), or out of reach: nothing to compare with.
    }
    return r;
}

// Before the tick writes anything: the record is as the last tick left it, or the server stops
// for an operator.
void keepRecord() {
    const RecordState now = recordNow();
    const RecordState was = std::exchange(g_record, RecordState{});
    g_recordAtStart = {};
    if (!was.known || !now.known || (now.rows >= was.rows && now.highest >= was.highest)) {
        g_recordAtStart = now;
        return;
    }
    g_mustStop = true;
    g_needsOperator = true;
    g_kept = false;
    throw db::EDatabaseError(
        QStringLiteral("The branch's record of applied trigger rows went back since the last "
                       "tick (%1 rows up to head office's row %2, now %3 rows up to %4): a backup "
                       "was restored into the branch database. Head office's rows processed "
                       "\"9\" since that backup are not in the branch: the server stops until an "
                       "operator sets them back to \"0\"")
            .arg(was.rows)
            .arg(was.highest)
            .arg(now.rows)
            .arg(now.highest));
}

// The record as the tick leaves it, for the next tick to compare with. The server's upkeep may
// have removed old records since its last group, never the highest: a lower highest than that
// group committed is a backup restored as the tick ended.
void leaveRecord() {
    g_record = recordNow();
    const qint64 committed = std::exchange(g_recordCommitted, -1);
    if (g_record.known && committed >= 0 && g_record.highest < committed) {
        const qint64 now = std::exchange(g_record, RecordState{}).highest;
        sc_RecordWentBack(committed, now);
    }
}

// A key as the data compares it, trailing blanks and case aside: "002" and "002 " are one
// branch, so one lock (a server's lock names compare exactly).
QString asCompared(const QString& key) {
    qsizetype n = key.size();
    while (n > 0 && key.at(n - 1) == u' ') --n;
    return key.left(n).toUpper();
}

QString lockName() {
    return QStringLiteral("VORELAN Branch Server ") + asCompared(sCO) + u'/' + asCompared(sBranch);
}

QString servedElsewhere(const QString& where) {
    return QStringLiteral("Branch ") + sCO + u'/' + sBranch +
           QStringLiteral(" is already served by another server (") + where +
           QStringLiteral(") : this server does not process it");
}

// A fresh connection on the branch connection's settings, and the lock asked for on it.
BranchLock takeLock(QString* message) {
    auto c = std::make_unique<db::DbConnection>(QStringLiteral("BranchLock"));
    const db::DbConnection& branch = vData->Vorelan;
    c->setConnector(branch.connector());
    c->setConnectString(branch.connectString());
    c->setBaseFolder(branch.baseFolder());
    c->setOwnLayout(branch.ownLayout());
    c->connect();
    QString where;
    if (!c->takeLock(lockName(), &where)) {
        *message = servedElsewhere(where);
        return BranchLock::Served;
    }
    sg_WriteLog(QStringLiteral("Branch lock held : ") + where);
    // The branch file is this server's alone now: only here is it read whole and brought to
    // this version.
    if (!c->checkWhole([](const QString& line) { sg_WriteLog(line); })) {
        *message = QStringLiteral("The check of the branch file was ended by a stop");
        return BranchLock::Stopped;
    }
    g_lock = std::move(c);
    g_lockLost = false;
    vData->UpgradeBranchLayout(*g_lock);
    return BranchLock::Taken;
}

// The branch connections refuse the file they hold (its name lost, written over, damaged): the
// tick ends with the file's one line, and the server stops.
void stopForBranchFile() {
    for (const db::DbConnection* c : {g_lock.get(), vData ? &vData->Vorelan : nullptr}) {
        if (!c) continue;
        try {
            c->keepFile();
        } catch (const db::EDatabaseError& e) {
            g_mustStop = true;
            g_needsOperator = e.fault() == db::Fault::Damaged;
            g_kept = false;
            throw;
        }
    }
}

// Before a tick processes anything: the lock taken at start-up is still held (on the file it
// was taken on), or taken again.
void keepBranchLock() {
    if (!g_lockLost && (!g_lock || g_lock->lockHeld())) return;
    sg_WriteLog(QStringLiteral("The branch lock was lost : taking it again"));
    g_lock.reset();
    g_lockLost = true;
    QString message;
    try {
        if (takeLock(&message) == BranchLock::Taken) return;
    } catch (const db::ESecondName&) {
        // As at start-up: the tick processes nothing, and the server stops.
        g_mustStop = true;
        throw;
    }
    throw db::EDatabaseError(message);
}
}  // namespace

BranchLock sc_TakeBranchLock(QString* message) {
    g_lock.reset();
    g_lockLost = false;
    return takeLock(message);
}

void sc_ReleaseBranchLock() {
    g_lock.reset();
    g_lockLost = false;
}

bool sc_MustStop() { return g_mustStop; }
bool sc_StopNeedsOperator() { return g_mustStop && g_needsOperator; }

void sc_ResetTicks() {
    sc_ReleaseBranchLock();
    g_record = g_recordAtStart = {};
    g_recordCommitted = -1;
    g_mustStop = false;
    g_needsOperator = false;
    AppliedRows::ar_ForgetUpkeep();
    g_kept = false;
    g_endOfTick = false;
    g_badInterval.clear();
}

void sc_ForgetAppliedRecord() {
    g_record = g_recordAtStart = {};
    g_recordCommitted = -1;
}

void sc_RecordCommitted(qint64 highest) { g_recordCommitted = highest; }

qint64 sc_RecordHighestAtStart() { return g_recordAtStart.known ? g_recordAtStart.highest : -1; }

void sc_RecordWentBack(qint64 was, qint64 now) {
    g_mustStop = true;
    g_needsOperator = true;
    g_kept = false;
    throw ERecordWentBack(
        QStringLiteral("The branch's record of applied trigger rows went back while the tick "
                       "worked its rows (up to head office's row %1, now up to %2): a backup was "
                       "restored into the branch database. Head office's rows processed \"9\" "
                       "since that backup are not in the branch: the server stops until an "
                       "operator sets them back to \"0\"")
            .arg(was)
            .arg(now));
}

bool sc_ConnectionsKept() { return g_kept; }

void sc_RequestEndOfTick() { g_endOfTick = true; }
bool sc_EndOfTickRequested() { return g_endOfTick; }
void sc_ClearEndOfTick() { g_endOfTick = false; }

QString sc_STKBDTStatement() {
    const QString date = sg_GetDate(0);
    const QString time = sg_GetTime();
    const QStringList cols = {
        "Status",      "CO",           "Branch",      "TxTp",        "StockCode",
        "LinkCode",    "Description1", "PriceCode",   "Account",     "SubAccount",
        "DocNo",       "Text1",        "Text2",       "Text3",       "CreateDate",
        "CreateTime",  "CreateUser",   "CreateMacID", "ProcessDate", "ProcessTime",
        "ProcessUser", "ProcessMacID", "ReturnMsg",   "TillNo",      "RetryCnt"};
    const QStringList vals = {"0", sCO, sBranch, "STKBDT", date, time, "",   "",       "",
                              "",  "",  "",      "",       "",   date, time, sSvrName, sMachineName,
                              "",  "",  "",      "",       "",   "",   "0"};
    QStringList bracketed, quoted;
    for (const auto& c : cols) bracketed << u'[' + c + u']';
    for (const auto& v : vals) quoted << quote(v);
    return QStringLiteral("INSERT INTO SvrTrig ( ") + bracketed.join(QStringLiteral(", ")) +
           QStringLiteral(" ) VALUES ( ") + quoted.join(u',') + u')';
}

void sc_WriteSTKBDTTrigger() {
    sg_AddSQL(sc_STKBDTStatement(), QStringLiteral("NEW"));
    sg_ExecSQL(1);  // a failure is logged and collected by the runner
}

namespace {
void mainTick() {
    const bool kept =
        std::exchange(g_kept, false) && vData->Vorelan.connected() && vData->RemoteDB.connected();
    const QString now = host::now().toString(QStringLiteral("HH:mm:ss"));
    if (now < sStartTime || now > sEndTime) {
        if (kept) vData->CloseALLDatabases(QStringLiteral("N"));
        sg_WriteLog(QStringLiteral("Server Paused until : ") + sStartTime);
        return;
    }
    keepBranchLock();
    if (!kept) {
        vData->Connect_Branch_Vorelan();
        vData->Connect_HQ_Vorelan();
    }
    const db::FaultWatch faults;  // a tick that met one does not keep its connections
    keepRecord();

    sg_WriteLog(QStringLiteral(" "));
    sToday = sg_GetDate(0);
    sg_GetPeriod(sToday);
    sCurAP = sWorkInt1;
    sCurAPFrom = sWorkStr1;
    sCurAPTo = sWorkStr2;

    const QString minutes =
        sg_Trim(GetModuleParameter(sCO, sBranch, QStringLiteral("SVR"), QStringLiteral("100")));
    if (minutes.isEmpty()) {
        g_badInterval.clear();
    } else {
        bool ok = false;
        const int m = minutes.toInt(&ok);
        if (ok) {
            sSTKBDTSecs = m * 60;
            g_badInterval.clear();
        } else {
            // An optional setting must not stop the queue: no self-trigger rows until it is a
            // number.
            if (minutes != g_badInterval) {
                const QString text =
                    QStringLiteral(
                        "'%1' is not a valid integer value (module parameter SVR/100): "
                        "no STKBDT rows until it is")
                        .arg(minutes);
                sg_WriteLog(text);
                sg_CollectError(text);
                g_badInterval = minutes;
            }
            sSTKBDTSecs = 0;
        }
    }

    sc_ReadTriggers();

    if (sSTKBDTSecs != 0) {
        // Date and time both count, so the interval carries across midnight.
        const QDateTime last = QDateTime::fromString(sLastSTKBDT, kStampFormat);
        const QDateTime current = host::now();
        if (sg_Trim(sLastSTKBDT).isEmpty() || !last.isValid() ||
            current > last.addSecs(sSTKBDTSecs)) {
            sc_WriteSTKBDTTrigger();
            sLastSTKBDT = host::now().toString(kStampFormat);
        }
    }
    if (sc_BacklogWaiting() && !sc_EndOfTickRequested() && !faults.seen()) {
        // The next tick follows at once on the same two connections; the others close.
        for (db::DbConnection* c :
             {&vData->VPN, &vData->RemoteVPN, &vData->VorelanCommon, &vData->PosDailyStats})
            c->disconnect();
        stopForBranchFile();
        leaveRecord();
        g_kept = true;
        return;
    }
    stopForBranchFile();
    leaveRecord();
    vData->CloseALLDatabases(QStringLiteral("Y"));
}
}  // namespace

void sc_MainTick() {
    try {
        mainTick();
    } catch (...) {
        // Whatever ended the tick, a branch file that may not be written stops the server.
        stopForBranchFile();
        // The record as this tick left it, where the branch can still be asked.
        if (!g_mustStop && vData && vData->Vorelan.connected()) g_record = recordNow();
        throw;
    }
}

}  // namespace SysControl
