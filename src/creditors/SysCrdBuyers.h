#pragma once

// The company's purchasing buyers: each trigger replaces the branch's rows with head office's.
namespace SysCrdHeadBuyer {
// CRDHBY: the head buyers together with the buyers, read first, replaced in one batch.
bool shb_Process();
}  // namespace SysCrdHeadBuyer
namespace SysCrdBuyer {
// CRDBUY: the buyers alone; head office holding none leaves the branch with none.
bool scb_Process();
}  // namespace SysCrdBuyer
