#pragma once

// Deal sheets: head office's purchasing deals with a supplier account (PURDEALHDR, its item lines
// PURDEALDET and their discount steps PURDEALDIS), brought to the branch whole ("STKXBA"), by
// header ("STKXBH") or one item line at a time ("STKXB1" to "STKXB3"), or removed ("STKXBD").
// Each change at the branch is one batch: it lands whole or not at all.
namespace SysStkDealSheets {

// True when done, and when head office has no such deal sheet or line (logged); false when a
// read or a batch fails. "STKXBD" needs nothing of head office.
bool stkxb_Process();

}  // namespace SysStkDealSheets
