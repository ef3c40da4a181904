#pragma once

#include <QString>

namespace SysCrdRebates {
// The rebate-code handler leaves its message here rather than in sErrorMsg.
extern QString crdrb_ErrorMsg;
}  // namespace SysCrdRebates
