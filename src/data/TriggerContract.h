#pragma once

#include <QString>
#include <functional>

// What a handler of a trigger row gets from the dispatcher and what it gives back.
//
// A handler (`TriggerHandler`: a routine without arguments that returns a Boolean) runs on the
// one thread, one trigger row at a time, inside the dispatcher's tick:
// - it reads the row being dispatched in `TriggerRow` and the service's company and branches in
//   `BranchContext`; it changes neither (the deal sheets alone overwrite `sTrigStockCode` for the
//   rest of their row);
// - it may set `sTrigStatus` ("5" or "9") and `sErrorMsg` in `TriggerOutcome`; the dispatcher
//   decides by the row's dispatch entry which of them the row keeps, and writes the outcome back
//   to head office. `sReturnMsg` is the goods-received note writer's message;
// - it writes the branch on its connection `Vorelan` (the SQL buffers and batch runners of
//   SysVoz, the record classes handed that connection), so that its change joins the
//   dispatcher's transaction for the row;
// - it reads through the shared work queries of the data module: `vQuery1` to `vQuery12`,
//   `vLoadQuery1`, `vLoadQuery2`, `vQryImages` (branch) and `rQuery1` to `rQuery12` (head
//   office), each taken for the routine with a `WorkQueries::Hold`; `rQryTrig` (the queue
//   read) and `rUpdTrig` (the outcome write) are the dispatcher's own;
// - it closes the shared queries it used, and catches the errors of its own reads and conversions;
// an error that escapes fails the
//   row with status "2" and the error's text.
// A failure whose cause is the connection (locked, busy, link lost) is not the row's: the
// dispatcher sees every connection fault raised while the row was handled, caught by the
// handler or not, in `TriggerOutcome::connectionFault`, leaves the row waiting and ends the
// tick.
//
// The fields keep the server's global names (SysVoz::sTrigCO, SysVoz::sErrorMsg, ...), which
// refer to the fields of the one row in hand.
namespace SysVoz {

// The trigger row being dispatched, as head office queued it.
struct TriggerRow {
    qint64 sTrigRecID = 0;
    QString sTrigCO, sTrigBranch, sTrigTxTp, sTrigStockCode, sTrigLinkCode;
    QString sTrigDescription1, sTrigPriceCode, sTrigAccount, sTrigSubAccount, sTrigDocNo;
    QString sTrigText1, sTrigText2, sTrigText3;
    QString sTrigCreateDate, sTrigCreateTime, sTrigCreateUser, sTrigCreateMacID;
};

// The outcome of the row in hand.
struct TriggerOutcome {
    QString sTrigStatus;  // empty until a handler or the dispatcher sets it
    QString sErrorMsg;    // the handler's message
    QString sReturnMsg;   // the goods-received note writer's message
    // A connection fault was raised while the row was handled (caught by the handler or not),
    // with the fault's text: the row is not the cause, it waits for a later tick. Set by the
    // dispatcher, never by a handler.
    bool connectionFault = false;
    QString connectionFaultText;
};

// The service's company and branch, and the branches it shares head-office data with.
struct BranchContext {
    QString sCO, sBranch;            // the service's company and branch
    QString sShareCO, sShareBranch;  // the share company and branch
    QString sShareSTK, sShareDEB, sShareCRD, sShareGLG, sSharePUR, sShareVIP;
    QString sOnline;  // "Y" when the branch is online
};

// A handler: true when it did its work (see above for what the dispatcher makes of false).
using TriggerHandler = std::function<bool()>;

// The one row in hand, its outcome, and the branch context.
TriggerRow& triggerRow();
TriggerOutcome& triggerOutcome();
BranchContext& branchContext();

}  // namespace SysVoz
