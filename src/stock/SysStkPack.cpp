/*
 * Describes one pack size, found by company and the code in sTrigStockCode, as a keyed row and
 * leaves the reads, the removal and the replacement to CopyShapes::keyedRow.
 */
#include "stock/SysStkPack.h"

#include "data/CopyShapes.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;

namespace SysStkPack {

bool stkps_Process() {
    using SqlValues::quote;
    // Both reads use this key, so head office and branch are asked for the same pack size.
    const QStringList key{QStringLiteral(" WHERE [CO] = ") + quote(sCO),
                          QStringLiteral(" AND [PackSize] = ") + quote(sTrigStockCode)};
    CopyShapes::KeyedRow k;
    k.removalCode = QStringLiteral("STKPSD");
    k.hqLines = QStringList{QStringLiteral("SELECT * FROM STKPACK ")} + key;
    k.readFailed =
        CopyShapes::failRead(QStringLiteral("VEZO ERROR - Reading STKPACK : ") + sTrigStockCode,
                             CopyShapes::Logged::TextOnly);
    k.branchLines = QStringList{QStringLiteral("SELECT * FROM STKPack ")} + key;
    k.branchReadFailed = CopyShapes::failRead(QStringLiteral("SQL Error Reading : STKPACK"));
    k.recIdColumn = QStringLiteral("RecID");
    // Ends open after the equals sign: the RecID comes from the branch's own row, and the insert
    // list below leaves that column out.
    k.deleteHead = QStringLiteral("DELETE FROM STKPack  WHERE [RecID] = ");
    // Units is the only column declared as a real number.
    k.insert = {.table = QStringLiteral("STKPack"),
                .head = QStringLiteral("INSERT INTO STKPack ( "),
                .list = TableCopy::columnList(
                    QStringLiteral("[CO], [PackSize], [Description], [Units], [Prefix], [Suffix], "
                                   "[DTODate], [DTOTime],  [DTOUser], [DTOMacID], [DescPrefix], "
                                   "[DescSuffix]   "),
                    {.reals = {"Units"}})};
    return CopyShapes::keyedRow(k);
}

}  // namespace SysStkPack
