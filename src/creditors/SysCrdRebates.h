#pragma once

#include <QString>

namespace SysCrdRebates {
// The rebate-code handler leaves its message here rather than in sErrorMsg.
extern QString crdrb_ErrorMsg;
// The failure text the rebate handler registers with its entry.
inline QString crdrb_Failure() { return crdrb_ErrorMsg; }
}  // namespace SysCrdRebates
