#include "system/SysUserGroup.h"

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "system/SysMasterCopy.h"

using namespace SysVoz;
using SysMasterCopy::CopyTable;
using TableCopy::Kind;

namespace SysUserGroup {
namespace {

const CopyTable& groups() {
    static const CopyTable t =
        SysMasterCopy::sameTable(QStringLiteral("SysUserGroup"), {{"CO"},
                                                                  {"UserGroup"},
                                                                  {"GroupDesc"},
                                                                  {"GroupType"},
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
                                                                  {"TenderForm1"},
                                                                  {"TenderForm2"},
                                                                  {"TenderForm3"},
                                                                  {"TenderForm4"},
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
                                                                  {"AllowSaleGroup"},
                                                                  {"BlockSaleGroup"},
                                                                  {"AllowViewCost"},
                                                                  {"AllowViewProfit"},
                                                                  {"PswdExp"},
                                                                  {"PswdExpDays", Kind::Integer},
                                                                  {"ProfitCalcCost"},
                                                                  {"AllowCCY"},
                                                                  {"CCYCode1"},
                                                                  {"CCYCode2"},
                                                                  {"CCYCode3"},
                                                                  {"CCYCode4"},
                                                                  {"CCYCode5"}});
    return t;
}

const CopyTable& access() {
    static const CopyTable t =
        SysMasterCopy::sameTable(QStringLiteral("SysGrpAccess"), {{"CO"},
                                                                  {"UserGroup"},
                                                                  {"ModCode"},
                                                                  {"AccessNo", Kind::Integer},
                                                                  {"AccessName"},
                                                                  {"Options"}});
    return t;
}

const CopyTable& params() {
    static const CopyTable t = SysMasterCopy::sameTable(
        QStringLiteral("SysGrpParam"),
        {{"CO"}, {"UserGroup"}, {"ModCode"}, {"ParamNo", Kind::Integer}, {"ParamValue"}});
    return t;
}

SysMasterCopy::KeyedPart part(const CopyTable& t, const QString& select, const QString& co) {
    return {{select, SysMasterCopy::whereCO(co), QStringLiteral(" ORDER BY [UserGroup] ")},
            t,
            {},
            SysMasterCopy::remoteReadError(QStringLiteral("sysusg_GetSourceData"), t.source)};
}

}  // namespace

bool sysusg_Process() {
    sErrorMsg.clear();
    SysMasterCopy::CloseOnExit closer{&vData->rQuery1, &vData->rQuery2, &vData->rQuery3};
    const QString co = sTrigCO;
    SysMasterCopy::KeyedCopy copy;
    for (const CopyTable* t : {&groups(), &access(), &params()})
        copy.deletes << QStringLiteral("DELETE FROM ") + t->source + SysMasterCopy::whereCO(co);
    copy.head = part(groups(), QStringLiteral("SELECT * FROM SysUserGroup WITH (NOLOCK) "), co);
    copy.notFound = QStringLiteral("[sysusg_GetSourceData] \"") + sTrigTxTp +
                    QStringLiteral("\" - System user groups data not found for company \"") + co +
                    u'"';
    copy.parts = {part(access(), QStringLiteral("SELECT * FROM SysGrpAccess WITH (NOLOCK)"), co),
                  part(params(), QStringLiteral("SELECT * FROM SysGrpParam WITH (NOLOCK)"), co)};
    return SysMasterCopy::copyKeyedRows(copy);
}

}  // namespace SysUserGroup
