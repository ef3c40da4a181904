#include "triggers/SysControl.h"

#include "debtors/SysDebContacts.h"
#include "debtors/SysDebJournals.h"
#include "debtors/SysDebMaster.h"
#include "stock/SysStkMaster.h"

namespace SysControl {

// The handlers this build has, under the names the dispatch table gives their entries.
void sc_RegisterHandlers() {
    sc_SetHandler(QStringLiteral("debms_Process"), &SysDebMaster::debms_Process);
    sc_SetHandler(QStringLiteral("debcontacts_Process"), &SysDebContacts::debcontacts_Process);
    sc_SetHandler(QStringLiteral("debj_Process"), &SysDebJournals::debj_Process);
    sc_SetHandler(QStringLiteral("stkms_Process"), &SysStkMaster::stkms_Process);
}

}  // namespace SysControl
