#include "creditors/SysPURCompetitors.h"
#include "creditors/SysPurDeals.h"
#include "creditors/SysPurOCFormula.h"
#include "creditors/SysPurOrder.h"
#include "debtors/SysDEBDeals.h"
#include "debtors/SysDEBPreAuth.h"
#include "debtors/SysDebBudgets.h"
#include "debtors/SysDebContacts.h"
#include "debtors/SysDebJournals.h"
#include "debtors/SysDebLookups.h"
#include "debtors/SysDebMaster.h"
#include "postings/SysUploadDoc.h"
#include "stock/SysSTKDocPreAuth.h"
#include "stock/SysSTKPrice.h"
#include "stock/SysStkAltBarcode.h"
#include "stock/SysStkAltStockCodes.h"
#include "stock/SysStkAltSuppliers.h"
#include "stock/SysStkAssStockItems.h"
#include "stock/SysStkBillOfMaterial.h"
#include "stock/SysStkMaster.h"
#include "stock/SysStkPack.h"
#include "stock/SysStkRefTables.h"
#include "stock/SysStkSeason.h"
#include "stock/SysStkSizeItem.h"
#include "stock/SysStkVariant.h"
#include "stock/SysStkVariantPromo.h"
#include "stockdocs/vcWriteGRV.h"
#include "system/SysBranch.h"
#include "system/SysGLGAccCategory.h"
#include "system/SysGLGAccMaster.h"
#include "system/SysSalesReps.h"
#include "system/SysUserDefinedReps.h"
#include "system/SysUserGroup.h"
#include "system/SysUsers.h"
#include "system/SysVIPProgressLevels.h"
#include "triggers/SysControl.h"

