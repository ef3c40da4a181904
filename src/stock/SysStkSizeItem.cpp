#include "stock/SysStkSizeItem.h"

#include "data/DataUMod.h"
#include "stock/StkItemKey.h"

using namespace SysVoz;

namespace SysStkSizeItem {

bool stksize_Process() {
    using namespace StkCopyShapes;
    // Every size row of the stock code, whatever link code the trigger row carries.
    const QString co = QStringLiteral(" WHERE [CO] = ") + q(sCO);
    const QString branch = QStringLiteral("   AND [Branch] = ") + q(sBranch);
    const QString stock = QStringLiteral("   AND [StockCode] = ") + q(sTrigStockCode);
    Copy c;
    c.deletes << QStringLiteral("DELETE FROM STKMstSizes ") + co + branch + stock;
    c.sources << Source{
        &vData->rQuery1,
        {QStringLiteral("SELECT * FROM STKMstSizes WITH (NOLOCK)"), co, branch, stock},
        {QStringLiteral("STKMstSizes"), QStringLiteral("INSERT INTO STKMstSizes ( "),
         QStringLiteral(
             "[CO], [Branch], [StockCode], [LinkCode], [Seq], [SizeCode], [Quantity], [CostExcl],  "
             "[CostIncl], [SellExcl], [SellIncl]"),
         columns(QStringLiteral(
             "CO Branch StockCode LinkCode Seq:int SizeCode Quantity:dec CostExcl:dec "
             "CostIncl:dec SellExcl:dec SellIncl:dec"))},
        false,
        [](const QString& err) {
            const QString line =
                QStringLiteral("[stksize_GetSourceData] - ERROR Reading STKMstSizes - [") +
                sTrigStockCode + QStringLiteral("] Link[") + sTrigLinkCode + u']';
            sg_WriteLog(line);
            sErrorMsg = line + u'\r' + err;
        }};
    return replace(c);
}

}  // namespace SysStkSizeItem
