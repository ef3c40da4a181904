#include "stock/SysStkSeason.h"

#include "data/SysVoz.h"
#include "stock/StkCopyShapes.h"

using namespace SysVoz;

namespace SysStkSeason {

bool stksn_Process() {
    using namespace StkCopyShapes;
    const QStringList key{QStringLiteral(" WHERE CO = ") + q(sCO),
                          QStringLiteral(" AND SEASONCODE = ") + q(sTrigStockCode)};
    KeyedRow k;
    k.removalCode = QStringLiteral("STKSND");
    k.hqLines = QStringList{QStringLiteral("SELECT * FROM STKSEASON ")} + key;
    k.hqErrorLog = QStringLiteral("VEZO ERROR - Reading STKSEASON : ") + sTrigStockCode;
    k.branchLines = k.hqLines;
    k.branchErrorLog = QStringLiteral("SQL Error Reading : STKSEASON");
    k.recIdColumn = QStringLiteral("RECID");
    k.deleteHead = QStringLiteral("DELETE FROM STKSEASON  WHERE RECID = ");
    const TableCopy::Columns cols = columns(QStringLiteral(
        "CO SEASONCODE DESCRIPTION SEASONSTART SEASONEND DTODATE DTOTIME DTOUSER DTOMACID"));
    k.insert = {QStringLiteral("STKSEASON"), QStringLiteral("INSERT INTO STKSEASON ( "),
                QStringLiteral("CO, SEASONCODE, DESCRIPTION, SEASONSTART, SEASONEND, DTODATE, "
                               "DTOTIME, DTOUSER, DTOMACID "),
                cols};
    return keyedRow(k);
}

}  // namespace SysStkSeason
