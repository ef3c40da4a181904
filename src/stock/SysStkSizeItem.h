#pragma once

// The size rows of a stock code, replaced with head office's in one batch.
namespace SysStkSizeItem {

bool stksize_Process();

}  // namespace SysStkSizeItem
