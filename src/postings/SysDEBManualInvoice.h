#pragma once

// Manual invoices raised at head office: their ledger rows reach the branch whole, and the
// account's aged balance is recalculated.
namespace SysDEBManualInvoice {

// The handler of "DEBMIN": status "9", or false with the reason in sErrorMsg.
bool debmin_Process();

}  // namespace SysDEBManualInvoice
