#include "system/SysUsers.h"

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;
using SysMasterCopy::CopyTable;
using TableCopy::Kind;

namespace SysUsers {
namespace {

const CopyTable& sysUser() {
    static const CopyTable t =
        SysMasterCopy::sameTable(QStringLiteral("SysUser"), {{"UserCode"},
                                                             {"UserPswd"},
                                                             {"Username"},
                                                             {"Status"},
                                                             {"DefCO"},
                                                             {"PswdDate", Kind::Date},
                                                             {"DefBranch"},
                                                             {"DefSalesRep"},
                                                             {"DefAccount"},
                                                             {"DefTillNo"},
                                                             {"InUse"},
                                                             {"UserGroup"},
                                                             {"Supervisor"},
                                                             {"SuperCardNo"},
                                                             {"AllowCash"},
                                                             {"AllowCheques"},
                                                             {"AllowCreditCards"},
                                                             {"AllowVouchers"},
                                                             {"AllowTransfers"},
                                                             {"AllowWallets"},
                                                             {"AllowTenderType1"},
                                                             {"AllowTenderType2"},
                                                             {"AllowTenderType3"},
                                                             {"AllowTenderType4"},
                                                             {"TenderType1"},
                                                             {"TenderType2"},
                                                             {"TenderType3"},
                                                             {"TenderType4"},
                                                             {"LimitCash", Kind::Real},
                                                             {"LimitCheques", Kind::Real},
                                                             {"LimitCreditCards", Kind::Real},
                                                             {"LimitVouchers", Kind::Real},
                                                             {"LimitTransfers", Kind::Real},
                                                             {"LimitWallets", Kind::Real},
                                                             {"LimitTenderType1", Kind::Real},
                                                             {"LimitTenderType2", Kind::Real},
                                                             {"LimitTenderType3", Kind::Real},
                                                             {"LimitTenderType4", Kind::Real},
                                                             {"DefWH"},
                                                             {"TenderForm1"},
                                                             {"TenderForm2"},
                                                             {"TenderForm3"},
                                                             {"TenderForm4"},
                                                             {"License"},
                                                             {"DefaultPrinter"},
                                                             {"AllowViewCost"},
                                                             {"AllowViewProfit"},
                                                             {"LastLogDate", Kind::Date},
                                                             {"LastLogTime"},
                                                             {"LastLogMacID"},
                                                             {"LastLogEXE"},
                                                             {"UseSession"},
                                                             {"Email"},
                                                             {"CellNo"},
                                                             {"UserID", Kind::Integer},
                                                             {"ProfitCalcCost"},
                                                             {"AllowCCY"},
                                                             {"CCYCode1"},
                                                             {"CCYCode2"},
                                                             {"CCYCode3"},
                                                             {"CCYCode4"},
                                                             {"CCYCode5"}});
    return t;
}

// The detail tables in the order they are copied.
const QVector<CopyTable>& details() {
    static const QVector<CopyTable> t{
        SysMasterCopy::sameTable(QStringLiteral("SysUserAccess"), {{"CO"},
                                                                   {"Branch"},
                                                                   {"UserCode"},
                                                                   {"ModCode"},
                                                                   {"AccessNo", Kind::Integer},
                                                                   {"AccessName"},
                                                                   {"Options"}}),
        SysMasterCopy::sameTable(QStringLiteral("SysUserComp"),
                                 {{"UserCode"}, {"CO"}, {"Branch"}, {"ModCode"}}),
        SysMasterCopy::sameTable(QStringLiteral("SysUserForms"), {{"CO"},
                                                                  {"Branch"},
                                                                  {"UserCode"},
                                                                  {"Txtp"},
                                                                  {"FormCode"},
                                                                  {"FormName"},
                                                                  {"PrinterName"},
                                                                  {"PrtCopies", Kind::Integer},
                                                                  {"PrtMsgModCode"},
                                                                  {"PrtMsgCode"},
                                                                  {"DirectPrint"}}),
        SysMasterCopy::sameTable(
            QStringLiteral("SysUserMenu"),
            {{"CO"}, {"Branch"}, {"UserCode"}, {"ModCode"}, {"MenuKey"}, {"Options"}}),
        SysMasterCopy::sameTable(QStringLiteral("SysUserParam"), {{"CO"},
                                                                  {"Branch"},
                                                                  {"UserCode"},
                                                                  {"ModCode"},
                                                                  {"ParamNo", Kind::Integer},
                                                                  {"ParamValue"}}),
    };
    return t;
}

QString whereUser(const QString& code) {
    return QStringLiteral(" WHERE [UserCode] = ") + SqlValues::quote(code);
}

QString notFound(const QString& code) {
    return QStringLiteral("[sysusr_GetSourceData] \"") + sTrigTxTp +
           QStringLiteral("\" - System user data not found for code \"") + code + u'"';
}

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
    SysMasterCopy::CloseOnExit closer{&vData->vQuery1, &vData->rQuery1, &vData->rQuery2};
    const QString code = sTrigAccount;
    if (sg_Trim(code).isEmpty()) {
        sErrorMsg = notFound(code);
        sg_WriteLog(sErrorMsg);
        return false;
    }
    SysMasterCopy::KeyedCopy copy;
    copy.deletes = sysusr_DeleteSQL(code);
    // The default branch of the copy is the branch the trigger was sent to.
    copy.head = {{QStringLiteral("SELECT * FROM SysUser"), whereUser(code)},
                 sysUser(),
                 {{QStringLiteral("DefBranch"), SqlValues::quote(sTrigBranch)}},
                 SysMasterCopy::remoteReadError(QStringLiteral("sysusr_GetSourceData"),
                                                QStringLiteral("SysUser"))};
    copy.notFound = notFound(code);
    for (const CopyTable& t : details()) {
        TableCopy::Overrides o;
        // A form setting belongs to no particular branch at the branch itself.
        if (t.source == QLatin1String("SysUserForms"))
            o = {{QStringLiteral("Branch"), SqlValues::quote(QString())}};
        copy.parts.append(
            {{QStringLiteral("SELECT * FROM ") + t.source, whereUser(code)},
             t,
             o,
             SysMasterCopy::remoteReadError(QStringLiteral("sysusr_Add_") + t.source, t.source)});
    }
    return SysMasterCopy::copyKeyedRows(copy);
}

}  // namespace SysUsers
