#pragma once

// A point-of-sale voucher from head office: the branch's POSVouchers row of the trigger row's
// company, branch and voucher number updated in place, or else inserted.
namespace SysUpPosVoucher {

// The handler of the voucher codes: status "9", or "5" with the reason in sErrorMsg.
bool sud_Process();

}  // namespace SysUpPosVoucher
