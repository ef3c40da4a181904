#pragma once

// The alternate stock codes of one item, both the item's own and those naming it as the alternate.
namespace SysStkAltStockCodes {

bool stkast_Process();

}  // namespace SysStkAltStockCodes
