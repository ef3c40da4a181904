/*
 * Describes the copy of SysSalesReps as a CompanyTable (insert columns, a read and a delete for
 * company sCO, and error handlers) and hands it to CopyShapes::copyCompanyTable, whose result
 * becomes the trigger's result.
 */
#include "system/SysSalesReps.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;

namespace SysSalesReps {

bool sysrep_Process() {
    WorkQueries::Hold hold(QStringLiteral("sysrep_Process"), {&vData->vQuery1});
    CopyShapes::CompanyTable copy;
    copy.insert = SysMasterCopy::sameTable(
        QStringLiteral("SysSalesReps"),
        TableCopy::columns(
            QStringLiteral("CO Branch RepCode RepName EarnComm SalesCategory CommissionType "
                           "CommPerWeight BaseLimit BaseGP BelowTargetPerc TargetPerc ExcludePromo "
                           "ExcludeProp10 Telephone EMail"),
            {.reals = {"CommPerWeight", "BaseLimit", "BaseGP", "BelowTargetPerc", "TargetPerc"}}));
    copy.read = {QStringLiteral("SELECT * FROM SysSalesReps WITH (NOLOCK)"),
                 SysMasterCopy::whereCO(sCO)};
    // The delete carries the same company filter as the read, so other companies' representatives
    // in the table are left alone.
    copy.deleteSql = QStringLiteral("DELETE FROM SysSalesReps ") + SysMasterCopy::whereCO(sCO);
    copy.notFound = [] {
        sErrorMsg =
            QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Source Salesrep Data not Found");
        sg_WriteLog(sErrorMsg);
    };
    // The capture copies copy.notFound, so that handler has to be set first. Calling it last
    // leaves the not-found text in sErrorMsg and adds a second log entry.
    copy.readFailed = [notFound = copy.notFound](const QString&) {
        sg_WriteLog(QStringLiteral("SQL ERROR - Reading SysSalesReps : ") + sTrigStockCode);
        notFound();
    };
    // The batch runner's message stands: the deletes and inserts ran, and failed, together.
    copy.batchFailed = [] {};
    return CopyShapes::copyCompanyTable(copy);
}

}  // namespace SysSalesReps