namespace SysControl {

// The handlers this build has, under the names the dispatch table gives their entries.
void sc_RegisterHandlers() {
    sc_SetGrvWriter(&vcWriteGRV::grv_Write);
    sc_SetHandler(QStringLiteral("debcg_Process"), &SysDebGroup::debcg_Process);
    sc_SetHandler(QStringLiteral("SysDebCategory1.debc1_Process"), &SysDebCategory1::debc1_Process);
    sc_SetHandler(QStringLiteral("SysDebCategory2.debc1_Process"), &SysDebCategory2::debc1_Process);
    sc_SetHandler(QStringLiteral("SysDebRegion.debc1_Process"), &SysDebRegion::debc1_Process);
    sc_SetHandler(QStringLiteral("debar_Process"), &SysDEBArea::debar_Process);
    sc_SetHandler(QStringLiteral("debrt_Process"), &SysDebRoute::debrt_Process);
    sc_SetHandler(QStringLiteral("debcrm_Process"), &SysDebCRMMaster::debcrm_Process);
    sc_SetHandler(QStringLiteral("debbud_Process"), &SysDebBudgets::debbud_Process);
    sc_SetHandler(QStringLiteral("debdl_Process"), &SysDEBDeals::debdl_Process);
    sc_SetHandler(QStringLiteral("debpa_Process"), &SysDEBPreAuth::debpa_Process);
    sc_SetHandler(QStringLiteral("debpr_Process"), &SysDebRtnPreAuth::debpr_Process);
    sc_SetHandler(QStringLiteral("debms_Process"), &SysDebMaster::debms_Process);
    sc_SetHandler(QStringLiteral("debcontacts_Process"), &SysDebContacts::debcontacts_Process);
    sc_SetHandler(QStringLiteral("debj_Process"), &SysDebJournals::debj_Process);
    sc_SetHandler(QStringLiteral("SysUploadDoc.sud_Process"), &SysUploadDoc::sud_Process);
    sc_SetHandler(QStringLiteral("stkms_Process"), &SysStkMaster::stkms_Process);
    sc_SetHandler(QStringLiteral("stksp_Process"), &SysSTKPrice::stksp_Process);
    sc_SetHandler(QStringLiteral("stkab_Process"), &SysStkAltBarcode::stkab_Process);
    sc_SetHandler(QStringLiteral("stkas_Process"), &SysStkAltSuppliers::stkas_Process);
    sc_SetHandler(QStringLiteral("stkast_Process"), &SysStkAltStockCodes::stkast_Process);
    sc_SetHandler(QStringLiteral("stkps_Process"), &SysStkPack::stkps_Process);
    sc_SetHandler(QStringLiteral("stksn_Process"), &SysStkSeason::stksn_Process);
    sc_SetHandler(QStringLiteral("stkvr_Process"), &SysStkVariant::stkvr_Process);
    sc_SetHandler(QStringLiteral("stkvx_Process"), &SysStkVariantPromo::stkvx_Process);
    sc_SetHandler(QStringLiteral("stkass_Process"), &SysStkAssStockItems::stkass_Process);
    sc_SetHandler(QStringLiteral("stkbom_Process"), &SysStkBillOfMaterial::stkbom_Process);
    sc_SetHandler(QStringLiteral("stksize_Process"), &SysStkSizeItem::stksize_Process);
    sc_SetHandler(QStringLiteral("stksra_Process"), &SysSTKDocPreAuth::stksra_Process);
    sc_SetHandler(QStringLiteral("stkc0_Process"), &SysSTKCategory0::stkc0_Process);
    sc_SetHandler(QStringLiteral("stkc1_Process"), &SysSTKCategory1::stkc1_Process);
    sc_SetHandler(QStringLiteral("stkc2_Process"), &SysSTKCategory2::stkc2_Process);
    sc_SetHandler(QStringLiteral("stkc3_Process"), &SysSTKCategory3::stkc3_Process);
    sc_SetHandler(QStringLiteral("stkc4_Process"), &SysSTKCategory4::stkc4_Process);
    sc_SetHandler(QStringLiteral("stkdep_Process"), &SysStkDept::stkdep_Process);
    sc_SetHandler(QStringLiteral("stksd_Process"), &SysStkSubDept::stksd_Process);
    sc_SetHandler(QStringLiteral("stkpr_Process"), &SysStkProperty::stkpr_Process);
    sc_SetHandler(QStringLiteral("stkbrd_Process"), &SysSTKBrands::stkbrd_Process);
    sc_SetHandler(QStringLiteral("stkuom_Process"), &SysSTKUOMUnits::stkuom_Process);
    sc_SetHandler(QStringLiteral("stkumc_Process"), &SysSTKUOMConversion::stkumc_Process);
    sc_SetHandler(QStringLiteral("stkpct_Process"), &SysSTKUOMContainer::stkpct_Process);
    sc_SetHandler(QStringLiteral("stkpkg_Process"), &SysSTKUOMPackage::stkpkg_Process);
    sc_SetHandler(QStringLiteral("sysusr_Process"), &SysUsers::sysusr_Process);
    sc_SetHandler(QStringLiteral("sysusg_Process"), &SysUserGroup::sysusg_Process);
    sc_SetHandler(QStringLiteral("sysudr_Process"), &SysUserDefinedReps::sysudr_Process);
    sc_SetHandler(QStringLiteral("sysbr_Process"), &SysBranch::sysbr_Process);
    sc_SetHandler(QStringLiteral("sysrep_Process"), &SysSalesReps::sysrep_Process);
    sc_SetHandler(QStringLiteral("sgam_Process"), &SysGLGAccMaster::sgam_Process);
    sc_SetHandler(QStringLiteral("sgac_Process"), &SysGLGAccCategory::sgac_Process);
    sc_SetHandler(QStringLiteral("vip_Process"), &SysVIPProgressLevels::vip_Process);
    sc_SetHandler(QStringLiteral("puro_Process"), &SysPurOrder::puro_Process);
    sc_SetHandler(QStringLiteral("purc_Process"), &SysPURCompetitors::purc_Process);
    sc_SetHandler(QStringLiteral("puroc_Process"), &SysPurOCFormula::puroc_Process);
    sc_SetHandler(QStringLiteral("purdls_Process"), &SysPurDeals::purdls_Process);
}

}  // namespace SysControl
