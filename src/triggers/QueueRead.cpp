/*
 * Reads the rows waiting at head office for this CO and Branch, lowest RecID first, and hands them
 * to the dispatch. sc_ReadTriggers clears the per-read fields of g_queue, fills vData->rQryTrig,
 * loads the sharing flags through sc_GetSharedBranches and only then calls sc_ProcessTriggers,
 * which works through that same open query. The counts the dispatch leaves in g_queue decide
 * whether a backlog is reported. Errors are logged and collected here, except the two that must
 * stop the server, which go on to the caller.
 */
#include <utility>

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLock.h"
#include "triggers/AppliedRows.h"
#include "triggers/DispatchShared.h"
#include "triggers/MainLoop.h"

using namespace SysVoz;

// The queue read: the rows waiting at head office for this branch, and the branches it shares.
namespace SysControl {
// The row in hand of the queue read becomes the trigger row handlers read.
void readTriggerRow(const db::DbQuery& rows, TriggerRow& row) {
    // Reads from the row the query stands on, so the caller must have moved `rows` to the wanted
    // row first.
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

void sc_ReadTriggers() {
    sg_WriteLog(QStringLiteral("Reading SvrTrig on [") + sRemDBHost + QStringLiteral("] ") +
                sRemDBDBase + QStringLiteral("..."));
    // Cleared before the select, so that a failed read reports neither a backlog nor an empty
    // queue. The parked rows themselves stay, as their pauses outlast a tick.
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
    // Set up ahead of the select to cover the dispatch too, whose connection faults can end the
    // rows without an exception.
    const db::FaultWatch faults;
    try {
        db::DbQuery& t = vData->rQryTrig;
        QStringList lines{
            QStringLiteral("SELECT TOP(%1) * FROM SVRTrig WITH (NOLOCK)").arg(kQueueRead),
            QStringLiteral(" WHERE [CO] = ") + q(sCO),
            QStringLiteral("    AND [Branch] = ") + q(sBranch),
            QStringLiteral("    AND [Status] = ") + q(QStringLiteral("0"))};
        // Paused rows are left out by the select itself; skipped afterwards, they would use up
        // places of the TOP and could block the rows behind them. With 5, 6, 7 and 9 in their
        // pause, the lines added are NOT BETWEEN '5' AND '7' and <> '9'.
        lines << parkedCondition() << QStringLiteral(" ORDER BY [RecID] ");
        const TableCopy::ReadResult read = TableCopy::readRows(t, lines);
        if (read.failed()) {
            readError(read.message);
        } else if (t.recordCount() > 0) {
            // The number read, not the number handled: only a read that fills the TOP can have
            // left further rows behind.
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
            // Rows in their pause do not count: the queue is also empty when they are the only
            // ones waiting.
            g_queue.empty = true;
            sg_WriteLog(QStringLiteral("NO RECORDS TO PROCESS.."));
        }
        // The record's upkeep, after the rows and outside their groups, on a tick that met no
        // fault of the connections and is not asked to end.
        if (!read.failed() && !faults.seen() && !sc_EndOfTickRequested())
            AppliedRows::ar_Upkeep(vData->Vorelan, vData->RemoteDB);
    } catch (const db::ENameLost&) {
        // Not the queue's fault: the tick ends here, and the server stops.
        vData->rQryTrig.close();
        throw;
    } catch (const ERecordWentBack&) {
        // Handlers are tried in order, so this one stands before the general one, which would
        // report the error and return normally.
        vData->rQryTrig.close();
        throw;
    } catch (const std::exception& e) {
        // An error out of the dispatch ends here too, with backlog still false, so the rows left
        // wait for the run interval.
        readError(db::messageOf(e));
    }
    vData->rQryTrig.close();
}

// Reading the flag clears it, so one empty read is reported once.
bool sc_TakeQueueEmpty() { return std::exchange(g_queue.empty, false); }

// False means that the rows must not be dispatched: the sShare values may still be those of an
// earlier read.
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
    // The result keeps its own state and message, so the shared query can be closed before they
    // are looked at.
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
        // A missing row counts as a failure: the branch's trigger rows keep Status "0" and are
        // read again on a later tick.
        return false;
    }
    return true;
}

}  // namespace SysControl
