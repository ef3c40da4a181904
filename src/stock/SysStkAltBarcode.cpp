/*
 * Builds a Copy description and hands it to replace, whose result is the handler's own.
 * stkab_Process supplies one delete, one head-office read through rQuery1 and a beforeRun hook,
 * and that hook calls stkab_WriteAudit. Errors from either function end up in the shared sErrorMsg
 * and in the log.
 */
#include "stock/SysStkAltBarcode.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/RecordKit.h"
#include "data/vtSysAudit.h"
#include "records/StkItemAudit.h"
#include "stock/StkItemKey.h"

using namespace SysVoz;

namespace SysStkAltBarcode {

bool stkab_WriteAudit(const QString& fieldName, const QString& fieldDesc, const QString& oldText,
                      const QString& newText) {
    vtSysAudit::TSysAudit audit = StkItemAudit::prepared(fieldName, fieldDesc);
    audit.zOldText = oldText;
    audit.zNewText = newText;
    const QString result = audit.GenerateSQL();
    // GenerateSQL returns a result text and leaves the statement in zReturnSQL. append is given
    // both, and the lambda shows that result text in the error message and the log.
    return RecordKit::append(result, audit.zReturnSQL, [](const QString& r) {
        sErrorMsg = QStringLiteral("SQL Error - Writing SysAudit: ") + r;
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Error Writing SysAudit\r") + r);
    });
}

bool stkab_Process() {
    using namespace CopyShapes;
    sErrorMsg.clear();
    // The delete and the read share this key, so the rows removed and the rows fetched are chosen
    // alike.
    const QStringList key = StkItemKey::lines();
    Copy c;
    c.deletes << QStringLiteral("DELETE FROM STKAltBarCodes ") + key.join(QString());
    Source s;
    s.query = &vData->rQuery1;
    s.lines = QStringList{QStringLiteral("SELECT * FROM STKAltBarcodes ")} + key;
    s.insert = {.table = QStringLiteral("STKAltBarcodes"),
                .head = QStringLiteral("INSERT INTO STKAltBarcodes ( "),
                .list = TableCopy::columnList(QStringLiteral(
                    "[CO], [Branch], [StockCode], [LinkCode], [BarCode], [Description1], "
                    "[DTODate], [DTOTime], [DTOUser], [DTOMacID]"))};
    s.readFailed = [](const QString& err) {
        sErrorMsg = QStringLiteral("SQL Error - Reading STKAltBarcodes: \r") + err;
        sg_WriteLog(sErrorMsg);
    };
    c.sources << s;
    // Old and new text stay empty because the row records that a refresh took place, not which
    // barcodes changed.
    c.beforeRun = [] {
        return stkab_WriteAudit(QStringLiteral("ALTBARCODE"),
                                QStringLiteral("Refresh Alternate BarCodes"), QString(), QString());
    };
    return replace(c);
}

}  // namespace SysStkAltBarcode
