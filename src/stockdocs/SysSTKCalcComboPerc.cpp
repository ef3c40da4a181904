/*
 * Recalculates a combo's costs and normal prices and spreads its selling price over its lines.
 * scmb_CalcCombo() runs three steps in order: scmb_Read_ComboData() loads the header prices and
 * lines, scmb_Calc_Details() prices each line and saves it, and scmb_Sum_Details() adds up the
 * saved lines, works out their shares and updates the header. The last step reads back what the
 * second one wrote, so the two are saved in separate batches. The steps share file-level values
 * and vData queries, and the lookup functions hand back their pair of figures in sWorkDbl1 (excl)
 * and sWorkDbl2 (incl).
 */
#include "stockdocs/SysSTKCalcComboPerc.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"
#include "platform/host/Clock.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysSTKCalcComboPerc {

// The text of the last failure, cleared when scmb_CalcCombo() starts. A variant item without a
// price also sets it while the run goes on, so success is told by the return value and not by an
// empty text.
QString scmb_ErrorMsg;

namespace {

// The working values of one recalculation.
int comboNo = 0;
// Copied out of the header row because scmb_Sum_Details() uses vQuery1 again for its totals before
// it needs these prices.
double comboSellExcl = 0, comboSellIncl = 0;
// The figures of the line being worked on. scmb_Get_VariantCosts() writes them directly, and
// scmb_Calc_Details() sets them to 0 before each line so that nothing carries over.
double unitCostExcl = 0, unitCostIncl = 0, unitPriceExcl = 0, unitPriceIncl = 0;

QString number() { return QString::number(comboNo); }

QString comboKey() {
    return QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
           quote(sBranch) + QStringLiteral(" AND [ComboNo] = ") + quote(number());
}

QString itemKey(const QString& stockCode, const QString& linkCode) {
    return QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
           quote(sBranch) + QStringLiteral(" AND [StockCode] = ") + quote(stockCode) +
           QStringLiteral(" AND [LinkCode] = ") + quote(linkCode);
}

// Keeps the message for the caller and logs it. It returns false so that a step can report and
// leave in one statement.
bool fail(const QString& message) {
    scmb_ErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

bool readFailed(const char* routine, const char* table, const QString& reason) {
    return fail(u'[' + QString::fromLatin1(routine) + QStringLiteral("] SQL Error on Table: ") +
                QString::fromLatin1(table) + QStringLiteral(" :-") + u'\r' + reason);
}

double real(const db::DbQuery& q, const char* table, const char* column) {
    return TableCopy::real(q, QString::fromLatin1(table), QString::fromLatin1(column));
}

QString text(const db::DbQuery& q, const char* table, const char* column) {
    return TableCopy::text(q, QString::fromLatin1(table), QString::fromLatin1(column));
}

QString value(double v) { return quote(SqlValues::real(v)); }

// The lines of the current combo, used by both the pricing and the share step. Rows are later
// updated by RecID, so the same stock code may stand on more than one line.
QString comboLines() {
    return QStringLiteral("SELECT * FROM STKComboDet WITH (NOLOCK)") + comboKey() +
           QStringLiteral(" ORDER BY [StockCode] ");
}

}  // namespace

// Leaves vQuery2 open on the lines, which scmb_Calc_Details() walks without reading them again. A
// combo without a header or without lines ends the run here, before anything is written.
bool scmb_Read_ComboData() {
    db::DbQuery& hdr = vData->vQuery1;
    TableCopy::ReadResult r = TableCopy::readRows(
        hdr, {QStringLiteral("SELECT * FROM STKComboHdr WITH (NOLOCK)") + comboKey()});
    if (r.failed()) return readFailed("scmb_Read_ComboData", "STKComboHdr", r.message);
    if (r.state == TableCopy::Read::None)
        return fail(QStringLiteral("Combo Header NOT FOUND : ") + number());
    comboSellExcl = real(hdr, "STKComboHdr", "SellExcl");
    comboSellIncl = real(hdr, "STKComboHdr", "SellIncl");
    r = TableCopy::readRows(vData->vQuery2, {comboLines()});
    if (r.failed()) return readFailed("scmb_Read_ComboData", "STKComboDet", r.message);
    if (r.state == TableCopy::Read::None)
        return fail(QStringLiteral("Combo DETAILS NOT FOUND : ") + number());
    return true;
}

// Gives the item's average costs in sWorkDbl1 and sWorkDbl2. The caller must copy them before it
// calls scmb_GetSellPrice(), which clears and fills the same work area and reuses vLoadQuery2.
bool scmb_GetCosts(const QString& stockCode, const QString& linkCode) {
    sg_ClearWorkArea(QString());
    db::DbQuery& q = vData->vLoadQuery2;
    const TableCopy::ReadResult r = TableCopy::readRows(
        q,
        {QStringLiteral("SELECT * FROM STKMaster WITH (NOLOCK)") + itemKey(stockCode, linkCode)});
    if (r.failed()) return readFailed("scmb_GetCosts", "STKMaster", r.message);
    if (r.state == TableCopy::Read::None)
        return fail(QStringLiteral("Stock Item NOT FOUND : ") + stockCode + QStringLiteral(" [") +
                    linkCode + u']');
    sWorkDbl1 = real(q, "STKMaster", "AvgCostExcl");
    sWorkDbl2 = real(q, "STKMaster", "AvgCostIncl");
    return true;
}

// Finds the price row current today under the price code held in the module parameter. No row at
// all is a failure. Rows of which none is current give true, with the work values as
// sg_ClearWorkArea() left them.
bool scmb_GetSellPrice(const QString& stockCode, const QString& linkCode) {
    sg_ClearWorkArea(QString());
    const QString priceCode = GetModuleParameter(sCO, sBranch, QString(), QStringLiteral("6"));
    db::DbQuery& q = vData->vLoadQuery2;
    const TableCopy::ReadResult r = TableCopy::readRows(
        q, {QStringLiteral("SELECT * FROM STKPrice WITH (NOLOCK)") + itemKey(stockCode, linkCode) +
            QStringLiteral(" AND [PriceCode] = ") + quote(priceCode)});
    if (r.failed()) return readFailed("scmb_GetSellPrice", "STKPrice", r.message);
    if (r.state == TableCopy::Read::None)
        return fail(QStringLiteral("NO Selling Prices FOUND FOR : ") + stockCode +
                    QStringLiteral(" [") + linkCode + u']');
    // The tills' own date decides which price is current.
    const QDate localToday = host::now().date();
    const QString today = SqlValues::date(localToday);
    // Stands in for a blank ToDate. Being later than today, it lets a price without an end date
    // pass: on 10 June such a row counts as valid to 15 June.
    const QString openEnd = SqlValues::date(localToday.addDays(5));
    for (q.first(); !q.eof(); q.next()) {
        QString to = text(q, "STKPrice", "ToDate").trimmed();
        if (to.isEmpty()) to = openEnd;
        const QString from = text(q, "STKPrice", "FromDate").trimmed();
        // The dates are compared as text, so stored dates must have the same sortable form that
        // SqlValues::date() gives. A blank FromDate sorts before today and so sets no start limit.
        // The first row that fits is taken.
        if (from <= today && to >= today) {
            sWorkDbl1 = real(q, "STKPrice", "Excl");
            sWorkDbl2 = real(q, "STKPrice", "Incl");
            break;
        }
    }
    return true;
}

// Sets the line's cost and price from one item of the variant. It walks vLoadQuery1 because the
// price lookup inside the loop uses vLoadQuery2 and would otherwise disturb the walk.
bool scmb_Get_VariantCosts(const QString& variant) {
    db::DbQuery& items = vData->vLoadQuery1;
    const TableCopy::ReadResult r = TableCopy::readRows(
        items, {QStringLiteral("SELECT * FROM STKMaster WITH (NOLOCK)") +
                QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
                quote(sBranch) + QStringLiteral(" AND [Variant] = ") + quote(variant) +
                QStringLiteral(" ORDER BY [AvgCostIncl] DESC ")});
    if (r.failed()) return readFailed("scmb_Get_VariantCosts", "STKMaster", r.message);
    if (r.state == TableCopy::Read::None)
        return fail(QStringLiteral("NO Items FOUND for Variant : ") + variant);
    // Dearest first: the first item with a price row of the combo price code sets the price.
    for (items.first(); !items.eof(); items.next()) {
        // Cost is taken before the price lookup, so when the loop stops, cost and price belong to
        // the same item.
        unitCostExcl = real(items, "STKMaster", "AvgCostExcl");
        unitCostIncl = real(items, "STKMaster", "AvgCostIncl");
        if (scmb_GetSellPrice(text(items, "STKMaster", "StockCode"),
                              text(items, "STKMaster", "LinkCode"))) {
            unitPriceExcl = sWorkDbl1;
            unitPriceIncl = sWorkDbl2;
            break;
        }
    }
    return true;
}

bool scmb_Calc_Details() {
    // Statement list 1 is emptied first and again on each early return below, so that half a set
    // of line updates cannot be run by a later sg_ExecSQL(1).
    sg_ClearSQL(1);
    db::DbQuery& lines = vData->vQuery2;
    for (lines.first(); !lines.eof(); lines.next()) {
        unitCostExcl = unitCostIncl = unitPriceExcl = unitPriceIncl = 0;
        const QString stockCode = text(lines, "STKComboDet", "StockCode");
        const QString linkCode = text(lines, "STKComboDet", "LinkCode");
        if (!SqlValues::isBlank(stockCode)) {
            if (!scmb_GetCosts(stockCode, linkCode)) return sg_ClearSQL(1), false;
            unitCostExcl = sWorkDbl1;
            unitCostIncl = sWorkDbl2;
            if (!scmb_GetSellPrice(stockCode, linkCode)) return sg_ClearSQL(1), false;
            unitPriceExcl = sWorkDbl1;
            unitPriceIncl = sWorkDbl2;
        }
        const QString variant = text(lines, "STKComboDet", "VariantCode");
        // Runs after the stock code block, so on a line with both a stock code and a variant the
        // variant's figures replace the item's.
        if (!SqlValues::isBlank(variant) && !scmb_Get_VariantCosts(variant))
            return sg_ClearSQL(1), false;
        const double qty = real(lines, "STKComboDet", "Quantity");
        // Totals are quantity times unit figure, rounded: 3 at 12.50 gives 37.50. The normal price
        // goes into both the Sell and the DefSell columns; the share step later overwrites Sell,
        // and DefSell keeps the normal price.
        sg_AddSQL(
            QStringLiteral("UPDATE STKComboDet SET ") + QStringLiteral("[CostExcl] = ") +
            value(unitCostExcl) + u',' + QStringLiteral("[CostIncl] = ") + value(unitCostIncl) +
            u',' + QStringLiteral("[TotCostExcl] = ") + value(sg_RoundTo(2, qty * unitCostExcl)) +
            u',' + QStringLiteral("[TotCostIncl] = ") + value(sg_RoundTo(2, qty * unitCostIncl)) +
            u',' + QStringLiteral("[SellExcl] = ") + value(unitPriceExcl) + u',' +
            QStringLiteral("[SellIncl] = ") + value(unitPriceIncl) + u',' +
            QStringLiteral("[TotalExcl] = ") + value(sg_RoundTo(2, qty * unitPriceExcl)) + u',' +
            QStringLiteral("[TotalIncl] = ") + value(sg_RoundTo(2, qty * unitPriceIncl)) + u',' +
            QStringLiteral("[DefSellExcl] = ") + value(unitPriceExcl) + u',' +
            QStringLiteral("[DefSellIncl] = ") + value(unitPriceIncl) + u',' + sg_DTOUpdate() +
            QStringLiteral(" WHERE [RecID] = ") +
            quote(SqlValues::integer(TableCopy::integer(lines, QStringLiteral("STKComboDet"),
                                                        QStringLiteral("RecID")))));
    }
    return sg_ExecSQL(1);
}

// Must run after the line updates are saved, because it adds up their stored totals. It then
// writes the shares and the header totals in one list.
bool scmb_Sum_Details() {
    db::DbQuery& sums = vData->vQuery1;
    // A SUM without GROUP BY returns one row even when no line matches, so missing lines are
    // tested on the next read and not on this one.
    TableCopy::ReadResult r = TableCopy::readRows(
        sums, {QStringLiteral("SELECT ") +
               QStringLiteral(" SUM(TotCostExcl) AS [TotCostExcl], SUM(TotCostIncl) AS "
                              "[TotCostIncl], ") +
               QStringLiteral(" SUM(TotalExcl) AS [TotalExcl], SUM(TotalIncl) AS [TotalIncl] ") +
               QStringLiteral(" FROM STKComboDet WITH (NOLOCK)") + comboKey()});
    if (r.failed()) return readFailed("scmb_Sum_Details", "STKComboDet", r.message);
    const double costExcl = real(sums, "STKComboDet", "TotCostExcl");
    const double costIncl = real(sums, "STKComboDet", "TotCostIncl");
    const double totalExcl = real(sums, "STKComboDet", "TotalExcl");
    const double totalIncl = real(sums, "STKComboDet", "TotalIncl");
    db::DbQuery& lines = vData->vQuery2;
    r = TableCopy::readRows(lines, {comboLines()});
    if (r.failed()) return readFailed("scmb_Sum_Details", "STKComboDet", r.message);
    if (r.state == TableCopy::Read::None)
        return fail(QStringLiteral("System Error : Combo DETAILS NOT FOUND : ") + number());
    // No line has a normal price: no share can be formed, each line gets 0.
    if (totalExcl == 0)
        sg_WriteLog(QStringLiteral("Combo lines total 0 : no shares worked out for combo ") +
                    number());
    sg_ClearSQL(1);
    for (lines.first(); !lines.eof(); lines.next()) {
        // The line's part of the normal total, from the prices without tax, applied to both combo
        // prices. Lines of 50 and 100 give 33.33 and 66.67 percent, so a combo price of 120 is
        // split into 40.00 and 80.00. The share is for the whole line, its quantity included.
        const double perc =
            totalExcl == 0
                ? 0
                : sg_RoundTo(2, real(lines, "STKComboDet", "TotalExcl") / totalExcl * 100);
        sg_AddSQL(QStringLiteral("UPDATE STKComboDet SET ") + QStringLiteral("[PercOfTotal] = ") +
                  value(perc) + u',' + QStringLiteral("[SellExcl] = ") +
                  value(sg_RoundTo(2, perc / 100 * comboSellExcl)) + u',' +
                  QStringLiteral("[SellIncl] = ") +
                  value(sg_RoundTo(2, perc / 100 * comboSellIncl)) + u',' + sg_DTOUpdate() +
                  QStringLiteral(" WHERE [RecID] = ") +
                  quote(SqlValues::integer(TableCopy::integer(lines, QStringLiteral("STKComboDet"),
                                                              QStringLiteral("RecID")))));
    }
    // The header gets the summed costs and the summed normal prices. Its own SellExcl and
    // SellIncl, from which the shares were formed, stay as they are.
    sg_AddSQL(QStringLiteral("UPDATE STKComboHdr SET ") + QStringLiteral("[CostExcl] = ") +
              value(costExcl) + u',' + QStringLiteral("[CostIncl] = ") + value(costIncl) + u',' +
              QStringLiteral("[DefsellExcl] = ") + value(totalExcl) + u',' +
              QStringLiteral("[DefsellIncl] = ") + value(totalIncl) + comboKey());
    return sg_ExecSQL(1);
}

// Company and branch come from sCO and sBranch, which must be set before the call. The && chain
// stops at the first step that fails; line figures saved by the second step remain if the third
// one fails.
bool scmb_CalcCombo(int number) {
    scmb_ErrorMsg.clear();
    comboNo = number;
    try {
        // Holds the four queries that the steps share. The hold ends when the try block is left,
        // by return or by exception, and so before the handler below runs.
        WorkQueries::Hold hold(
            QStringLiteral("scmb_CalcCombo"),
            {&vData->vQuery1, &vData->vQuery2, &vData->vLoadQuery1, &vData->vLoadQuery2});
        return scmb_Read_ComboData() && scmb_Calc_Details() && scmb_Sum_Details();
    } catch (const db::EDatabaseError& e) {
        // A value that will not convert, a query held elsewhere, an unreadable parameter.
        sg_ClearSQL(1);
        return fail(e.message());
    }
}

}  // namespace SysSTKCalcComboPerc
