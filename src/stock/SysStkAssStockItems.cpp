/*
 * Copies one item's associated-item rows by giving replace a delete, a source and a judge that
 * only writes to the log. Both statements use the same key, and a failed read leaves its text in
 * sErrorMsg and the log.
 */
#include "stock/SysStkAssStockItems.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "stock/StkItemKey.h"

using namespace SysVoz;

namespace SysStkAssStockItems {

bool stkass_Process() {
    using namespace CopyShapes;
    sErrorMsg.clear();
    const QStringList key = StkItemKey::lines();
    Copy c;
    // No blank follows the table name, so the first key line must begin with one.
    c.deletes << QStringLiteral("DELETE FROM STKMstAssItems") + key.join(QString());
    Source s{&vData->rQuery1,
             QStringList{QStringLiteral("SELECT * FROM STKMstAssItems WITH (NOLOCK)")} + key,
             {.table = QStringLiteral("STKMstAssItems"),
              .head = QStringLiteral("INSERT INTO STKMstAssItems ( "),
              .list = TableCopy::columnList(QStringLiteral(
                  "[CO], [Branch], [StockCode], [LinkCode], [AssStockCode], [AssLinkCode],  "
                  "[AssDescription1], [OEMNumber], [OEMBrand], [EANNumber]   "))},
             false,
             [](const QString& err) {
                 sErrorMsg = QStringLiteral("SQL Error - Reading STKMstAssItems: \r") + err;
                 sg_WriteLog(sErrorMsg);
             }};
    c.sources << s;
    // The verdict is Copy even for zero rows, so an empty head-office list also clears the
    // branch's.
    c.judge = [](const QVector<int>& rows) {
        if (rows[0] > 0)
            sg_WriteLog(QStringLiteral("Associated Codes : Reading Source Data...DONE"));
        return Verdict::Copy;
    };
    // Pairs with the DONE line in judge, which is missing from the log when the read failed or
    // found nothing.
    sg_WriteLog(QStringLiteral("Associated Codes : Reading Source Data"));
    return replace(c);
}

}  // namespace SysStkAssStockItems
