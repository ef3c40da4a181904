#include "stock/SysStkPack.h"

#include "data/SysVoz.h"
#include "stock/StkCopyShapes.h"

using namespace SysVoz;

namespace SysStkPack {

bool stkps_Process() {
    using namespace StkCopyShapes;
    const QStringList key{QStringLiteral(" WHERE [CO] = ") + q(sCO),
                          QStringLiteral(" AND [PackSize] = ") + q(sTrigStockCode)};
    KeyedRow k;
    k.removalCode = QStringLiteral("STKPSD");
    k.hqLines = QStringList{QStringLiteral("SELECT * FROM STKPACK ")} + key;
    k.hqErrorLog = QStringLiteral("VEZO ERROR - Reading STKPACK : ") + sTrigStockCode;
    k.branchLines = QStringList{QStringLiteral("SELECT * FROM STKPack ")} + key;
    k.branchErrorLog = QStringLiteral("SQL Error Reading : STKPACK");
    k.recIdColumn = QStringLiteral("RecID");
    k.deleteHead = QStringLiteral("DELETE FROM STKPack  WHERE [RecID] = ");
    k.insert = {
        QStringLiteral("STKPack"), QStringLiteral("INSERT INTO STKPack ( "),
        QStringLiteral(
            "[CO], [PackSize], [Description], [Units], [Prefix], [Suffix], [DTODate], [DTOTime],  "
            "[DTOUser], [DTOMacID], [DescPrefix], [DescSuffix]   "),
        columns(QStringLiteral(
            "CO PackSize Description Units:dec Prefix Suffix DTODate DTOTime DTOUser "
            "DTOMacID DescPrefix DescSuffix"))};
    return keyedRow(k);
}

}  // namespace SysStkPack
