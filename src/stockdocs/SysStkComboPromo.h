#pragma once

// Combo promotions: a set of items sold together for one price. Head office's header and lines
// are copied to the branch whole, then worked out again from the branch's own costs and prices,
// and the offline tills told.
namespace SysStkComboPromo {

// The handler of the "STKCX" codes: "STKCXD" removes the branch copy, every other code replaces
// and recalculates it. False with the reason in sErrorMsg.
bool stkcx_Process();

// Removes the branch header and lines of the combo in one batch.
bool stkcx_DeleteCombo();
// Reads head office's header and lines, then replaces the branch copy in one batch.
bool stkcx_CreateCombo();

}  // namespace SysStkComboPromo
