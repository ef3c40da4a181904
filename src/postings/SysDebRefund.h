#pragma once

// Refunds to debtors, raised at head office as a journal (one DEBTxan row): the row reaches the
// branch ledger once, with its amount added to the account's aged balance, in one batch.
namespace SysDebRefund {

// The handler of the codes beginning "DEBR": true when copied, already held or when head office
// has no such journal (a region or route row); false with the reason in sErrorMsg when a read
// fails, the balance change is refused or the batch fails.
bool debr_Process();

}  // namespace SysDebRefund
