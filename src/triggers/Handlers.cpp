/*
 * Ties text names to the processing functions of the debtor, stock and system classes, one
 * sc_SetHandler call for each name. No processing function runs here, as only its address is
 * handed over. The compiler checks that the function exists but not how the name is spelled, so a
 * mistyped string still builds.
 */
#include "triggers/SysControl.h"

#include "debtors/SysDEBDeals.h"
#include "debtors/SysDEBPreAuth.h"
#include "debtors/SysDebBudgets.h"
#include "debtors/SysDebLookups.h"
#include "debtors/SysDebContacts.h"
#include "debtors/SysDebJournals.h"
#include "debtors/SysDebMaster.h"
#include "stock/SysStkMaster.h"
#include "system/SysBranch.h"
#include "system/SysGLGAccCategory.h"
#include "system/SysGLGAccMaster.h"
#include "system/SysSalesReps.h"
#include "system/SysUserDefinedReps.h"
#include "system/SysUserGroup.h"
#include "system/SysUsers.h"
#include "system/SysVIPProgressLevels.h"

namespace SysControl {

// The handlers this build has, under the names the dispatch table gives their entries.
void sc_RegisterHandlers() {
    sc_SetHandler(QStringLiteral("debcg_Process"), &SysDebGroup::debcg_Process);
    // Three classes have a method called debc1_Process, so these three keys carry the class name
    // in front, as in "SysDebRegion.debc1_Process". Under the bare method name they would share
    // one key and could not be told apart. The other keys are the method name alone, which is
    // unique in this list.
    sc_SetHandler(QStringLiteral("SysDebCategory1.debc1_Process"), &SysDebCategory1::debc1_Process);
    sc_SetHandler(QStringLiteral("SysDebCategory2.debc1_Process"), &SysDebCategory2::debc1_Process);
    sc_SetHandler(QStringLiteral("SysDebRegion.debc1_Process"), &SysDebRegion::debc1_Process);
    sc_SetHandler(QStringLiteral("debar_Process"), &SysDEBArea::debar_Process);
    sc_SetHandler(QStringLiteral("debrt_Process"), &SysDebRoute::debrt_Process);
    sc_SetHandler(QStringLiteral("debcrm_Process"), &SysDebCRMMaster::debcrm_Process);
    sc_SetHandler(QStringLiteral("debbud_Process"), &SysDebBudgets::debbud_Process);
    sc_SetHandler(QStringLiteral("debdl_Process"), &SysDEBDeals::debdl_Process);
    sc_SetHandler(QStringLiteral("debpa_Process"), &SysDEBPreAuth::debpa_Process);
    // Differs from the key above by one letter, debpr against debpa, and belongs to another class.
    // Swapping the two strings would still compile.
    sc_SetHandler(QStringLiteral("debpr_Process"), &SysDebRtnPreAuth::debpr_Process);
    sc_SetHandler(QStringLiteral("debms_Process"), &SysDebMaster::debms_Process);
    sc_SetHandler(QStringLiteral("debcontacts_Process"), &SysDebContacts::debcontacts_Process);
    sc_SetHandler(QStringLiteral("debj_Process"), &SysDebJournals::debj_Process);
    sc_SetHandler(QStringLiteral("stkms_Process"), &SysStkMaster::stkms_Process);
    sc_SetHandler(QStringLiteral("sysusr_Process"), &SysUsers::sysusr_Process);
    // sysusg and sysusr also differ only in their last letter, so key and function must be changed
    // together.
    sc_SetHandler(QStringLiteral("sysusg_Process"), &SysUserGroup::sysusg_Process);
    sc_SetHandler(QStringLiteral("sysudr_Process"), &SysUserDefinedReps::sysudr_Process);
    sc_SetHandler(QStringLiteral("sysbr_Process"), &SysBranch::sysbr_Process);
    sc_SetHandler(QStringLiteral("sysrep_Process"), &SysSalesReps::sysrep_Process);
    sc_SetHandler(QStringLiteral("sgam_Process"), &SysGLGAccMaster::sgam_Process);
    sc_SetHandler(QStringLiteral("sgac_Process"), &SysGLGAccCategory::sgac_Process);
    sc_SetHandler(QStringLiteral("vip_Process"), &SysVIPProgressLevels::vip_Process);
}

}  // namespace SysControl
