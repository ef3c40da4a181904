/*
 * Brings one pending "STKSRA" row from head office to the branch. The row is read by company,
 * branch, account and date, then turned into a single upsert keyed the same way, which updates the
 * amount and reason or inserts the whole row. No source row means failure and no write.
 */
#include "stock/SysSTKDocPreAuth.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"

using namespace SysVoz;

namespace SysSTKDocPreAuth {

// The trigger's sTrigText1 is the row's TranDate. Returns false when the read fails, when no row
// is found or when the batch fails.
bool stksra_Process() {
    using SqlValues::quote;
    WorkQueries::Hold hold(QStringLiteral("stksra_Process"), {&vData->rQuery1, &vData->vQuery1});
    db::DbQuery& hq = vData->rQuery1;
    const TableCopy::ReadResult r =
        TableCopy::readRows(hq, {QStringLiteral("SELECT * FROM STKDocPreAuth "),
                                 QStringLiteral(" WHERE CO = ") + quote(sCO),
                                 QStringLiteral(" AND Branch = ") + quote(sBranch),
                                 QStringLiteral(" AND Account = ") + quote(sTrigAccount),
                                 QStringLiteral(" AND TranDate = ") + quote(sTrigText1),
                                 QStringLiteral(" AND Status = ") + quote(QStringLiteral("0")),
                                 QStringLiteral(" AND TxTp = ") + quote(QStringLiteral("STKSRA"))});
    if (r.failed())
        sg_WriteLog(QStringLiteral("SQL ERROR - Reading STKDocPreAuth : ") + sTrigAccount + u'\r' +
                    r.message);
    // A failed read also lands here, so it logs its database message first and then this line.
    if (r.state != TableCopy::Read::Rows) {
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") +
                    sTrigAccount);
        return false;
    }
    // Only the first matching row is used, even if head office returns several.
    hq.first();
    // Includes the status, so a branch row that has left status "0" does not match; it is not
    // updated, and the insert applies instead.
    const QString k = QStringLiteral(" WHERE [CO] = ") + quote(sCO) +
                      QStringLiteral(" AND [Branch] = ") + quote(sBranch) +
                      QStringLiteral(" AND [Account] = ") + quote(sTrigAccount) +
                      QStringLiteral(" AND [TranDate] = ") + quote(sTrigText1) +
                      QStringLiteral(" AND [Status] = ") + quote(QStringLiteral("0")) +
                      QStringLiteral(" AND [TxTp] = ") + quote(QStringLiteral("STKSRA"));
    // The DTO columns are listed like the others, so an inserted row keeps head office's values
    // for them.
    const TableCopy::Insert ins{
        .table = QStringLiteral("STKDocPreAuth"),
        .head = QStringLiteral("INSERT INTO STKDocPreAuth ( "),
        .list = TableCopy::columnList(
            QStringLiteral("[CO], [Branch], [TxTp], [Status], [Account], [Name], [TranDate], "
                           "[Amount], [Reason],  [GRVNo], [GRVDate], [DTODate], [DTOTime], "
                           "[DTOUser], [DTOMacID], [GRVTotal]   "),
            {.integers = {"GRVNo"}, .reals = {"Amount", "GRVTotal"}})};
    // Both the update and the insert text are built from the head-office row before the statement
    // runs, so the row must supply every listed column even when the branch only needs the update.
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
         .insert = TableCopy::insertOf(ins, hq)});
    sg_AddSQL(sql, QStringLiteral("NEW"));
    return sg_ExecSQL(1);
}

}  // namespace SysSTKDocPreAuth
