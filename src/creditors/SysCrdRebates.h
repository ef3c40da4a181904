#pragma once

#include <QString>

// Supplier rebates: whole rebate agreements, and the value scale of one rebate number.
namespace SysCrdRebates {
// The rebate-code handler leaves its message here rather than in sErrorMsg.
extern QString crdrb_ErrorMsg;
// The failure text the rebate handler registers with its entry.
inline QString crdrb_Failure() { return crdrb_ErrorMsg; }

// CRDXA: the agreement of the trigger's account, sub-account and rebate number (DocNo), with
// its details, branches, products, departments and scale: every table is read from head office
// first, then the branch's copy is deleted and the new one inserted in one batch.
bool crdxa_Process();
}  // namespace SysCrdRebates

namespace SysCRDRebateScales {
// CRDRS: the value scale of the rebate number in Text1; each head-office row updates the
// branch row of its sequence number, or is inserted. CRDRSD removes the branch rows whose
// sequence number head office no longer holds.
bool crdrs_Process();
}  // namespace SysCRDRebateScales
