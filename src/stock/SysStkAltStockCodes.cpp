/*
 * Refreshes one table in two directions for a single item: rows the item owns, and rows of other
 * items that name it as their alternate. stkast_Process builds a key for each direction, then
 * gives the Copy one delete and one source per key. Both sources share the same insert
 * description, and replace carries the whole out.
 */
#include "stock/SysStkAltStockCodes.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/WorkQueries.h"
#include "stock/StkItemKey.h"

using namespace SysVoz;

namespace SysStkAltStockCodes {

bool stkast_Process() {
    using namespace CopyShapes;
    WorkQueries::Hold hold(QStringLiteral("stkast_Process"), {&vData->vQuery1});
    const QStringList own = StkItemKey::lines();
    // The same item codes are matched here against the alternate columns. For item A, own selects
    // rows with stock code A and named selects rows with alternate stock code A.
    const QStringList named =
        StkItemKey::lines(QStringLiteral("[CO]"), QStringLiteral("[Branch]"),
                          QStringLiteral("[AltStockCode]"), QStringLiteral("[AltLinkCode]"));
    const Insert ins{.table = QStringLiteral("STKALTSTOCKCODES"),
                     .head = QStringLiteral("INSERT INTO STKALTSTOCKCODES ( "),
                     .list = TableCopy::columnList(QStringLiteral(
                         "[CO], [BRANCH], [STOCKCODE], [LINKCODE], [ALTSTOCKCODE], [DESCRIPTION1], "
                         "[DTODATE],  [DTOTIME], [DTOUSER], [DTOMACID], [AltLinkCode]   "))};
    // Returns an error handler for one source. The table text is captured by value because the
    // handler is called after failed has returned.
    auto failed = [](const QString& table) {
        return [table](const QString& err) {
            const QString line = QStringLiteral("STKAST ERROR - Reading ") + table +
                                 QStringLiteral(" : ") + StkItemKey::codes();
            sg_WriteLog(line);
            sErrorMsg = line + u'\r' + err;
        };
    };
    Copy c;
    c.deletes << QStringLiteral("DELETE FROM STKALTSTOCKCODES ") + own.join(QString())
              << QStringLiteral("DELETE FROM STKALTSTOCKCODES ") + named.join(QString());
    // The order of the sources fixes the indexes in judge: rows[0] counts the item's own rows,
    // rows[1] those naming it.
    c.sources << Source{&vData->rQuery1,
                        QStringList{QStringLiteral("SELECT * FROM STKAltStockCodes ")} + own, ins,
                        false, failed(QStringLiteral("STKAltStockCodes"))}
              << Source{&vData->rQuery2,
                        QStringList{QStringLiteral("SELECT * FROM STKAltStockCodes ")} + named, ins,
                        false, failed(QStringLiteral("STKALTSTOCKCODES"))};
    // Each direction head office holds is copied; the branch keeps none that head office dropped.
    c.judge = [](const QVector<int>& rows) {
        // Only a total of zero is logged; counts of 0 and 2 pass silently, since one direction
        // alone is normal.
        if (rows[0] + rows[1] == 0)
            sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") +
                        StkItemKey::codes());
        return Verdict::Copy;
    };
    return replace(c);
}

}  // namespace SysStkAltStockCodes
