/*
 * Replaces one budget year of a company at the branch, headers and details together, with head
 * office's rows. debbud_Process does not run the statements itself: it fills a CopyShapes::Copy
 * with the deletes, the two reads and the callbacks, and CopyShapes::replace carries it out. The
 * sources are in a fixed order, headers at index 0 and details at index 1, and the callbacks rely
 * on it. The year is the trigger's sTrigDocNo in both the reads and the deletes.
 */
#include "debtors/SysDebBudgets.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysDebBudgets {

namespace {

// Statements per command of the year's replacement; all commands run in one transaction.
constexpr int kStatementsPerCommand = 100;

// The DTO columns are in this list, so the header keeps head office's stamps instead of getting
// new ones here. The table is keyed without a branch.
const TableCopy::ColumnList& headerColumns() {
    static const TableCopy::ColumnList c = TableCopy::columnList(
        QStringLiteral("[CO], [Account], [BudYear], [Status], [CYExtDate], [BudPerc], [BudValue], "
                       "[PrftPerc], [PrftValue], [PYSales], [PYCost], [PYProfit], [PYGP], "
                       "[PYRebates], [PYNetGP], [BDSales], [BDCost], [BDProfit], [BDGP], "
                       "[BDRebates], [BDNetGP], [CYSales], [CYCost], [CYProfit], [CYGP], "
                       "[CYRebates], [CYNetGP], [CreateDate], [CreateTime], [CreateUser], "
                       "[CreateMacID], [DTODate], [DTOTime], [DTOUser], [DTOMacID]"),
        {.integers = {"BudYear"},
         .reals = {"BudPerc",  "BudValue", "PrftPerc",  "PrftValue", "PYSales", "PYCost",
                   "PYProfit", "PYGP",     "PYRebates", "PYNetGP",   "BDSales", "BDCost",
                   "BDProfit", "BDGP",     "BDRebates", "BDNetGP",   "CYSales", "CYCost",
                   "CYProfit", "CYGP",     "CYRebates", "CYNetGP"}});
    return c;
}

// Unlike the header list, this one has Branch and Period and no stamp columns.
const TableCopy::ColumnList& detailColumns() {
    static const TableCopy::ColumnList c = TableCopy::columnList(
        QStringLiteral("[CO], [Branch], [Account], [BudYear], [Period], [PYSales], [PYCost], "
                       "[PYProfit], [PYGP], [PYRebates], [PYNetGP], [BDSales], [BDCost], "
                       "[BDProfit], [BDGP], [BDRebates], [BDNetGP], [CYSales], [CYCost], "
                       "[CYProfit], [CYGP], [CYRebates], [CYNetGP]"),
        {.integers = {"BudYear", "Period"},
         .reals = {"PYSales", "PYCost", "PYProfit", "PYGP", "PYRebates", "PYNetGP", "BDSales",
                   "BDCost", "BDProfit", "BDGP", "BDRebates", "BDNetGP", "CYSales", "CYCost",
                   "CYProfit", "CYGP", "CYRebates", "CYNetGP"}});
    return c;
}

// With sTrigTxTp "DEBBUD" and sTrigDocNo "2024", the text "Data Refreshed" is logged as "[DEBBUD]
// - Budget : 2024 - Data Refreshed".
void logBudget(const QString& text) {
    sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Budget : ") + sTrigDocNo +
                QStringLiteral(" - ") + text);
}

// One of the two head-office reads and how its rows are written at the branch.
CopyShapes::Source budgetSource(db::DbQuery& q, const QString& table,
                                const TableCopy::ColumnList& list, const QString& errorText) {
    // The result keeps a pointer to `q`, so the query must outlive the copy; errorText is captured
    // by value because the callback runs after this function has returned.
    return {.query = &q,
            .lines = {QStringLiteral("SELECT * FROM ") + table + u' ',
                      QStringLiteral(" WHERE [CO] = ") + quote(sCO),
                      QStringLiteral(" AND [BudYear] = ") + quote(sTrigDocNo)},
            .insert = {.table = table,
                       .head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( "),
                       .list = list},
            .readFailed =
                [errorText](const QString& err) {
                    sg_WriteLog(errorText + sTrigDocNo);
                    // The database's own message goes into sErrorMsg alone; the log line above has
                    // just the text and the year.
                    sErrorMsg = SqlValues::cut(errorText + sTrigDocNo + u'\r' + err, 200);
                },
            .stopWhenEmpty = true};
}

}  // namespace

