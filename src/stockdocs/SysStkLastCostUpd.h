#pragma once

// One cost pair of one stock item copied from head office into the branch's STKMaster row, with
// one audit row of the exclusive cost, in one batch: "STKLCU" the last cost, "STKACU" the
// average cost. The item is the service's own company and branch and the trigger row's stock
// and link code. The update and its audit row are written whenever both rows exist, also when
// the branch already holds head office's cost.
namespace SysStkLastCostUpd {

// False when head office or the branch lacks the item, a read fails, the audit row is refused
// or the batch fails; the dispatcher then writes its own text for the code.
bool stklcu_Process();
bool stkacu_Process();

}  // namespace SysStkLastCostUpd
