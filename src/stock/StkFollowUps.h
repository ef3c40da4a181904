#pragma once

#include <QString>

// The stock item's companions that the stock master handler calls around the item's batch.
// Each works on the trigger row's item (sCO, sBranch, sTrigStockCode, sTrigLinkCode), returns
// false with its message in sErrorMsg, and keeps off vQuery1 and rQuery1 while the handler
// still holds the item's two rows there.
namespace SysStkMaster {

// The costs an update of the item copied from head office, changed beyond the tolerance.
struct CopiedCosts {
    bool average = false;    // AvgCostExcl was copied
    bool last = false;       // LastCostExcl was copied
    double averageExcl = 0;  // head office's AvgCostExcl
    double lastExcl = 0;     // head office's LastCostExcl
};

// Before the batch, while the item's statements are queued in SQL buffer 1. Each reads head
// office first and then queues, in buffer 1, the delete of the branch's old rows followed by
// head office's rows, so that they commit with the item or not at all (nothing runs a batch
// of its own). False leaves the batch unrun.
bool stkms_RangeKitItems();   // kit components (head-office StockType "K")
bool stkms_RangeSizeItems();  // size rows (head-office SizeItem "Y")
// The balance row of the default warehouse, inserted when the item has none there, else only
// stamped with the date; last in the item's batch, so a stock row costs the branch one batch.
bool stkms_EnsureBalance(const QString& warehouse);

// After a successful batch; each runs its own write. The results only decide whether the
// handler goes on; the trigger row counts as done either way.
bool kitc_CalcKitCost(const QString& StockCode, const QString& Write);  // kit items
bool stkms_RecalcMargins(const CopiedCosts& costs);  // after an update that copied a cost
bool stkms_UploadImage();                            // the item's images

}  // namespace SysStkMaster