bool debbud_Process() {
    sErrorMsg.clear();
    const QString prefix = QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - ");
    // There is no branch condition here or in the reads, so the detail rows of every branch in
    // that year are deleted and copied together.
    const QString where = QStringLiteral(" WHERE [CO] = ") + quote(sCO) +
                          QStringLiteral(" AND [BudYear] = ") + quote(sTrigDocNo);

    // The old year goes and the new one comes in one transaction: the branch never holds half
    // a budget year.
    CopyShapes::Copy c;
    c.deletes << QStringLiteral("DELETE FROM DEBBudgetHdr ") + where
              << QStringLiteral("DELETE FROM DEBBudgetDetl ") + where;
    c.sources << budgetSource(vData->rQuery1, QStringLiteral("DEBBudgetHdr"), headerColumns(),
                              QStringLiteral("SQL ERROR - Reading DEBBudgetMst : "))
              << budgetSource(vData->rQuery2, QStringLiteral("DEBBudgetDetl"), detailColumns(),
                              QStringLiteral("SQL ERROR - Reading DEBBudgetDetl : "));
    // The header count is logged once head office's headers are read, before the details are.
    c.sources[1].readFailed = [header = c.sources[1].readFailed](const QString& err) {
        logBudget(QStringLiteral("Header Records : ") +
                  QString::number(vData->rQuery1.recordCount()));
        // `header` is the detail source's own handler from budgetSource, despite its name. The
        // capture copies it before the assignment replaces it, so this call reaches that handler
        // and not this lambda again.
        header(err);
    };
    bool found = false;
    // Capturing by reference works because the judge is used within the replace() call below,
    // while both locals are alive. With 3 headers and no details it logs "Header Records : 3",
    // then the not-found line, and keeps the branch's rows.
    c.judge = [&found, &prefix](const QVector<int>& rows) {
        if (rows[0] > 0) logBudget(QStringLiteral("Header Records : ") + QString::number(rows[0]));
        // rows[1] is looked at only when there are headers.
        if (rows[0] == 0 || rows[1] == 0) {
            // Head office lacking either part leaves the branch's budgets alone.
            sg_WriteLog(prefix + QStringLiteral("Source Data not Found : ") + sTrigDocNo);
            return CopyShapes::Verdict::Keep;
        }
        found = true;
        logBudget(QStringLiteral("Detail Records : ") + QString::number(rows[1]));
        // These three lines are logged before the writes run, so they do not show that the writes
        // worked; "Data Refreshed" does.
        logBudget(QStringLiteral("Deleting Old Data"));
        logBudget(QStringLiteral("Writing Header Records"));
        logBudget(QStringLiteral("Writing Detail Records"));
        return CopyShapes::Verdict::Copy;
    };
    c.perCommand = kStatementsPerCommand;
    // The message after a failure takes part 0 to be the deletes, so they must not share a part
    // with the inserts.
    c.deletesApart = true;
    if (!CopyShapes::replace(c)) {
        // `found` is still false when a read failed, and readFailed has already logged that; a
        // second message is written only for a failure after the verdict to copy.
        if (found)
            sg_WriteLog(prefix +
                        (sg_FailedPart() == 0 ? QStringLiteral("Error Clearing Old Budgets : ")
                                              : QStringLiteral("Error Writeing New Budgets : ")) +
                        sTrigDocNo);
        return false;
    }
    // A Keep verdict also ends in true, but without this line in the log.
    if (found) logBudget(QStringLiteral("Data Refreshed"));
    return true;
}

}  // namespace SysDebBudgets
