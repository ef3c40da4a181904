#include "system/SysSalesReps.h"

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;
using TableCopy::Kind;

namespace SysSalesReps {

bool sysrep_Process() {
    SysMasterCopy::CloseOnExit closer{&vData->vQuery1, &vData->rQuery1};
    SysMasterCopy::CompanyTableCopy copy;
    copy.table =
        SysMasterCopy::sameTable(QStringLiteral("SysSalesReps"), {{"CO"},
                                                                  {"Branch"},
                                                                  {"RepCode"},
                                                                  {"RepName"},
                                                                  {"EarnComm"},
                                                                  {"SalesCategory"},
                                                                  {"CommissionType"},
                                                                  {"CommPerWeight", Kind::Real},
                                                                  {"BaseLimit", Kind::Real},
                                                                  {"BaseGP", Kind::Real},
                                                                  {"BelowTargetPerc", Kind::Real},
                                                                  {"TargetPerc", Kind::Real},
                                                                  {"ExcludePromo"},
                                                                  {"ExcludeProp10"},
                                                                  {"Telephone"},
                                                                  {"EMail"}});
    copy.read = {QStringLiteral("SELECT * FROM SysSalesReps WITH (NOLOCK)"),
                 SysMasterCopy::whereCO(sCO)};
    copy.deleteSql = QStringLiteral("DELETE FROM SysSalesReps ") + SysMasterCopy::whereCO(sCO);
    copy.notFound = [] {
        sErrorMsg =
            QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Source Salesrep Data not Found");
        sg_WriteLog(sErrorMsg);
    };
    copy.readFailed = [notFound = copy.notFound](const QString&) {
        sg_WriteLog(QStringLiteral("SQL ERROR - Reading SysSalesReps : ") + sTrigStockCode);
        notFound();
    };
    // The batch runner's message stands: the deletes and inserts ran, and failed, together.
    copy.batchFailed = [] {};
    return SysMasterCopy::copyCompanyTable(copy);
}

}  // namespace SysSalesReps
