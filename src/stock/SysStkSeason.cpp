/*
 * Describes one season, found by company and the code in sTrigStockCode, as a keyed row and hands
 * it to CopyShapes::keyedRow, which does the work and supplies the result.
 */
#include "stock/SysStkSeason.h"

#include "data/CopyShapes.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;

namespace SysStkSeason {

bool stksn_Process() {
    using SqlValues::quote;
    const QStringList key{QStringLiteral(" WHERE CO = ") + quote(sCO),
                          QStringLiteral(" AND SEASONCODE = ") + quote(sTrigStockCode)};
    CopyShapes::KeyedRow k;
    k.removalCode = QStringLiteral("STKSND");
    k.hqLines = QStringList{QStringLiteral("SELECT * FROM STKSEASON ")} + key;
    k.readFailed =
        CopyShapes::failRead(QStringLiteral("VEZO ERROR - Reading STKSEASON : ") + sTrigStockCode,
                             CopyShapes::Logged::TextOnly);
    // The table has the same name on both sides, so the branch is read with head office's
    // statement; a change to the key affects both.
    k.branchLines = k.hqLines;
    k.branchReadFailed = CopyShapes::failRead(QStringLiteral("SQL Error Reading : STKSEASON"));
    k.recIdColumn = QStringLiteral("RECID");
    k.deleteHead = QStringLiteral("DELETE FROM STKSEASON  WHERE RECID = ");
    // No column kinds are given, so the start and end dates get no special treatment here. RECID
    // is left out because it identifies the branch's own row.
    k.insert = {.table = QStringLiteral("STKSEASON"),
                .head = QStringLiteral("INSERT INTO STKSEASON ( "),
                .list = TableCopy::columnList(
                    QStringLiteral("CO, SEASONCODE, DESCRIPTION, SEASONSTART, SEASONEND, DTODATE, "
                                   "DTOTIME, DTOUSER, DTOMACID "))};
    return CopyShapes::keyedRow(k);
}

}  // namespace SysStkSeason
