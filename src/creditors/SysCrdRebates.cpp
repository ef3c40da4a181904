#include "creditors/SysCrdRebates.h"

namespace SysCrdRebates {
QString crdrb_ErrorMsg;
}  // namespace SysCrdRebates
