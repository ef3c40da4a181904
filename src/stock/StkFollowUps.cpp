#include "stock/StkFollowUps.h"

// Placeholders until the kit, size, balance, image and margin companions land: each does
// nothing and lets the handler go on.
namespace SysStkMaster {

bool stkms_RangeKitItems() { return true; }
bool stkms_RangeSizeItems() { return true; }
bool kitc_CalcKitCost(const QString&, const QString&) { return true; }
bool stkms_RecalcMargins() { return true; }
bool stkms_EnsureBalance() { return true; }
bool stkms_UploadImage() { return true; }

}  // namespace SysStkMaster
