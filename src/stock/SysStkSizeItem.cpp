/*
 * Fetches head office's STKMstSizes rows for the triggered stock code and hands
 * CopyShapes::replace one copy: the delete of the branch's rows and the source whose rows go in
 * their place. The result of replace is the result of the process.
 */
#include "stock/SysStkSizeItem.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "stock/StkItemKey.h"

using namespace SysVoz;

namespace SysStkSizeItem {

bool stksize_Process() {
    using namespace CopyShapes;
    using SqlValues::quote;
    // Every size row of the stock code, whatever link code the trigger row carries.
    const QString co = QStringLiteral(" WHERE [CO] = ") + quote(sCO);
    const QString branch = QStringLiteral("   AND [Branch] = ") + quote(sBranch);
    // The delete and the read share these three conditions, so the rows removed and the rows
    // fetched cover the same key; narrowing one side alone would leave stale sizes or bring in
    // rows that were not removed.
    const QString stock = QStringLiteral("   AND [StockCode] = ") + quote(sTrigStockCode);
    Copy c;
    c.deletes << QStringLiteral("DELETE FROM STKMstSizes ") + co + branch + stock;
    c.sources << Source{
        &vData->rQuery1,
        {QStringLiteral("SELECT * FROM STKMstSizes WITH (NOLOCK)"), co, branch, stock},
        {.table = QStringLiteral("STKMstSizes"),
         .head = QStringLiteral("INSERT INTO STKMstSizes ( "),
         .list = TableCopy::columnList(
             QStringLiteral("[CO], [Branch], [StockCode], [LinkCode], [Seq], [SizeCode], "
                            "[Quantity], [CostExcl],  [CostIncl], [SellExcl], [SellIncl]"),
             {.integers = {"Seq"},
              .reals = {"Quantity", "CostExcl", "CostIncl", "SellExcl", "SellIncl"}})},
        false,
        [](const QString& err) {
            const QString line =
                QStringLiteral("[stksize_GetSourceData] - ERROR Reading STKMstSizes - [") +
                sTrigStockCode + QStringLiteral("] Link[") + sTrigLinkCode + u']';
            // The log line goes out without the database's text, which is added to sErrorMsg after
            // a carriage return.
            sg_WriteLog(line);
            sErrorMsg = line + u'\r' + err;
        }};
    return replace(c);
}

}  // namespace SysStkSizeItem
