#include "stock/SysSTKDocPreAuth.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "stock/StkCopyShapes.h"

using namespace SysVoz;

namespace SysSTKDocPreAuth {

bool stksra_Process() {
    using namespace StkCopyShapes;
    db::DbQuery& hq = vData->rQuery1;
    QString err;
    const bool ok = read(
        hq,
        {QStringLiteral("SELECT * FROM STKDocPreAuth "), QStringLiteral(" WHERE CO = ") + q(sCO),
         QStringLiteral(" AND Branch = ") + q(sBranch),
         QStringLiteral(" AND Account = ") + q(sTrigAccount),
         QStringLiteral(" AND TranDate = ") + q(sTrigText1),
         QStringLiteral(" AND Status = ") + q(QStringLiteral("0")),
         QStringLiteral(" AND TxTp = ") + q(QStringLiteral("STKSRA"))},
        &err);
    if (!ok)
        sg_WriteLog(QStringLiteral("SQL ERROR - Reading STKDocPreAuth : ") + sTrigAccount + u'\r' +
                    err);
    if (!ok || hq.recordCount() == 0) {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") +
                    sTrigAccount);
        hq.close();
        return false;
    }
    hq.first();
    const QString k =
        QStringLiteral(" WHERE [CO] = ") + q(sCO) + QStringLiteral(" AND [Branch] = ") +
        q(sBranch) + QStringLiteral(" AND [Account] = ") + q(sTrigAccount) +
        QStringLiteral(" AND [TranDate] = ") + q(sTrigText1) + QStringLiteral(" AND [Status] = ") +
        q(QStringLiteral("0")) + QStringLiteral(" AND [TxTp] = ") + q(QStringLiteral("STKSRA"));
    const Insert ins{
        QStringLiteral("STKDocPreAuth"), QStringLiteral("INSERT INTO STKDocPreAuth ( "),
        QStringLiteral(
            "[CO], [Branch], [TxTp], [Status], [Account], [Name], [TranDate], [Amount], [Reason],  "
            "[GRVNo], [GRVDate], [DTODate], [DTOTime], [DTOUser], [DTOMacID], [GRVTotal]   "),
        columns(QStringLiteral(
            "CO Branch TxTp Status Account Name TranDate Amount:dec Reason GRVNo:int "
            "GRVDate DTODate DTOTime DTOUser DTOMacID GRVTotal:dec"))};
    const QString sql = CopyShapes::upsert(
        {.exists = QStringLiteral("SELECT RECID FROM STKDocPreAuth"),
         .where = k,
         .update = QStringLiteral("UPDATE STKDocPreAuth SET "),
         .sets = QStringLiteral("[Amount] = ") +
                 TableCopy::rowValue(hq, {QStringLiteral("Amount"), TableCopy::Kind::Real, -1},
                                     ins.table) +
                 QStringLiteral(",[Reason] = ") +
                 TableCopy::rowValue(hq, {QStringLiteral("Reason"), TableCopy::Kind::Text, -1},
                                     ins.table),
         .insert = insertOf(ins, hq)});
    sg_AddSQL(sql, QStringLiteral("NEW"));
    const bool done = sg_ExecSQL(1);
    vData->vQuery1.close();
    hq.close();
    return done;
}

}  // namespace SysSTKDocPreAuth
