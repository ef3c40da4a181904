#pragma once

// A cheque taken at a till, from head office: the branch's POSCheqMst row of the trigger row's
// company, branch, amount (Text1) and date (CreateDate) updated in place, or else inserted.
namespace SysUpPosCheque {

// The handler of the cheque codes: status "9", or "5" with the reason in sErrorMsg.
bool sud_Process();

}  // namespace SysUpPosCheque
