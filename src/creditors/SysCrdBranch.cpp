/*
 * Brings the CrdBranchInfo rows of one creditor account in line with head office, for the company,
 * branch and account held in sCO, sBranch and sTrigAccount. crdbr_Process either runs the delete
 * by itself or hands CopyShapes::replace the delete, the head-office read and the insert together.
 * The number of rows read then decides whether they are copied or the branch is only emptied.
 * Failure texts go to sErrorMsg and the log.
 */
#include "creditors/SysCrdBranch.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysCrdBranch {

namespace {

// Used by both paths of crdbr_Process. Its three key columns must stay those of crdbr_SourceLines:
// a wider condition here would delete rows the read does not bring back.
QString crdbr_Delete() {
    return QStringLiteral("DELETE FROM CrdBranchInfo ") + QStringLiteral(" WHERE [CO] = ") +
           quote(sCO) + QStringLiteral(" AND [Branch] = ") + quote(sBranch) +
           QStringLiteral(" AND [Account] = ") + quote(sTrigAccount);
}

QStringList crdbr_SourceLines() {
    return {QStringLiteral("SELECT * FROM CRDBranchInfo "),
            QStringLiteral(" WHERE [CO] = ") + quote(sCO),
            QStringLiteral(" AND [Branch] = ") + quote(sBranch),
            QStringLiteral(" AND [Account] = ") + quote(sTrigAccount)};
}

// The source is read with SELECT *, but only the columns named here reach the branch, so a new
// column has to be added to this list to be carried over.
TableCopy::Insert crdbr_Insert() {
    return {.table = QStringLiteral("CrdBranchInfo"),
            .head = QStringLiteral("INSERT INTO CrdBranchInfo ( "),
            .list = TableCopy::columnList(
                QStringLiteral(
                    "[CO], [Branch], [Account], [Buyer], [AvgStkBulk], [AvgStkReplenish], "
                    "[Buffer], [LeadTime], [OrderCalender], [DeliveryCalender], [MinimumGP], "
                    "[CountDay], [DTODate], [DTOTime], [DTOUser], [DTOMacID], [SalesMonths], "
                    "[MinimumFactor], [MaximumFactor], [PurCardRule], [BulkFormula], "
                    "[ReplenishFormula], [PeriodDays], [Periods], [PeriodOrder], "
                    "[PeriodAvgCalcInd]"),
                {.integers = {QStringLiteral("AvgStkBulk"), QStringLiteral("AvgStkReplenish"),
                              QStringLiteral("Buffer"), QStringLiteral("LeadTime"),
                              QStringLiteral("CountDay"), QStringLiteral("SalesMonths"),
                              QStringLiteral("MinimumFactor"), QStringLiteral("MaximumFactor"),
                              QStringLiteral("PeriodDays"), QStringLiteral("Periods"),
                              QStringLiteral("PeriodOrder")},
                 .reals = {QStringLiteral("MinimumGP")}})};
}

}  // namespace

bool crdbr_Process() {
    // The delete code removes the account's rows; head office is not asked.
    if (sTrigTxTp == QLatin1String("CRDBRD")) return CopyShapes::runBatch({crdbr_Delete()});
    // The catch takes every exception and rethrows the same one, so clearing the queue does not
    // hide the failure from the caller.
    try {
        // Head office first: its rows replace the branch's in one batch, or nothing changes.
        return CopyShapes::replace(
            {.holder = QStringLiteral("crdbr_Process"),
             .deletes = {crdbr_Delete()},
             .sources = {{.query = &vData->rQuery1,
                          .lines = crdbr_SourceLines(),
                          .insert = crdbr_Insert(),
                          .readFailed =
                              [](const QString& m) {
                                  sErrorMsg = QStringLiteral(
                                                  "SQL ERROR - Reading Source CRDBranchInfo : ") +
                                              sTrigAccount + u'\r' + m;
                                  sg_WriteLog(sErrorMsg);
                              }}},
             .judge = [](const QVector<int>& rows) {
                 // There is one source, so its count is entry 0; value(0) also gives 0 for an
                 // empty vector. A count of 3 copies, a count of 0 goes on to the delete alone.
                 if (rows.value(0) > 0) return CopyShapes::Verdict::Copy;
                 // Head office holds none for this branch: the branch keeps none either.
                 sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") +
                             sTrigStockCode);
                 return CopyShapes::Verdict::DeleteOnly;
             }});
    } catch (...) {
        sg_ClearSQL(1);  // the deletes queued so far must not run with a later batch
        throw;
    }
}

}  // namespace SysCrdBranch
