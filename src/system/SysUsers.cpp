/*
 * Replaces one user, and that user's rows in five detail tables, selected by user code alone.
 * sysusr_Process refuses a blank code, then gathers the deletes, the SysUser read and the detail
 * reads into one KeyedRows for CopyShapes::copyKeyedRows, whose result it returns. Two values are
 * not taken from the source: the user's default branch and the branch of the form settings. Both
 * are set on copies of the shared table descriptions, which stay unchanged between runs.
 */
#include "system/SysUsers.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/WorkQueries.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;
using CopyTable = TableCopy::Insert;

namespace SysUsers {
namespace {

// Built once and kept constant. UserID is marked as an integer and the ten Limit columns as reals,
// while the other columns carry no type mark.
const CopyTable& sysUser() {
    static const CopyTable t = SysMasterCopy::sameTable(
        QStringLiteral("SysUser"),
        TableCopy::columns(
            QStringLiteral(
                "UserCode UserPswd Username Status DefCO PswdDate DefBranch DefSalesRep DefAccount "
                "DefTillNo InUse UserGroup Supervisor SuperCardNo AllowCash AllowCheques "
                "AllowCreditCards AllowVouchers AllowTransfers AllowWallets AllowTenderType1 "
                "AllowTenderType2 AllowTenderType3 AllowTenderType4 TenderType1 TenderType2 "
                "TenderType3 TenderType4 LimitCash LimitCheques LimitCreditCards LimitVouchers "
                "LimitTransfers LimitWallets LimitTenderType1 LimitTenderType2 LimitTenderType3 "
                "LimitTenderType4 DefWH TenderForm1 TenderForm2 TenderForm3 TenderForm4 License "
                "DefaultPrinter AllowViewCost AllowViewProfit LastLogDate LastLogTime LastLogMacID "
                "LastLogEXE UseSession Email CellNo UserID ProfitCalcCost AllowCCY CCYCode1 "
                "CCYCode2 CCYCode3 CCYCode4 CCYCode5"),
            {.integers = {"UserID"},
             .reals = {"LimitCash", "LimitCheques", "LimitCreditCards", "LimitVouchers",
                       "LimitTransfers", "LimitWallets", "LimitTenderType1", "LimitTenderType2",
                       "LimitTenderType3", "LimitTenderType4"}}));
    return t;
}

// The detail tables in the order they are copied.
const QVector<CopyTable>& details() {
    // These five tables must match the detail tables in sysusr_DeleteSQL. One added only here
    // would be refilled without its old rows being removed; one added only there would be emptied
    // and not refilled.
    static const QVector<CopyTable> t{
        SysMasterCopy::sameTable(
            QStringLiteral("SysUserAccess"),
            TableCopy::columns(
                QStringLiteral("CO Branch UserCode ModCode AccessNo AccessName Options"),
                {.integers = {"AccessNo"}})),
        SysMasterCopy::sameTable(QStringLiteral("SysUserComp"),
                                 TableCopy::columns(QStringLiteral("UserCode CO Branch ModCode"))),
        SysMasterCopy::sameTable(
            QStringLiteral("SysUserForms"),
            TableCopy::columns(
                QStringLiteral("CO Branch UserCode Txtp FormCode FormName PrinterName PrtCopies "
                               "PrtMsgModCode PrtMsgCode DirectPrint"),
                {.integers = {"PrtCopies"}})),
        SysMasterCopy::sameTable(
            QStringLiteral("SysUserMenu"),
            TableCopy::columns(QStringLiteral("CO Branch UserCode ModCode MenuKey Options"))),
        SysMasterCopy::sameTable(
            QStringLiteral("SysUserParam"),
            TableCopy::columns(QStringLiteral("CO Branch UserCode ModCode ParamNo ParamValue"),
                               {.integers = {"ParamNo"}})),
    };
    return t;
}

// There is no company or branch condition, so reads and deletes cover the user's rows in every
// company and branch. The leading blank lets callers append this straight to a table name.
QString whereUser(const QString& code) {
    return QStringLiteral(" WHERE [UserCode] = ") + SqlValues::quote(code);
}

// Serves both a blank code and a code without a source row. The trigger code is read when the
// message is built, so the text names the one being handled.
QString notFound(const QString& code) {
    return QStringLiteral("[sysusr_GetSourceData] \"") + sTrigTxTp +
           QStringLiteral("\" - System user data not found for code \"") + code + u'"';
}

// Returns six statements, the user first and then the details in the order of details(). The blank
// in each head and the one in whereUser add up: code U7 gives "DELETE FROM SysUserComp", two
// blanks, then the WHERE clause.
QStringList sysusr_DeleteSQL(const QString& code) {
    // The blanks after each table name are the statements as the suite has always sent them.
    static const QStringList heads{
        QStringLiteral("DELETE FROM SysUser  "),    QStringLiteral("DELETE FROM SysUserAccess "),
        QStringLiteral("DELETE FROM SysUserComp "), QStringLiteral("DELETE FROM SysUserForms "),
        QStringLiteral("DELETE FROM SysUserMenu "), QStringLiteral("DELETE FROM SysUserParam ")};
    QStringList out;
    for (const QString& h : heads) out << h + whereUser(code);
    return out;
}

}  // namespace

bool sysusr_Process() {
    WorkQueries::Hold hold(QStringLiteral("sysusr_Process"), {&vData->vQuery1});
    const QString code = sTrigAccount;
    // Checked before any statement is built, so a blank code deletes nothing. Trimming serves this
    // test only; the filters below use the code exactly as the trigger gave it.
    if (sg_Trim(code).isEmpty()) {
        sErrorMsg = notFound(code);
        sg_WriteLog(sErrorMsg);
        return false;
    }
    CopyShapes::KeyedRows copy;
    copy.deletes = sysusr_DeleteSQL(code);
    // The default branch of the copy is the branch the trigger was sent to.
    CopyTable user = sysUser();
    // Goes on the local copy because sysUser() returns one shared object. A trigger sent to branch
    // B01 gives this user B01 as default branch, and the next run starts without an override.
    user.overrides = {{QStringLiteral("DefBranch"), SqlValues::quote(sTrigBranch)}};
    copy.head = {{QStringLiteral("SELECT * FROM SysUser"), whereUser(code)},
                 user,
                 SysMasterCopy::remoteReadError(QStringLiteral("sysusr_GetSourceData"),
                                                QStringLiteral("SysUser"))};
    copy.notFound = [code] {
        sErrorMsg = notFound(code);
        sg_WriteLog(sErrorMsg);
    };
    // Taken by value on purpose: the override for SysUserForms changes this copy and not the
    // static list. The other four tables keep the Branch values read from the source.
    for (CopyTable t : details()) {
        // A form setting belongs to no particular branch at the branch itself.
        if (t.table == QLatin1String("SysUserForms"))
            t.overrides = {{QStringLiteral("Branch"), SqlValues::quote(QString())}};
        // The table name completes the label for read errors, as in sysusr_Add_SysUserMenu, so a
        // failed read can be traced to its detail table.
        copy.parts.append(
            {{QStringLiteral("SELECT * FROM ") + t.table, whereUser(code)},
             t,
             SysMasterCopy::remoteReadError(QStringLiteral("sysusr_Add_") + t.table, t.table)});
    }
    return CopyShapes::copyKeyedRows(copy);
}

}  // namespace SysUsers
