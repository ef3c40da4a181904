#include "triggers/SysControl.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/vcWriteTrigger.h"
#include "platform/db/DbError.h"
#include "platform/db/DbFaults.h"
#include "platform/host/Clock.h"
#include "triggers/AppliedRows.h"
#include "triggers/MainLoop.h"

using namespace SysVoz;

namespace SysControl {
namespace {

QString q(const QString& v) { return SqlValues::quote(v); }

std::function<QString()> text(const char* t) {
    const QString s = QString::fromUtf8(t);
    return [s] { return s; };
}
// "<text>" CR "<label1>" + <field1> + "<label2>" + <field2>
std::function<QString()> twoKeys(const char* head, const char* l1, const QString* f1,
                                 const char* l2, const QString* f2) {
    const QString h = QString::fromUtf8(head), a = QString::fromUtf8(l1), b = QString::fromUtf8(l2);
    return [=] { return h + u'\r' + a + *f1 + b + *f2; };
}
std::function<QString()> plus(const char* head, const QString* f) {
    const QString h = QString::fromUtf8(head);
    return [=] { return h + *f; };
}
std::function<QString()> plus2(const char* head, const QString* f1, const QString* f2) {
    const QString h = QString::fromUtf8(head);
    return [=] { return h + *f1 + QStringLiteral(" - ") + *f2; };
}
std::function<QString()> stockItem(const char* head) {
    return twoKeys(head, "Stock Code : ", &sTrigStockCode, " - Link Code : ", &sTrigLinkCode);
}

using M = Match;
using O = Outcome;

QVector<DispatchEntry> buildTable() {
    const std::function<QString()> msg;  // the handler's own message
    // One entry a line: number, codes, how a code matches, handlers, outcome rule, failure text.
    // clang-format off
    return {
        {1, {"POSCSH", "POSCSR", "POSASL", "POSART"}, M::First6, {"SysUploadDoc.sud_Process", "SysPOSCSH.sud_Process"}, O::UploadThenPost, msg},
        {2, {"POSVCA", "POSVCU", "POSVCD"}, M::First6, {"SysUpPosVoucher.sud_Process"}, O::HandlerMessage, msg},
        {3, {"POSCQA", "POSCQU", "POSCQD"}, M::First6, {"SysUpPosCheque.sud_Process"}, O::HandlerMessage, msg},
        {4, {"STKMS"}, M::First5, {"stkms_Process"}, O::FailText, msg},
        {5, {"STKACU"}, M::Exact, {"stkacu_Process"}, O::FailText, text("ERROR - Update Stock Master Avg.Costs NOT processed : ")},
        {6, {"STKLCU"}, M::Exact, {"stklcu_Process"}, O::FailText, text("ERROR - Update Stock Master Last.Costs NOT processed : ")},
        {7, {"STKSP"}, M::First5, {"stksp_Process"}, O::FailText, msg},
        {8, {"STKAB"}, M::First5, {"stkab_Process"}, O::FailText, stockItem("ERROR - Alternate Barcode NOT processed : ")},
        {9, {"STKAS"}, M::First5, {"stkas_Process"}, O::FailText, stockItem("ERROR - Alternate Suppliers NOT processed : ")},
        {10, {"STKAST"}, M::Trimmed, {"stkast_Process"}, O::FailText, stockItem("ERROR - Alternate Stock Codes NOT processed : ")},
        {11, {"STKASS"}, M::Trimmed, {"stkass_Process"}, O::FailText, stockItem("ERROR - Associated Stock Items NOT processed : ")},
        {12, {"STKBOM"}, M::Trimmed, {"stkbom_Process"}, O::FailText, twoKeys("ERROR - Bill Of Material Items NOT processed : ", "Stock Code : ", &sTrigStockCode, " - BOM Code : ", &sTrigLinkCode)},
        {13, {"STKSIZ"}, M::Trimmed, {"stksize_Process"}, O::FailText, stockItem("ERROR - Size Items NOT processed : ")},
        {14, {"STKC0"}, M::First5, {"stkc0_Process"}, O::FailText, plus("ERROR - Stock Category 0 NOT processed : ", &sTrigStockCode)},
        {15, {"STKC1"}, M::First5, {"stkc1_Process"}, O::FailText, plus("ERROR - Stock Category 1 NOT processed : ", &sTrigStockCode)},
        {16, {"STKC2"}, M::First5, {"stkc2_Process"}, O::FailText, plus("ERROR - Stock Category 2 NOT processed : ", &sTrigStockCode)},
        {17, {"STKC3"}, M::First5, {"stkc3_Process"}, O::FailText, plus("ERROR - Stock Category 3 NOT processed : ", &sTrigStockCode)},
        {18, {"STKC4"}, M::First5, {"stkc4_Process"}, O::FailText, plus("ERROR - Stock Category 4 NOT processed : ", &sTrigStockCode)},
        {19, {"STKDEP"}, M::Exact, {"stkdep_Process"}, O::FailText, plus("ERROR - Stock Department NOT processed : ", &sTrigStockCode)},
        {20, {"STKSD"}, M::First5, {"stksd_Process"}, O::FailText, twoKeys("ERROR - Stock Sub-Department NOT processed : ", "Dept : ", &sTrigStockCode, " - Sub-Dept : ", &sTrigLinkCode)},
        {21, {"STKPS"}, M::First5, {"stkps_Process"}, O::FailText, plus("ERROR - Stock Pack Size NOT processed : ", &sTrigStockCode)},
        {22, {"STKPR"}, M::First5, {"stkpr_Process"}, O::FailText, twoKeys("ERROR - Stock Properties NOT processed : ", "Prop.No : ", &sTrigLinkCode, " - Prop.Code : ", &sTrigStockCode)},
        {23, {"STKVR"}, M::First5, {"stkvr_Process"}, O::FailText, plus("ERROR - Stock Variants NOT processed : ", &sTrigStockCode)},
        {24, {"STKVX"}, M::First5, {"stkvx_Process"}, O::FailText, plus("ERROR - Stock Variants Promotion NOT processed : ", &sTrigDocNo)},
        {25, {"STKSN"}, M::First5, {"stksn_Process"}, O::FailText, plus("ERROR - Stock Season NOT processed : ", &sTrigStockCode)},
        {26, {"STKIBI"}, M::Exact, {"stkibi_Process"}, O::FailText, msg},
        {27, {"STKIBC"}, M::Trimmed, {"stkibc_Process"}, O::FailText, msg},
        {28, {"STKIBB"}, M::Trimmed, {"stkibb_Process"}, O::FailText, msg},
        {29, {"STKIBA"}, M::Trimmed, {"stkiba_Process"}, O::FailText, msg},
        {30, {"STKIRI"}, M::Trimmed, {"stkiri_Process"}, O::FailText, msg},
        {31, {"STKXA"}, M::First5, {"stkxa_Process"}, O::FailText, msg},
        {32, {"STKCX"}, M::First5, {"stkcx_Process"}, O::FailText, msg},
        {33, {"STKXB"}, M::First5, {"stkxb_Process"}, O::FailText, plus("ERROR - Deal Sheet updates NOT processed : ", &sTrigDocNo)},
        {34, {"STKXC"}, M::First5, {"stkxc_Process"}, O::FailText, msg},
        {35, {"STKGRV", "STKRTD"}, M::Exact, {"TWriteGRV"}, O::GoodsReceived, msg},
        {36, {"STKSRA"}, M::Trimmed, {"stksra_Process"}, O::FailText, plus("ERROR - Stock : Account Returns Pre-Authorisation NOT processed : ", &sTrigAccount)},
        {37, {"STKBRD"}, M::Trimmed, {"stkbrd_Process"}, O::FailText, plus("ERROR - Stock : Product Brands Master file NOT processed : ", &sTrigAccount)},
        {38, {"STKUOM"}, M::Trimmed, {"stkuom_Process"}, O::FailText, plus("ERROR - Stock : Unit of Measure Master file NOT processed : ", &sTrigAccount)},
        {39, {"STKUMC"}, M::Trimmed, {"stkumc_Process"}, O::FailText, plus("ERROR - Stock : Unit of Measure Conversion file NOT processed : ", &sTrigAccount)},
        {40, {"STKPCT"}, M::Trimmed, {"stkpct_Process"}, O::FailText, plus("ERROR - Stock : Product Containers Master file NOT processed : ", &sTrigAccount)},
        {41, {"STKPKG"}, M::Trimmed, {"stkpkg_Process"}, O::FailText, plus("ERROR - Stock : Product Packages Master file NOT processed : ", &sTrigAccount)},
        {42, {"DEBMS"}, M::First5, {"debms_Process", "debcontacts_Process"}, O::FailText, msg},
        {43, {"DEBPA"}, M::First5, {"debpa_Process"}, O::FailText, plus("ERROR - Debtors : Account Sale Pre-Authorisation NOT processed : ", &sTrigAccount)},
        {44, {"DEBPR"}, M::First5, {"debpr_Process"}, O::FailText, plus("ERROR - Debtors : Account Returns Pre-Authorisation NOT processed : ", &sTrigAccount)},
        {45, {"DEBGRP"}, M::Exact, {"debcg_Process"}, O::FailText, msg},
        {46, {"DEBCT1"}, M::Exact, {"SysDebCategory1.debc1_Process"}, O::FailText, msg},
        {47, {"DEBCT2"}, M::Exact, {"SysDebCategory2.debc1_Process"}, O::FailText, msg},
        {48, {"DEBACT"}, M::Exact, {"debcontacts_Process"}, O::FailText, msg},
        {49, {"DEBRGN"}, M::Exact, {"SysDebRegion.debc1_Process"}, O::FailText, msg},
        {50, {"DEBARE"}, M::Exact, {"debar_Process"}, O::FailText, msg},
        {51, {"DEBROT"}, M::Exact, {"debrt_Process"}, O::FailText, msg},
        {52, {"DEBDL"}, M::First5, {"debdl_Process"}, O::FailText, plus2("ERROR - Debtors : Debtors Deals NOT processed : ", &sTrigAccount, &sTrigStockCode)},
        {53, {"DEBJ"}, M::First4, {"debj_Process"}, O::FailText, plus2("ERROR - Debtors : Debtors JOURNAL NOT processed : ", &sTrigAccount, &sTrigStockCode)},
        {54, {"DEBPMT", "DEBPMX"}, M::Exact, {"SysUploadDoc.sud_Process", "spm_Process"}, O::UploadThenPost, msg},
        {55, {"DEBPMR", "DEBPXR"}, M::Exact, {"SysUploadDoc.sud_Process", "spr_Process"}, O::UploadThenPost, msg},
        {56, {"DEBR"}, M::First4, {"debr_Process"}, O::FailText, plus2("ERROR - Debtors : Debtors Refund NOT processed : ", &sTrigAccount, &sTrigStockCode)},
        {57, {"DEBCRM"}, M::First6, {"debcrm_Process"}, O::FailText, msg},
        {58, {"DEBBUD"}, M::First6, {"debbud_Process"}, O::FailText, msg},
        {59, {"DEBMIN"}, M::Trimmed, {"debmin_Process"}, O::FailText, msg},
        {60, {"DEBMCR"}, M::Trimmed, {"debmcr_Process"}, O::FailText, msg},
        {61, {"PURORD"}, M::Exact, {"puro_Process"}, O::FailText, msg},
        {62, {"PURCMP"}, M::Exact, {"purc_Process"}, O::FailText, msg},
        {63, {"PUROCF"}, M::Exact, {"puroc_Process"}, O::FailText, msg},
        {64, {"PURDL"}, M::First5, {"purdls_Process"}, O::FailText, msg},
        {65, {"CRDMS"}, M::First5, {"crdms_Process"}, O::FailText, plus("ERROR - Creditors : Master File NOT processed : ", &sTrigAccount)},
        {66, {"CRDHBY"}, M::Exact, {"shb_Process"}, O::FailText, msg},
        {67, {"CRDBUY"}, M::Exact, {"scb_Process"}, O::FailText, msg},
        {68, {"CRDAT"}, M::First5, {"crdat_Process"}, O::FailText, plus("ERROR - Creditors : Additional Terms NOT processed : ", &sTrigAccount)},
        {69, {"CRDBR"}, M::First5, {"crdbr_Process"}, O::FailText, plus("ERROR - Creditors : Branch/Purchasing Data NOT processed : ", &sTrigAccount)},
        {70, {"CRDAC"}, M::First5, {"crdac_Process"}, O::FailText, plus("ERROR - Creditors : Additional Contacts NOT processed : ", &sTrigAccount)},
        {71, {"CRDCA"}, M::First5, {"crdca_Process"}, O::FailText, plus("ERROR - Creditors : Category NOT processed : ", &sTrigStockCode)},
        {72, {"CRDGRP"}, M::First6, {"crdgrp_Process"}, O::FailText, plus("ERROR - Creditors : Groups NOT processed : ", &sTrigStockCode)},
        {73, {"CRDCT"}, M::First5, {"crdct_Process"}, O::FailText, plus("ERROR - Creditors : Claim Types/Reasons NOT processed : ", &sTrigStockCode)},
        // The rebate handler words its failure itself and registers where to find it.
        {74, {"CRDRB"}, M::First5, {"crdrb_Process"}, O::FailText, msg},
        {75, {"CRDXA"}, M::First5, {"crdxa_Process"}, O::FailText, msg},
        {76, {"CRDSR"}, M::First5, {"crdsr_Process"}, O::FailText, plus("ERROR - Creditors : Statement Recon Reasons NOT processed : ", &sTrigStockCode)},
        {77, {"CRDRS"}, M::First5, {"crdrs_Process"}, O::FailText, plus("ERROR - For Scale Rebates : ", &sTrigText1)},
        {78, {"CRDBUD"}, M::First6, {"crdbud_Process"}, O::FailText, msg},
        {79, {"KVLVPL"}, M::Exact, {"vip_Process"}, O::FailText, text("ERROR - VIP Progress Levels Was Not Processed")},
        {80, {"GLGMST"}, M::Exact, {"sgam_Process"}, O::FailText, text("ERROR - GLGAccMaster Not Processed")},
        {81, {"GLGCAT"}, M::Exact, {"sgac_Process"}, O::FailText, text("ERROR - GLGAccCategory Not Processed")},
        {82, {"DEBDSP"}, M::Exact, {"sysbrdsp_Process"}, O::FailText, text("ERROR - SysBRDispatch Not Processed")},
        {83, {"DEBDSR"}, M::Exact, {"sysbddspr_Process"}, O::FailText, text("ERROR - SysBRDispatch Not Processed")},
        {84, {"SYSBR"}, M::First5, {"sysbr_Process"}, O::FailText, msg},
        {85, {"SYSUSR"}, M::Exact, {"sysusr_Process"}, O::FailText, plus("ERROR - For System User : ", &sTrigText1)},
        {86, {"SYSUSG"}, M::Exact, {"sysusg_Process"}, O::FailText, plus("ERROR - User Group : ", &sTrigText1)},
        {87, {"SYSREP"}, M::Exact, {"sysrep_Process"}, O::FailText, msg},
        {88, {"SYSUSA"}, M::Exact, {"sysusr_Process"}, O::FailText, msg},
        {89, {"SYSUDR"}, M::Exact, {"sysudr_Process"}, O::FailText, msg},
    };
    // clang-format on
}

QHash<QString, Handler>& handlers() {
    static QHash<QString, Handler> h;
    return h;
}
// The failure texts handlers register with themselves, in place of their entry's.
QHash<QString, std::function<QString()>>& handlerFailures() {
    static QHash<QString, std::function<QString()>> f;
    return f;
}
GrvWriter& grvWriter() {
    static GrvWriter w;
    return w;
}

}  // namespace

const QVector<DispatchEntry>& dispatchTable() {
    static const QVector<DispatchEntry> table = buildTable();
    return table;
}

bool sc_Matches(const DispatchEntry& e, const QString& txTp) {
    for (const QString& code : e.codes) {
        switch (e.match) {
            case Match::First4:
                if (txTp.left(4) == code) return true;
                break;
            case Match::First5:
                if (txTp.left(5) == code) return true;
                break;
            case Match::First6:
                if (txTp.left(6) == code) return true;
                break;
            case Match::Exact:
                if (txTp == code) return true;
                break;
            case Match::Trimmed:
                if (txTp.trimmed() == code) return true;
                break;
        }
    }
    return false;
}

QVector<int> sc_EntriesFor(const QString& txTp) {
    QVector<int> out;
    for (const auto& e : dispatchTable())
        if (sc_Matches(e, txTp)) out.append(e.number);
    return out;
}

QStringList sc_HandlerNames() {
    QStringList names;
    for (const auto& e : dispatchTable())
        for (const QString& h : e.handlers)
            if (!names.contains(h)) names << h;
    return names;
}

void sc_SetHandler(const QString& name, Handler h, std::function<QString()> failure) {
    if (!sc_HandlerNames().contains(name))
        throw std::invalid_argument("no dispatch entry runs the handler " + name.toStdString());
    handlers().insert(name, std::move(h));
    if (failure)
        handlerFailures().insert(name, std::move(failure));
    else
        handlerFailures().remove(name);
}
void sc_SetGrvWriter(GrvWriter w) { grvWriter() = std::move(w); }
void sc_ClearHandlers() {
    handlers().clear();
    handlerFailures().clear();
    grvWriter() = nullptr;
}
bool sc_HasHandler(const QString& name) {
    if (name == QLatin1String("TWriteGRV")) return bool(grvWriter());
    return handlers().contains(name);
}

namespace {

// Runs one handler; an error that escapes it fails the row instead of the rest of the queue.
bool callHandler(const QString& name, bool* ran, bool* escaped) {
    *escaped = false;
    const auto it = handlers().constFind(name);
    *ran = it != handlers().constEnd();
    if (!*ran) return true;
    try {
        return (*it)();
    } catch (const db::EDatabaseError& e) {
        sErrorMsg = QStringLiteral("[") + name + QStringLiteral("] ") + e.message();
    } catch (const std::exception& e) {
        sErrorMsg = QStringLiteral("[") + name + QStringLiteral("] ") + QString::fromUtf8(e.what());
    }
    *escaped = true;
    // Statements the handler queued before it failed must never reach a later row's batch.
    sg_ClearSQL(1);
    sg_ClearSQL(2);
    sg_WriteLog(sErrorMsg);
    sg_CollectError(sErrorMsg);
    return false;
}

void runGrv(QString& rowMessage) {
    sg_WriteLog(QStringLiteral("Processing GRV Document : ") + sTrigDocNo);
    if (!grvWriter()) {
        sg_WriteLog(QStringLiteral("Processing GRV Document :") + sTrigDocNo +
                    QStringLiteral(" -- DONE "));
        return;  // not built: the row ends "9"
    }
    bool written = false;
    const db::FaultWatch watch;
    try {
        written = grvWriter()(sTrigCO, sTrigBranch, sTrigTxTp, sTrigDocNo, vData->Vorelan);
    } catch (const std::exception& e) {
        sReturnMsg = QStringLiteral("[TWriteGRV] ") + db::messageOf(e);
        sg_WriteLog(sReturnMsg);
        sg_CollectError(sReturnMsg);
        written = false;
    }
    if (!written && watch.seen()) {
        // A lock or a lost link is not the note's fault: no outcome, the row waits for a later
        // tick.
        sReturnMsg.clear();
        sg_WriteLog(QStringLiteral("Processing GRV Document :") + sTrigDocNo +
                    QStringLiteral(" -- DONE "));
        return;
    }
    sTrigStatus = written ? QStringLiteral("9") : QStringLiteral("3");
    rowMessage = sReturnMsg;
    vcWriteTrigger::TWriteTrigger w(&vData->RemoteDB, QString::number(sTrigRecID), rowMessage,
                                    sTrigStatus);
    if (w.TrigWrite()) AppliedRows::ar_OutcomeWritten(sTrigRecID);
    sReturnMsg.clear();
    sg_WriteLog(QStringLiteral("Processing GRV Document :") + sTrigDocNo +
                QStringLiteral(" -- DONE "));
}

// Runs one handler of an entry. A handler that returns true having set a status itself keeps
// that status, and its message becomes the row's.
bool runHandler(const QString& name, QString& rowMessage, bool* ran, bool* escaped) {
    const QString before = sTrigStatus;
    const bool ok = callHandler(name, ran, escaped);
    if (ok && *ran && !sTrigStatus.isEmpty() && sTrigStatus != before) rowMessage = sErrorMsg;
    return ok;
}

// Returns how many handlers of a failure-text entry ran: a row that fails after more than one
// of them ran must not keep what the others changed.
int applyEntry(const DispatchEntry& e, QString& rowMessage) {
    bool ran = false, escaped = false;
    int ranHandlers = 0;
    auto failWithText = [&](const QString& handler, bool escapedError) {
        // An escaped error keeps its own text: it names what went wrong.
        const auto own = handlerFailures().constFind(handler);
        if (escapedError)
            rowMessage = sErrorMsg;
        else if (own != handlerFailures().constEnd())
            rowMessage = (*own)();
        else
            rowMessage = e.failure ? e.failure() : sErrorMsg;
        sTrigStatus = QStringLiteral("2");
    };
    switch (e.outcome) {
        case Outcome::FailText:
            for (const QString& h : e.handlers) {
                if (!runHandler(h, rowMessage, &ran, &escaped)) failWithText(h, escaped);
                if (ran) ++ranHandlers;
            }
            break;
        case Outcome::UploadThenPost: {
            bool ok = runHandler(e.handlers[0], rowMessage, &ran, &escaped);
            if (ok) ok = runHandler(e.handlers[1], rowMessage, &ran, &escaped);
            if (!ok) {
                rowMessage = sErrorMsg;
                if (escaped) sTrigStatus = QStringLiteral("2");
            }
            break;
        }
        case Outcome::HandlerMessage:
            callHandler(e.handlers[0], &ran, &escaped);
            if (ran) rowMessage = sErrorMsg;
            if (escaped) sTrigStatus = QStringLiteral("2");
            break;
        case Outcome::GoodsReceived:
            runGrv(rowMessage);
            break;
    }
    return ranHandlers;
}

// Rows whose outcome head office refused, the plain fallback too (a permission refusal, say):
// kept out of the queue reads for a pause that doubles with each refusal, up to 10 minutes, so
// that the rows behind them move. They stay waiting at head office and are handled again when
// their pause is over, as any row whose outcome was not written. In memory only: after a restart
// they are read at once.
struct Parked {
    int refusals = 0;
    QDateTime until;
};
constexpr int kLongestPauseMinutes = 10;

// What the queue keeps from one tick to the next.
struct QueueState {
    int written = 0;  // outcomes written back since the last queue read
    bool backlog = false;
    bool empty = false;           // the last queue read found no waiting row
    QMap<qint64, Parked> parked;  // by RecID
    int parkedNow = 0;            // rows parked since the last queue read
    // The row's outcome could not be written for a cause in the data (a value the statement
    // refuses): the row gets a plain outcome that says so, so that it leaves the queue.
    QString writeBackError;
};
QueueState g_queue;

// A failure whose cause is the connection (locked, busy, lost link) or the storage (a full disk)
// is not the row's: the row keeps "0", the tick ends, and a later tick handles the row again on
// a fresh connection.
void connectionFault(const QString& what, const db::FaultWatch& watch) {
    const QString& fault = watch.fault();
    const QString m = db::faultName(watch.kind()) + u' ' + what + QStringLiteral(" [") + sTrigTxTp +
                      QStringLiteral("] RecID ") + QString::number(sTrigRecID) +
                      QStringLiteral(" : the row waits for the next tick\r\n") + fault;
    sg_WriteLog(m);
    sg_CollectError(m);
}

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

// The queue read's condition that leaves out the rows still in their pause: one line per run of
// consecutive RecIDs. Rows whose pause ended long ago are forgotten.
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

QString writeStatusStatement(const QString& Status, const QString& Message, qint64 RecID);

// A row whose outcome waits for its group's branch commit.
struct Pending {
    int row = 0;  // position in the queue read
    qint64 recId = 0;
    QString txTp, status, message, statement;
};

// Undone: the row failed after more than one of its handlers ran; its outcome waits in
// `deferred`, and the branch group holding its change must roll back.
enum class RowEnd { Written, Deferred, Undone, Stop };

// A goods-received note writes its outcome to head office itself: it runs outside a group.
bool writesItsOwnOutcome(const QString& txTp) {
    for (const auto& e : dispatchTable())
        if (e.outcome == Outcome::GoodsReceived && sc_Matches(e, txTp)) return true;
    return false;
}

// Writes the outcome of a row that waited for its group; false when the tick must end.
bool writePending(const Pending& p) {
    sTrigRecID = p.recId;
    sTrigTxTp = p.txTp;
    return writeBack(p.status, p.message);
}

// The outcomes of a committed group, in one head-office transaction. When head office refuses
// it, the outcomes go one at a time, so one refused outcome holds back no other.
bool writeGroup(const std::vector<Pending>& done) {
    if (done.empty()) return true;
    QStringList statements;
    for (const Pending& p : done) statements << p.statement + QStringLiteral(" ;");
    const db::FaultWatch watch;
    try {
        vData->RemoteDB.execute(statements.join(QStringLiteral("\r\n")));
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

// The row in hand of the queue read becomes the trigger row handlers read.
void readTriggerRow(const db::DbQuery& rows, TriggerRow& row) {
    auto text = [&rows](const char* name) {
        return rows.fieldByName(QString::fromLatin1(name)).asString();
    };
    row.sTrigRecID = rows.fieldByName(QStringLiteral("RecID")).asInteger();
    row.sTrigCO = text("CO");
    row.sTrigBranch = text("Branch");
    row.sTrigTxTp = text("TxTp");
    row.sTrigStockCode = text("StockCode");
    row.sTrigLinkCode = text("LinkCode");
    row.sTrigDescription1 = text("Description1");
    row.sTrigPriceCode = text("PriceCode");
    row.sTrigAccount = text("Account");
    row.sTrigSubAccount = text("SubAccount");
    row.sTrigDocNo = text("DocNo");
    row.sTrigText1 = text("Text1");
    row.sTrigText2 = text("Text2");
    row.sTrigText3 = text("Text3");
    row.sTrigCreateDate = text("CreateDate");
    row.sTrigCreateTime = text("CreateTime");
    row.sTrigCreateUser = text("CreateUser");
    row.sTrigCreateMacID = text("CreateMacID");
}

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
    GroupLoop(db::DbQuery& rows, db::DbConnection& branch, int total)
        : m_rows(rows), m_branch(branch), m_total(total), m_limit(qMax(1, sc_GroupRows)) {}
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
    bool recordRow(const QString& rowMessage, const db::FaultWatch& watch);

    db::DbQuery& m_rows;
    db::DbConnection& m_branch;
    const int m_total;
    const int m_limit;             // rows of a group at the most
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
    m_rows.moveTo(i);
    bool grouped = m_branch.groupable() &&
                   !writesItsOwnOutcome(m_rows.fieldByName(QStringLiteral("TxTp")).asString());
    if (!grouped && !flush()) return false;
    if (grouped && !m_branch.inGroup()) {
        grouped = beginGroup();
        if (grouped) m_since.start();
    }
    m_rows.moveTo(i);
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
    if ((int(m_group.size()) >= m_limit || m_since.elapsed() >= sc_GroupMillis ||
         m_branch.groupLost()) &&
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
    m_rows.moveTo(i);
    const qint64 recId = m_rows.fieldByName(QStringLiteral("RecID")).asInteger();
    const bool grouped = !plain && m_branch.groupable() && beginGroup();
    // Its record is read again, inside its own transaction where it has one: another writer
    // may have applied the row since the queue read. A row whose record is there never runs
    // again, on its own or not.
    if (!AppliedRows::ar_Refresh(m_branch, recId)) {
        if (grouped) drop();
        return false;
    }
    m_rows.moveTo(i);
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
    readTriggerRow(m_rows, triggerRow());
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
    SvrTrigApplied::sta_SetNoteRecording(ownOutcome);  // the note records itself in its commit
    const qint64 writesBefore = m_branch.writesCommitted();
    // Sees the faults of the handlers, those they caught themselves included, and of the record.
    const db::FaultWatch watch;
    int ranHandlers = 0;
    for (const auto& e : dispatchTable())
        if (sc_Matches(e, sTrigTxTp)) ranHandlers += applyEntry(e, rowMessage);
    SvrTrigApplied::sta_SetNoteRecording(false);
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

int sc_GroupRows = kGroupRowsDefault;
int sc_GroupMillis = kGroupMillisDefault;

void sc_ProcessTriggers() {
    const ParameterTickScope parameters;
    db::DbQuery& rows = vData->rQryTrig;
    db::DbConnection& branch = vData->Vorelan;
    const GroupGuard unfinishedGroup(branch);
    const int total = rows.recordCount();
    if (!AppliedRows::ar_BeginQueue(rows, branch)) return;
    GroupLoop(rows, branch, total).run();
    // Head office holds these rows' outcomes: the retention may remove their records.
    AppliedRows::ar_MarkWritten(branch);
    AppliedRows::ar_EndQueue();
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

bool sc_TakeQueueEmpty() { return std::exchange(g_queue.empty, false); }

namespace {
QString writeStatusStatement(const QString& Status, const QString& Message, qint64 RecID) {
    return QStringLiteral("UPDATE SvrTrig SET ") + QStringLiteral(" Status = ") + q(Status) + u',' +
           QStringLiteral(" ReturnMsg = ") + q(SqlValues::cut(Message, 200)) + u',' +
           QStringLiteral(" ProcessDate = ") + q(sg_GetDate(0)) + u',' +
           QStringLiteral(" ProcessTime = ") + q(sg_GetTime()) + u',' +
           QStringLiteral(" ProcessUser = ") + q(QStringLiteral("SYSTEM")) + u',' +
           QStringLiteral(" ProcessMacID = ") + q(sMacAddress) + QStringLiteral(" WHERE RecID = ") +
           q(QString::number(RecID));
}
}  // namespace

bool sc_WriteTriggerStatus(const QString& Status, const QString& Message, qint64 RecID) {
    const QString sql = writeStatusStatement(Status, Message, RecID);
    db::DbConnection& c = vData->RemoteDB;
    g_queue.writeBackError.clear();
    try {
        db::DbTransaction tx(c);  // rolled back on the way out unless committed
        vData->rUpdTrig.close();
        vData->rUpdTrig.SQL = QStringList{sql};
        vData->rUpdTrig.execSQL();
        tx.commit();
        ++g_queue.written;
        return true;
    } catch (const db::EDatabaseError& e) {
        g_queue.writeBackError = e.message();
        sg_WriteLog(QStringLiteral("SQL Error Writing to REMOTE SVRTRIG TABLE") + e.message());
        return false;
    }
}

void sc_ReadTriggers() {
    sg_WriteLog(QStringLiteral("Reading SvrTrig on [") + sRemDBHost + QStringLiteral("] ") +
                sRemDBDBase + QStringLiteral("..."));
    g_queue.backlog = false;
    g_queue.empty = false;
    g_queue.written = 0;
    g_queue.parkedNow = 0;
    auto readError = [](const QString& why) {
        const QString m = QStringLiteral("SQL Error reading SVRTRIG on [") + sRemDBHost +
                          QStringLiteral("] ") + sRemDBDBase + QStringLiteral("\r\n") + why;
        sg_WriteLog(m);
        sg_CollectError(m);
    };
    try {
        db::DbQuery& t = vData->rQryTrig;
        QStringList lines{
            QStringLiteral("SELECT TOP(%1) * FROM SVRTrig WITH (NOLOCK)").arg(kQueueRead),
            QStringLiteral(" WHERE [CO] = ") + q(sCO),
            QStringLiteral("    AND [Branch] = ") + q(sBranch),
            QStringLiteral("    AND [Status] = ") + q(QStringLiteral("0"))};
        lines << parkedCondition() << QStringLiteral(" ORDER BY [RecID] ");
        const TableCopy::ReadResult read = TableCopy::readRows(t, lines);
        if (read.failed()) {
            readError(read.message);
        } else if (t.recordCount() > 0) {
            const int count = t.recordCount();
            sg_WriteLog(QStringLiteral("Records Found to Process : ") + QString::number(count));
            if (sc_GetSharedBranches()) {
                sc_ProcessTriggers();
                // What the dispatch handled: a tick that ended early left the rest waiting.
                sg_WriteLog(QString::number(g_queue.written + g_queue.parkedNow) +
                            QStringLiteral(" Records Processed..."));
                // A queue that moved and has more waiting is worked off without a pause; one
                // whose outcomes cannot be written waits the run interval.
                g_queue.backlog = count >= kQueueRead && g_queue.written > 0;
            } else {
                sg_WriteLog(QStringLiteral("Get Shared Branches Error"));
            }
        } else {
            g_queue.empty = true;
            sg_WriteLog(QStringLiteral("NO RECORDS TO PROCESS.."));
        }
    } catch (const std::exception& e) {
        readError(db::messageOf(e));
    }
    vData->rQryTrig.close();
}

bool sc_GetSharedBranches() {
    db::DbQuery& qy = vData->vLoadQuery1;
    const TableCopy::ReadResult read =
        TableCopy::readRows(qy,
                            {QStringLiteral("SELECT * FROM SYSBrShare WITH (NOLOCK)"),
                             QStringLiteral(" WHERE [CO] = ") + q(sCO),
                             QStringLiteral(" AND [Branch] = ") + q(sBranch)},
                            [](db::DbQuery& row) {
                                if (row.recordCount() == 0) return;
                                sShareCO = row.fieldByName(QStringLiteral("CO")).asString();
                                sShareBranch = row.fieldByName(QStringLiteral("BRANCH")).asString();
                                sShareSTK = row.fieldByName(QStringLiteral("SHSTK")).asString();
                                sShareCRD = row.fieldByName(QStringLiteral("SHCRD")).asString();
                                sShareDEB = row.fieldByName(QStringLiteral("SHDEB")).asString();
                                sShareGLG = row.fieldByName(QStringLiteral("SHGLG")).asString();
                                sSharePUR = row.fieldByName(QStringLiteral("SHPUR")).asString();
                                sShareVIP = row.fieldByName(QStringLiteral("SHVIP")).asString();
                            });
    qy.close();
    if (read.failed()) {
        sg_WriteLog(
            QStringLiteral(
                "[SysControl - sc_GetSharedBranches] : SQL Error Reading Host SYSBRSHARE :\r") +
            read.message);
        return false;
    }
    if (read.state == TableCopy::Read::None) {
        sg_WriteLog(
            QStringLiteral("[SysControl-sc_GetSharedBranches] : No Shared Branches for : [") + sCO +
            QStringLiteral("] - ") + sBranch);
        return false;
    }
    return true;
}

}  // namespace SysControl
