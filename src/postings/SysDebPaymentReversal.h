#pragma once

// The posting of the reversal of a debtor payment into the branch's debtor ledger, after the
// document's upload: one ledger row, then the account's aged balances rebuilt.
namespace SysDebPaymentReversal {

// The handler entry: true when the ledger row was committed; false with status "9" for a
// document posted before, or "5" and the reason.
bool spr_Process();

}  // namespace SysDebPaymentReversal
