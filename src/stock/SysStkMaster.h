#pragma once

#include <QString>

// The stock master handler: keeps one stock item of the branch in step with head office.
// "STKMSD" removes the item (or marks it pending deletion); every other code that begins with
// "STKMS" copies head office's row, inserting a new item or updating the branch's row, with
// its audit rows, companion rows, web-shop rows and notifications in one batch.
namespace SysStkMaster {

// ---- StockMasterState: working values of the trigger row in hand ----------------------------
extern bool stkms_Found;            // the branch has the item
extern qint64 stkms_LocalRecID;     // RecID of the branch row (key of the update)
extern double stkms_LocalAvgExcl;   // the branch row's AvgCostExcl
extern double stkms_LocalLastExcl;  // the branch row's LastCostExcl
extern QString stkms_DefaultWH;     // warehouse of the item's balance row (parameter "1")
extern QString stkms_AvgChanged;    // "Y": the update copied a changed average cost
extern QString stkms_LastChanged;   // "Y": the update copied a changed last cost
extern double stkms_NewAvgExcl;     // head office's AvgCostExcl (set by the update)
extern double stkms_NewLastExcl;    // head office's LastCostExcl (set by the update)
extern double stkms_Onhand;         // removal: stock on hand over the item's balance rows
extern bool stkms_HasTxans;         // removal: the item has stock transactions

// Handler entry for the codes beginning "STKMS". A failure leaves its message in sErrorMsg;
// an error that escapes the steps (a column head office's row lacks, an unreadable parameter)
// fails the row with its text instead of leaving the handler.
bool stkms_Process();

// The item's branch row, left open in vQuery1; sets stkms_Found and the branch's costs.
bool stkms_FindTargetData();
// The item's head-office row, left open in rQuery1; its stamps become the audit stamps.
bool stkms_GetSourceData();
// A new item: its INSERT, companions, audit row and web-shop rows in one batch.
bool stkms_InsertItem();
// An existing item: its UPDATE (costs under company parameter "27"), companions, one audit row
// per watched field that changed, web-shop rows, in one batch.
bool stkms_UpdateItem();
bool stkms_AuditChanges();
// A removal: delete the item and its rows when it has no stock and no transactions, else mark
// it "D"; one batch with its audit row and notifications.
bool stkms_DeleteItem();
bool stkms_FindTxans();
bool stkms_GetOnhand();

// Two costs are the same when they differ by no more than a relative 1E-12 (at least 1E-12).
bool stkms_SameCost(double a, double b);

}  // namespace SysStkMaster
