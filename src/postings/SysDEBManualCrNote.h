#pragma once

// Manual credit notes raised at head office: their ledger rows reach the branch whole, and the
// account's aged balance is recalculated.
namespace SysDEBManualCrNote {

// The handler of "DEBMCR": status "9", or false with the reason in sErrorMsg.
bool debmcr_Process();

}  // namespace SysDEBManualCrNote
