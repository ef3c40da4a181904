#pragma once

// The branch's purchasing data of a creditor account from head office: the account's
// CrdBranchInfo rows of the service's own branch replaced in one batch; "CRDBRD" only deletes.
namespace SysCrdBranch {

// The trigger handler of the "CRDBR" codes; the dispatcher words its failure.
bool crdbr_Process();

}  // namespace SysCrdBranch
