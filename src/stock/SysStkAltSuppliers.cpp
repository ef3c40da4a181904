/*
 * Describes a delete and a head-office read of one item's supplier rows under a single key, then
 * lets replace carry them out. The handler adds no audit row and no judge of its own, so replace's
 * result is returned as it stands.
 */
#include "stock/SysStkAltSuppliers.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "stock/StkItemKey.h"

using namespace SysVoz;

namespace SysStkAltSuppliers {

bool stkas_Process() {
    using namespace CopyShapes;
    const QStringList key =
        StkItemKey::lines(QStringLiteral("CO"), QStringLiteral("BRANCH"),
                          QStringLiteral("STOCKCODE"), QStringLiteral("LINKCODE"));
    Copy c;
    c.deletes << QStringLiteral("DELETE FROM STKALTSUPPLIERS ") + key.join(QString());
    Source s;
    s.query = &vData->rQuery1;
    s.lines = QStringList{QStringLiteral("SELECT * FROM STKALTSUPPLIERS")} + key;
    s.insert = {
        .table = QStringLiteral("STKALTSUPPLIERS"),
        .head = QStringLiteral("INSERT INTO STKALTSUPPLIERS ( "),
        .list = TableCopy::columnList(
            QStringLiteral(
                "[CO], [Branch], [StockCode], [LinkCode], [Account], [Name], [SuppCode], [Units],  "
                "[PackSize], [Packcase], [Casepall], [ReOrderType], [DTODate], [DTOTime], "
                "[DTOUser],  [DTOMacID], [PinruleCode]   "),
            {.reals = {"Units", "Packcase", "Casepall"}})};
    // The log line names the item codes and the trigger account. The database's own text is added
    // only to sErrorMsg, after a carriage return.
    s.readFailed = [](const QString& err) {
        const QString line = QStringLiteral("SQL Error Reading Remote STKALTSUPPLIERS : ") +
                             StkItemKey::codes() + QStringLiteral(" - ") + sTrigAccount;
        sg_WriteLog(line);
        sErrorMsg = line + u'\r' + err;
    };
    c.sources << s;
    return replace(c);
}

}  // namespace SysStkAltSuppliers
