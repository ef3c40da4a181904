/*
 * Brings the branch's DEBDeals rows of one key in line with head office. The key comes from the
 * SysVoz globals, and keyCondition() puts the same one into the head-office read, the branch
 * delete and the upserts, so all of them touch the same rows. debdl_Process reads through rQuery1,
 * turns each row into a statement in memory, and only then queues the delete and the upserts for
 * one sg_ExecSQL call.
 */
#include "debtors/SysDEBDeals.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysDEBDeals {

namespace {

// The copied columns, CO to CreatedMacID; the stamps are this server's.
const TableCopy::ColumnList& dealColumns() {
    // CO and Branch must stay the first two columns: upsert() skips them by position when it
    // builds the SET list. A column named in neither kind list is written as text.
    static const TableCopy::ColumnList c = TableCopy::columnList(
        QStringLiteral("[CO], [Branch], [DealNo], [DebtorType], [Account], [Name], [StockCode], "
                       "[LinkCode], [Description1], [PriceExcl], [PriceIncl], [FromDate], "
                       "[ToDate], [ProductionDate], [ReasonCode], [DealRangeDays], [MinimumBuy], "
                       "[LastCostExcl], [LastCostIncl], [AvgCostExcl], [AvgCostIncl], [RebAmnt], "
                       "[RebAvgAmnt], [CreatedDate], [CreatedTime], [CreatedUser], "
                       "[CreatedMacID]"),
        {.integers = {"DealNo", "DealRangeDays"},
         .reals = {"PriceExcl", "PriceIncl", "MinimumBuy", "LastCostExcl", "LastCostIncl",
                   "AvgCostExcl", "AvgCostIncl", "RebAmnt", "RebAvgAmnt"}});
    return c;
}

QString keyCondition() {
    return QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
           quote(sShareDEB) + QStringLiteral(" AND [Account] = ") + quote(sTrigAccount) +
           QStringLiteral(" AND [StockCode] = ") + quote(sTrigStockCode) +
           QStringLiteral(" AND [LinkCode] = ") + quote(sTrigLinkCode);
}

// The branch row of the key takes the values of the current head-office row.
QString upsert(const db::DbQuery& row) {
    const TableCopy::Columns& cols = dealColumns().cols;
    const QStringList v = TableCopy::rowValues(row, cols, QStringLiteral("DEBDeals"));
    const QString where = keyCondition();
    QString set;
    // Starts at 2 because CO and Branch are fixed by the key; the first entry is [DealNo]. Each
    // entry ends in a comma, since sg_DTOUpdate() is appended straight after the last one.
    for (int i = 2; i < cols.size(); ++i)
        set += u'[' + cols[i].name + QStringLiteral("] = ") + v[i] + u',';
    QString values;
    // The trailing comma is needed here too: the 27 copied values are followed by sg_DTOValues()
    // for the four DTO columns.
    for (const QString& x : v) values += x + u',';
    return CopyShapes::upsert(
        {.exists = QStringLiteral("SELECT [RecID] FROM [DEBDeals] WITH (NOLOCK)"),
         .where = where,
         .update = QStringLiteral("UPDATE [DEBDeals] SET "),
         .sets = set + sg_DTOUpdate(),
         .insert = QStringLiteral("INSERT INTO [DEBDeals] ( ") + dealColumns().text +
                   QStringLiteral(", [DTODate], [DTOTime], [DTOUser], [DTOMacID]") +
                   QStringLiteral(" ) VALUES ( ") + values + sg_DTOValues()});
}

bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

}  // namespace

bool debdl_Process() {
    sErrorMsg.clear();
    WorkQueries::Hold hold(QStringLiteral("debdl_Process"), {&vData->rQuery1});
    const QString del = QStringLiteral("DELETE FROM DEBDeals ") + keyCondition();
    // The delete-only code returns before head office is read, so it works whether or not the deal
    // still exists there.
    if (sTrigTxTp == QLatin1String("DEBDLD")) {
        sg_AddSQL(del, QStringLiteral("NEW"));
        return sg_ExecSQL(1);
    }

    // Head office first: a read that fails leaves the branch's deal as it is.
    db::DbQuery& src = vData->rQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(
        src, {QStringLiteral("SELECT * From DEBDeals WITH (NOLOCK)"), keyCondition()});
    if (r.failed()) return fail(QStringLiteral("SQL ERROR - Reading DEBDeals: ") + r.message);
    if (src.recordCount() == 0) {
        // The deal is gone at head office: it goes at the branch too, and the row still fails.
        sg_AddSQL(del, QStringLiteral("NEW"));
        // A delete that fails returns at once, so the not-found message below is not set in its
        // place.
        if (!sg_ExecSQL(1)) return false;
        return fail(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - Source Data not Found: ") + sTrigAccount + u'/' +
                    sTrigStockCode);
    }

    // All rows are converted before anything is queued, so a value that will not convert stops the
    // copy with no delete waiting in the batch.
    QStringList upserts;
    for (src.first(); !src.eof(); src.next()) upserts << upsert(src);
    // The delete goes in ahead of the upserts, so the first upsert finds no row of the key and
    // inserts one. A second head-office row with the same key would find that row and update it.
    sg_AddSQL(del, QStringLiteral("NEW"));
    for (const QString& s : upserts) sg_AddSQL(s);
    return sg_ExecSQL(1);
}

}  // namespace SysDEBDeals
