/*
 * Replaces the user groups of the trigger's company together with their access rights and
 * parameters. Three constant table descriptions supply the table names and columns, and part()
 * joins each to its read and its error handler. sysusg_Process assembles these into one KeyedRows,
 * with the groups as head and the other two as parts, and returns what CopyShapes::copyKeyedRows
 * makes of it.
 */
#include "system/SysUserGroup.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;
using CopyTable = TableCopy::Insert;

namespace SysUserGroup {
namespace {

// Built on first use and shared by later runs. PswdExpDays is marked as an integer and the ten
// Limit columns as reals; the other columns carry no type mark.
const CopyTable& groups() {
    static const CopyTable t = SysMasterCopy::sameTable(
        QStringLiteral("SysUserGroup"),
        TableCopy::columns(
            QStringLiteral(
                "CO UserGroup GroupDesc GroupType AllowCash AllowCheques AllowCreditCards "
                "AllowVouchers AllowTransfers AllowWallets AllowTenderType1 AllowTenderType2 "
                "AllowTenderType3 AllowTenderType4 TenderType1 TenderType2 TenderType3 TenderType4 "
                "TenderForm1 TenderForm2 TenderForm3 TenderForm4 LimitCash LimitCheques "
                "LimitCreditCards LimitVouchers LimitTransfers LimitWallets LimitTenderType1 "
                "LimitTenderType2 LimitTenderType3 LimitTenderType4 AllowSaleGroup BlockSaleGroup "
                "AllowViewCost AllowViewProfit PswdExp PswdExpDays ProfitCalcCost AllowCCY "
                "CCYCode1 CCYCode2 CCYCode3 CCYCode4 CCYCode5"),
            {.integers = {"PswdExpDays"},
             .reals = {"LimitCash", "LimitCheques", "LimitCreditCards", "LimitVouchers",
                       "LimitTransfers", "LimitWallets", "LimitTenderType1", "LimitTenderType2",
                       "LimitTenderType3", "LimitTenderType4"}}));
    return t;
}

const CopyTable& access() {
    static const CopyTable t = SysMasterCopy::sameTable(
        QStringLiteral("SysGrpAccess"),
        TableCopy::columns(QStringLiteral("CO UserGroup ModCode AccessNo AccessName Options"),
                           {.integers = {"AccessNo"}}));
    return t;
}

const CopyTable& params() {
    static const CopyTable t = SysMasterCopy::sameTable(
        QStringLiteral("SysGrpParam"),
        TableCopy::columns(QStringLiteral("CO UserGroup ModCode ParamNo ParamValue"),
                           {.integers = {"ParamNo"}}));
    return t;
}

// The select text and the table description arrive separately, so the caller must name the same
// table in both. The fixed ordering works for all three tables because each has a UserGroup
// column.
CopyShapes::KeyedPart part(const CopyTable& t, const QString& select, const QString& co) {
    return {{select, SysMasterCopy::whereCO(co), QStringLiteral(" ORDER BY [UserGroup] ")},
            t,
            SysMasterCopy::remoteReadError(QStringLiteral("sysusg_GetSourceData"), t.table)};
}

}  // namespace

bool sysusg_Process() {
    sErrorMsg.clear();
    WorkQueries::Hold hold(QStringLiteral("sysusg_Process"), {&vData->rQuery3});
    // One local copy serves the deletes, the reads and the not-found message, so they all speak of
    // the same company.
    const QString co = sTrigCO;
    CopyShapes::KeyedRows copy;
    // No blank is added after the table name, so the one before the condition has to come from
    // whereCO. The table name comes from the same description that the insert uses.
    for (const CopyTable* t : {&groups(), &access(), &params()})
        copy.deletes << QStringLiteral("DELETE FROM ") + t->table + SysMasterCopy::whereCO(co);
    copy.head = part(groups(), QStringLiteral("SELECT * FROM SysUserGroup WITH (NOLOCK) "), co);
    copy.notFound = [co] {
        sErrorMsg = QStringLiteral("[sysusg_GetSourceData] \"") + sTrigTxTp +
                    QStringLiteral("\" - System user groups data not found for company \"") + co +
                    u'"';
        sg_WriteLog(sErrorMsg);
    };
    // The access rights and parameters are read with the head's company filter, not group by
    // group.
    copy.parts = {part(access(), QStringLiteral("SELECT * FROM SysGrpAccess WITH (NOLOCK)"), co),
                  part(params(), QStringLiteral("SELECT * FROM SysGrpParam WITH (NOLOCK)"), co)};
    return CopyShapes::copyKeyedRows(copy);
}

}  // namespace SysUserGroup
