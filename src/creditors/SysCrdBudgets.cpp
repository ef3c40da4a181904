#include "creditors/SysCrdBudgets.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysCrdBudgets {

namespace {

// Statements per command of the write; headers and details never share a command.
constexpr int kStatementsPerCommand = 100;

// The budget and result columns, read and written as numbers.
const QStringList& moneyColumns() {
    static const QStringList c = [] {
        QStringList out;
        for (const char* y : {"PY", "BD", "CY"})
            for (const char* m : {"Sales", "Cost", "Profit", "GP", "Income", "Rebates", "NetGP"})
                out << QString::fromLatin1(y) + QString::fromLatin1(m);
        return out;
    }();
    return c;
}

const TableCopy::Insert& headerInsert() {
    static const TableCopy::Insert i{
        .table = QStringLiteral("CrdBudgetHdr"),
        .head = QStringLiteral("INSERT INTO CrdBudgetHdr ( "),
        .list = TableCopy::columnList(
            QStringLiteral(
                "[CO], [Account], [BudYear], [Status], [CYExtDate], [BudPerc], [BudValue], "
                "[PrftPerc], [PrftValue], [PYSales], [PYCost], [PYProfit], [PYGP], [PYIncome], "
                "[PYRebates], [PYNetGP], [BDSales], [BDCost], [BDProfit], [BDGP], [BDIncome], "
                "[BDRebates], [BDNetGP], [CYSales], [CYCost], [CYProfit], [CYGP], [CYIncome], "
                "[CYRebates], [CYNetGP], [CreateDate], [CreateTime], [CreateUser], "
                "[CreateMacID], [DTODate], [DTOTime], [DTOUser], [DTOMacID], [Account01], "
                "[Account02], [Account03], [Account04], [Account05]"),
            {.integers = {QStringLiteral("BudYear")},
             .reals = QStringList{QStringLiteral("BudPerc"), QStringLiteral("BudValue"),
                                  QStringLiteral("PrftPerc"), QStringLiteral("PrftValue")} +
                      moneyColumns()})};
    return i;
}

const TableCopy::Insert& detailInsert() {
    static const TableCopy::Insert i{
        .table = QStringLiteral("CrdBudgetDetl"),
        .head = QStringLiteral("INSERT INTO CrdBudgetDetl ( "),
        .list = TableCopy::columnList(
            QStringLiteral(
                "[CO], [Branch], [Account], [BudYear], [Period], [AllocPerc], [PYSales], "
                "[PYCost], [PYProfit], [PYGP], [PYIncome], [PYRebates], [PYNetGP], [BDSales], "
                "[BDCost], [BDProfit], [BDGP], [BDIncome], [BDRebates], [BDNetGP], [CYSales], "
                "[CYCost], [CYProfit], [CYGP], [CYIncome], [CYRebates], [CYNetGP]"),
            {.integers = {QStringLiteral("BudYear"), QStringLiteral("Period")},
             .reals = QStringList{QStringLiteral("AllocPerc")} + moneyColumns()})};
    return i;
}

QString keyLines() { return QStringLiteral(" WHERE [CO] = ") + quote(sCO); }
QString yearLine() { return QStringLiteral(" AND [BudYear] = ") + quote(sTrigDocNo); }

// One of the two head-office reads; a read error or no row fails with its message.
bool readYear(db::DbQuery& q, const QString& table, const QString& noneText) {
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, {QStringLiteral("SELECT * FROM ") + table + u' ', keyLines(), yearLine()});
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SQL ERROR - Reading ") + table + QStringLiteral(" : ") +
                    sTrigDocNo);
        sErrorMsg =
            (QStringLiteral("SQL Error Reading ") + table + QStringLiteral(": ") + r.message)
                .left(200);
        return false;
    }
    if (r.state == TableCopy::Read::None) {
        sErrorMsg = noneText + sTrigDocNo;
        return false;
    }
    return true;
}

bool crdbud_GetSourceData() {
    return readYear(vData->rQuery1, QStringLiteral("CRDBudgetHdr"),
                    QStringLiteral("NO Creditor Budget Header Record Found for : ")) &&
           readYear(vData->rQuery2, QStringLiteral("CRDBudgetDetl"),
                    QStringLiteral("NO Creditor Budget Detail Records Found for : "));
}

// The statements of one command: each trimmed and ended by " ;", as the buffer holds them.
QString command(const QStringList& statements) {
    QStringList lines;
    for (const QString& s : statements) lines << s.trimmed() + QStringLiteral(" ;");
    return lines.join(QStringLiteral("\r\n"));
}

// Appends the inserts of every row as commands of at most 100 statements; the count restarts
// with each table.
void crdbud_Write(db::DbQuery& rows, const TableCopy::Insert& insert) {
    const QStringList inserts = TableCopy::insertsOf(insert, rows);
    for (qsizetype i = 0; i < inserts.size(); i += kStatementsPerCommand)
        SQLMemo1 << command(inserts.mid(i, kStatementsPerCommand));
}

}  // namespace

bool crdbud_Process() {
    WorkQueries::Hold hold(QStringLiteral("crdbud_Process"), {&vData->rQuery1, &vData->rQuery2});
    const QString prefix = u'[' + sTrigTxTp + QStringLiteral("] - ");
    if (!crdbud_GetSourceData()) {
        sg_WriteLog(prefix + QStringLiteral("Source Data not Found : ") + sTrigStockCode);
        return false;
    }
    // The old year goes and the new one comes in one transaction: the deletes as the first
    // command, then the headers and the details in commands of their own.
    sg_ClearSQL(1);
    const QString where = keyLines() + yearLine();
    SQLMemo1 << command({QStringLiteral("DELETE FROM CRDBudgetHdr ") + where,
                         QStringLiteral("DELETE FROM CRDBudgetDetl ") + where});
    crdbud_Write(vData->rQuery1, headerInsert());
    crdbud_Write(vData->rQuery2, detailInsert());
    if (!sg_ExecSQLInParts(1, 1)) {
        // The deletes are the first command.
        sg_WriteLog(prefix +
                    (sg_FailedPart() == 0 ? QStringLiteral("Error Clearing Old Budgets : ")
                                          : QStringLiteral("Error Writeing New Budgets : ")) +
                    sTrigDocNo);
        return false;
    }
    return true;
}

}  // namespace SysCrdBudgets
