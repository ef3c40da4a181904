#pragma once

// Deal sheets: head office's purchasing deals with a supplier account (PURDEALHDR, its item lines
// PURDEALDET and their discount steps PURDEALDIS), brought to the branch whole ("STKXBA"), by
// header ("STKXBH") or one item line at a time ("STKXB1" to "STKXB3"), or removed ("STKXBD").
// Each change at the branch is one batch: it lands whole or not at all.
namespace SysStkDealSheets {

// Every change is keyed by the deal sheet's supplier account too (the trigger row's, or head
// office's header's; "STKXBD" takes the trigger row's alone): a supplier deal of another account
// and the same number shares the tables and is left alone. True when done, and when head office has
// no such deal sheet or line (logged); false when a read or a batch fails, or when the account
// cannot be known.
bool stkxb_Process();

}  // namespace SysStkDealSheets
