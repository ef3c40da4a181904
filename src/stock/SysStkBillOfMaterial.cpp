/*
 * Replaces a bill of material as a unit, header and lines together, from two head-office reads.
 * The same key fragments build both the deletes and the reads. judge decides from the two row
 * counts whether to copy or only delete, and leaves its findings in two local flags. When replace
 * fails, those flags choose the closing log line.
 */
#include "stock/SysStkBillOfMaterial.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "stock/StkItemKey.h"

using namespace SysVoz;

namespace SysStkBillOfMaterial {

bool stkbom_Process() {
    using namespace CopyShapes;
    using SqlValues::quote;
    // The BOM code comes in the trigger's link code; the lines hang on the BOM code alone.
    const QString bom = quote(sTrigLinkCode);
    // Kept as a value so that the read handlers, judge and the closing log line all name the same
    // item codes.
    const QString codes = StkItemKey::codes();
    const QString co = QStringLiteral(" WHERE [CO] = ") + quote(sCO);
    const QString branch = QStringLiteral(" AND [Branch] = ") + quote(sBranch);
    const QString stock = QStringLiteral(" AND [StockCode] = ") + quote(sTrigStockCode);
    const QString bomKey = QStringLiteral(" AND [BOMCode] = ") + bom;
    Copy c;
    // The header is matched on stock code and BOM code, the lines without the stock code.
    // STKBOMDet has a StockCode column too, but filtering on it would narrow the delete to lines
    // carrying the trigger's own stock code.
    c.deletes << QStringLiteral("DELETE FROM STKBOMHDR ") + co + branch + stock + bomKey
              << QStringLiteral("DELETE FROM STKBOMDet ") + co + branch + bomKey;
    auto failed = [codes](const QString& table) {
        return [codes, table](const QString& err) {
            const QString line =
                QStringLiteral("STKMOB ERROR - Reading ") + table + QStringLiteral(" : ") + codes;
            sg_WriteLog(line);
            sErrorMsg = line + u'\r' + err;
        };
    };
    // judge relies on this order: the header is source 0 and the lines are source 1.
    c.sources
        << Source{&vData->rQuery1,
                  {QStringLiteral("SELECT * FROM STKBOMHDR "), co, branch, stock, bomKey},
                  {.table = QStringLiteral("STKBOMHdr"),
                   .head = QStringLiteral("INSERT INTO [STKBOMHdr] ( "),
                   .list = TableCopy::columnList(
                       QStringLiteral("[CO], [Branch], [BOMCode], [Description], [StockCode], "
                                      "[Description1],  [TotalQty], [TotalWeight], "
                                      "[TotalCostExcl], [TotalCostIncl] "),
                       {.reals = {"TotalQty", "TotalWeight", "TotalCostExcl", "TotalCostIncl"}})},
                  false,
                  failed(QStringLiteral("STKBOMHDR"))}
        << Source{&vData->rQuery2,
                  {QStringLiteral("SELECT * FROM STKBOMDET "), co, branch, bomKey},
                  {.table = QStringLiteral("STKBOMDet"),
                   .head = QStringLiteral("INSERT INTO [STKBOMDet] ( "),
                   .list = TableCopy::columnList(
                       QStringLiteral("[CO], [Branch], [BOMCode], [StockCode], [LinkCode], "
                                      "[Description1], [Quantity],  [Weight]   "),
                       {.reals = {"Quantity", "Weight"}})},
                  false,
                  failed(QStringLiteral("STKBDET"))};
    // A header without lines, or no header, leaves the branch without this bill of material.
    bool read = false, found = false;
    // read and found are captured by reference, which holds because replace calls judge while both
    // locals still exist.
    c.judge = [&read, &found, codes](const QVector<int>& rows) {
        read = true;
        // One header with five lines gives Copy; one header with no lines, or five lines with no
        // header, gives DeleteOnly.
        found = rows[0] > 0 && rows[1] > 0;
        if (found) return Verdict::Copy;
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") + codes);
        return Verdict::DeleteOnly;
    };
    // True is returned for either verdict, so a bill of material head office lacks does not by
    // itself fail the row.
    if (replace(c)) return true;
    // read stays false when replace stopped before judge, as after a failed read whose handler has
    // already logged. Otherwise found tells which step to name: adding the copy, or deleting the
    // old rows.
    if (read)
        sg_WriteLog(u'[' + sTrigTxTp +
                    (found ? QStringLiteral("] - Data Not Added : ")
                           : QStringLiteral("] - Failed to Delete Previous Data : ")) +
                    codes);
    return false;
}

}  // namespace SysStkBillOfMaterial
