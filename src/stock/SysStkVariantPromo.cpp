#include "stock/SysStkVariantPromo.h"

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "stock/StkCopyShapes.h"
#include "stock/SysStkVariant.h"

using namespace SysVoz;

namespace SysStkVariantPromo {

bool stkvx_Process() {
    using namespace StkCopyShapes;
    sErrorMsg.clear();
    const QStringList key{QStringLiteral(" WHERE [CO] = ") + q(sCO),
                          QStringLiteral(" AND [Branch] = ") + q(sBranch),
                          QStringLiteral(" AND [VarPromNo] = ") + q(sTrigDocNo)};
    Copy c;
    c.deletes << QStringLiteral("DELETE FROM STKVarPromHdr ") + key.join(QString())
              << QStringLiteral("DELETE FROM STKVarPromDet ") + key.join(QString());
    if (sTrigTxTp == QLatin1String("STKVXD")) {
        sg_ClearSQL(1);
        for (const QString& d : c.deletes) sg_AddSQL(d);
        return sg_ExecSQL(1);
    }
    auto failed = [](const QString& table) {
        return [table](const QString& err) {
            sErrorMsg = QStringLiteral("SQL Error - Reading ") + table + QStringLiteral(": ") + err;
            sg_WriteLog(sErrorMsg);
        };
    };
    c.sources
        << Source{&vData->rQuery1,
                  QStringList{QStringLiteral("SELECT * FROM STKVarPromHdr WITH (NOLOCK)")} + key,
                  {QStringLiteral("STKVarPromHdr"), QStringLiteral("INSERT INTO STKVarPromHdr ( "),
                   QStringLiteral("[CO], [Branch], [VarPromNo], [Description], [FromDate], "
                                  "[ToDate], [VIPProgressLevel], "
                                  "[VarPromType], [Status], [PromoColour], [DTODate], [DTOTime], "
                                  "[DTOUser], [DTOMacID]"),
                   columns(QStringLiteral(
                       "CO Branch VarPromNo:int Description FromDate ToDate VIPProgressLevel "
                       "VarPromType Status PromoColour")),
                   true},
                  true,
                  failed(QStringLiteral("STKVarPromHdr"))}
        << Source{
               &vData->rQuery2,
               QStringList{QStringLiteral("SELECT * FROM STKVarPromDet WITH (NOLOCK)")} + key,
               {QStringLiteral("STKVarPromDet"), QStringLiteral("INSERT INTO STKVarPromDet ( "),
                QStringLiteral(
                    "[CO], [Branch], [Varpromno], [VariantCode], [FromQty], [ToQty], [PriceCode],"
                    "[Excl], [Incl], [VATCode], [OnlineRange]"),
                columns(QStringLiteral(
                    "CO Branch Varpromno:int VariantCode FromQty:dec ToQty:dec PriceCode "
                    "Excl:dec Incl:dec VATCode OnlineRange"))},
               false,
               failed(QStringLiteral("STKVarPromDet"))};
    // A promotion head office no longer holds whole is removed at the branch, and the row fails.
    c.judge = [](const QVector<int>& rows) {
        if (rows[0] == 0) {
            sErrorMsg = u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found");
            sg_WriteLog(sErrorMsg);
            return Verdict::DeleteAndFail;
        }
        if (rows[1] == 0) {
            sg_WriteLog(u'[' + sTrigTxTp +
                        QStringLiteral("] - Detail lines not found. [Promotion No: ") + sTrigDocNo +
                        u']');
            return Verdict::DeleteAndFail;
        }
        return Verdict::Copy;
    };
    const bool ok = replace(c);
    if (ok && sOnline == QLatin1String("Y")) SysStkVariant::stkvr_NotifyOnline(false, true);
    vData->vQuery1.close();
    return ok;
}

}  // namespace SysStkVariantPromo
