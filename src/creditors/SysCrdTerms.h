#pragma once

// Additional terms of a creditor account from head office: one CRDTERMS row per term code, at
// the service's own branch; "CRDATD" deletes the branch's row.
namespace SysCrdTerms {

// The trigger handler of the "CRDAT" codes; the dispatcher words its failure.
bool crdat_Process();

}  // namespace SysCrdTerms
