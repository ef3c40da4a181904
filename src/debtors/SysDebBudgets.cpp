#include "debtors/SysDebBudgets.h"

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "debtors/DebRefCopy.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysDebBudgets {

namespace {

// Statements per command of the year's replacement; all commands run in one transaction.
constexpr int kStatementsPerCommand = 100;

const TableCopy::Columns& headerColumns() {
    static const TableCopy::Columns c = DebRefCopy::columns(
        {"[CO]",          "[Account]",  "[BudYear]",    "[Status]",     "[CYExtDate]",
         "[BudPerc]",     "[BudValue]", "[PrftPerc]",   "[PrftValue]",  "[PYSales]",
         "[PYCost]",      "[PYProfit]", "[PYGP]",       "[PYRebates]",  "[PYNetGP]",
         "[BDSales]",     "[BDCost]",   "[BDProfit]",   "[BDGP]",       "[BDRebates]",
         "[BDNetGP]",     "[CYSales]",  "[CYCost]",     "[CYProfit]",   "[CYGP]",
         "[CYRebates]",   "[CYNetGP]",  "[CreateDate]", "[CreateTime]", "[CreateUser]",
         "[CreateMacID]", "[DTODate]",  "[DTOTime]",    "[DTOUser]",    "[DTOMacID]"},
        {"BudYear"}, {"BudPerc",  "BudValue", "PrftPerc",  "PrftValue", "PYSales", "PYCost",
                      "PYProfit", "PYGP",     "PYRebates", "PYNetGP",   "BDSales", "BDCost",
                      "BDProfit", "BDGP",     "BDRebates", "BDNetGP",   "CYSales", "CYCost",
                      "CYProfit", "CYGP",     "CYRebates", "CYNetGP"});
    return c;
}

const TableCopy::Columns& detailColumns() {
    static const TableCopy::Columns c = DebRefCopy::columns(
        {"[CO]",     "[Branch]",   "[Account]", "[BudYear]",   "[Period]",  "[PYSales]",
         "[PYCost]", "[PYProfit]", "[PYGP]",    "[PYRebates]", "[PYNetGP]", "[BDSales]",
         "[BDCost]", "[BDProfit]", "[BDGP]",    "[BDRebates]", "[BDNetGP]", "[CYSales]",
         "[CYCost]", "[CYProfit]", "[CYGP]",    "[CYRebates]", "[CYNetGP]"},
        {"BudYear", "Period"},
        {"PYSales", "PYCost", "PYProfit", "PYGP", "PYRebates", "PYNetGP", "BDSales", "BDCost",
         "BDProfit", "BDGP", "BDRebates", "BDNetGP", "CYSales", "CYCost", "CYProfit", "CYGP",
         "CYRebates", "CYNetGP"});
    return c;
}

enum class Source { Found, NotFound, Error };

void logBudget(const QString& text) {
    sg_WriteLog(QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - Budget : ") + sTrigDocNo +
                QStringLiteral(" - ") + text);
}

QString yearCondition() { return QStringLiteral(" AND [BudYear] = ") + quote(sTrigDocNo); }

// One of the two head-office reads.
Source readSource(db::DbQuery& q, const QString& select, const QString& errorText,
                  const QString& countText) {
    QString err;
    if (!DebRefCopy::read(
            q, {select, QStringLiteral(" WHERE [CO] = ") + quote(sCO), yearCondition()}, &err)) {
        sg_WriteLog(errorText + sTrigDocNo);
        sErrorMsg = (errorText + sTrigDocNo + u'\r' + err).left(200);
        return Source::Error;
    }
    if (q.recordCount() == 0) return Source::NotFound;
    logBudget(countText + QString::number(q.recordCount()));
    return Source::Found;
}

Source debbud_GetSourceData() {
    const Source h = readSource(vData->rQuery1, QStringLiteral("SELECT * FROM DEBBudgetHdr "),
                                QStringLiteral("SQL ERROR - Reading DEBBudgetMst : "),
                                QStringLiteral("Header Records : "));
    if (h != Source::Found) return h;
    return readSource(vData->rQuery2, QStringLiteral("SELECT * FROM DEBBudgetDetl "),
                      QStringLiteral("SQL ERROR - Reading DEBBudgetDetl : "),
                      QStringLiteral("Detail Records : "));
}

void debbud_Delete() {
    logBudget(QStringLiteral("Deleting Old Data"));
    const QString where = QStringLiteral(" WHERE [CO] = ") + quote(sCO) + yearCondition();
    sg_AddSQL(QStringLiteral("DELETE FROM DEBBudgetHdr ") + where);
    sg_AddSQL(QStringLiteral("DELETE FROM DEBBudgetDetl ") + where);
}

void debbud_Insert(db::DbQuery& rows, const QString& head, const QString& table,
                   const TableCopy::Columns& cols) {
    const QString names = DebRefCopy::names(cols);
    for (rows.first(); !rows.eof(); rows.next())
        sg_AddSQL(DebRefCopy::insert(head, names, DebRefCopy::values(rows, cols, table)));
}

}  // namespace

bool debbud_Process() {
    sErrorMsg.clear();
    DebRefCopy::Closer closer{&vData->rQuery1, &vData->rQuery2};
    const QString prefix = QStringLiteral("[") + sTrigTxTp + QStringLiteral("] - ");

    switch (debbud_GetSourceData()) {
        case Source::Error:
            return false;
        case Source::NotFound:
            sg_WriteLog(prefix + QStringLiteral("Source Data not Found : ") + sTrigDocNo);
            return true;
        case Source::Found:
            break;
    }

    // The old year goes and the new one comes in one transaction: the branch never holds half
    // a budget year.
    sg_ClearSQL(1);
    debbud_Delete();
    logBudget(QStringLiteral("Writing Header Records"));
    debbud_Insert(vData->rQuery1, QStringLiteral("INSERT INTO DEBBudgetHdr ( "),
                  QStringLiteral("DEBBudgetHdr"), headerColumns());
    logBudget(QStringLiteral("Writing Detail Records"));
    debbud_Insert(vData->rQuery2, QStringLiteral("INSERT INTO DEBBudgetDetl ( "),
                  QStringLiteral("DEBBudgetDetl"), detailColumns());
    if (!sg_ExecSQLInParts(1, kStatementsPerCommand)) {
        sg_WriteLog(prefix + QStringLiteral("Error Writeing New Budgets : ") + sTrigDocNo);
        return false;
    }
    logBudget(QStringLiteral("Data Refreshed"));
    return true;
}

}  // namespace SysDebBudgets
