/*
 * Replaces the branch's SysBranch rows of one company with those of head office. sysbr_Process
 * only describes the job, as column list, read, delete and what to do on each failure, and
 * CopyShapes::copyCompanyTable carries it out. Failures are reported through sErrorMsg.
 */
#include "system/SysBranch.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;

namespace SysBranch {
namespace {

// Built once and then reused. DisplaySeq is the only column declared as an integer.
const TableCopy::Insert& branchTable() {
    static const TableCopy::Insert t = SysMasterCopy::sameTable(
        QStringLiteral("SysBranch"),
        TableCopy::columns(
            QStringLiteral(
                "CO Branch BRName ShortName BRBusAddress1 BRBusAddress2 BRBusAddress3 "
                "BRBusAddress4 BRPostAddress1 BRPostAddress2 BRPostAddress3 BRPostAddress4 BRTel "
                "BRFax BREmail TradingBranch BranchCategory BranchType Online Licence BRWebSite "
                "Loyalty BRBankName BRBranchName BRBranchCode BRAccNo BRAccName BRRegNo BRVATNo "
                "DisplaySeq DCBranch BRStatusBarColor"),
            {.integers = {"DisplaySeq"}}));
    return t;
}

}  // namespace

bool sysbr_Process() {
    sErrorMsg.clear();
    CopyShapes::CompanyTable copy;
    copy.insert = branchTable();
    // The read and the delete take the same company filter, so the rows removed are those of the
    // company being read.
    copy.read = {QStringLiteral("SELECT * FROM SysBranch WITH (NOLOCK)"),
                 SysMasterCopy::whereCO(sCO), QStringLiteral(" ORDER BY [Branch] ")};
    copy.deleteSql = QStringLiteral("DELETE FROM SysBranch ") + SysMasterCopy::whereCO(sCO);
    copy.notFound = [] {
        sErrorMsg = QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - Source Data not Found : Company - ") + sCO;
        sg_WriteLog(sErrorMsg);
    };
    // Takes its own copy of notFound. After logging the database's message it calls that copy, so
    // a failed read leaves the same sErrorMsg as a company without rows.
    copy.readFailed = [notFound = copy.notFound](const QString& dbMessage) {
        sg_WriteLog(QStringLiteral("[SysBranch-sysbr_GetSourceData] : ERROR - Reading SysBranch ") +
                    sCO + u'\r' + dbMessage);
        notFound();
    };
    // The old rows and the new ones go in one batch, so either failure leaves the old branches.
    copy.batchFailed = [] { sErrorMsg = QStringLiteral("ERROR Writing New Branch Records"); };
    return CopyShapes::copyCompanyTable(copy);
}

}  // namespace SysBranch
