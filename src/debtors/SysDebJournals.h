#pragma once

// Debtor journals from head office: the journal's ledger row and its change to the account's
// aged balance, in one batch, once.
namespace SysDebJournals {

// The trigger handler of the "DEBJ" codes; its message is left in sErrorMsg.
bool debj_Process();

}  // namespace SysDebJournals
