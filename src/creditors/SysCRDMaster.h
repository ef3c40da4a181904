#pragma once

#include "data/TableCopy.h"

// Creditor accounts from head office: the account inserted or updated with its audit rows in
// one batch, or, for "CRDMSD", deleted (marked deleted while it has creditor transactions).
namespace SysCRDMaster {

// The trigger handler of the "CRDMS" codes; the dispatcher words its failure.
bool crdms_Process();

// The CRDMaster columns an update copies, in its order: all but the key and the three the
// branch keeps once the account exists, texts whole.
const TableCopy::Columns& CRDMasterUpdateColumns();

}  // namespace SysCRDMaster
