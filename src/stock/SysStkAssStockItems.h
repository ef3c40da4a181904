#pragma once

// The associated items of one stock item, replaced with head office's list.
namespace SysStkAssStockItems {

bool stkass_Process();

}  // namespace SysStkAssStockItems
