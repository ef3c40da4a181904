#include "triggers/SysControl.h"

#include "stock/SysStkMaster.h"

namespace SysControl {

// The handlers this build has, under the names the dispatch table gives their entries.
void sc_RegisterHandlers() {
    sc_SetHandler(QStringLiteral("stkms_Process"), &SysStkMaster::stkms_Process);
}

}  // namespace SysControl
