/*
 * Takes back, at the selling branch, a dispatch request that was turned down. The trigger globals
 * name the row; sysbddspr_Process() gets the dispatch number from them, reads the source and local
 * documents, looks in the stock ledger for an earlier run, then gathers prices, warehouse and on
 * hand before statements() builds the SQL for a single batch. The steps hand results on through
 * the file-level working values and the shared vData queries, some of which are used twice, so
 * their order matters. The steps before the batch only read tables, so one that fails leaves the
 * documents and balances as they were.
 */
#include "stockdocs/SysBRDispatchReject.h"

#include <QStringList>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/TableCopy.h"
#include "stockdocs/DispatchReads.h"

using namespace SysVoz;
using SqlValues::quote;

namespace {

// The working values of one rejection.
qint64 iDispatchNo = 0;
// Set by sysbrdsp_ReadLocalDoc() from the branch's own copy of the request line, not from the row
// in rQuery2. statements() uses it for the line, invoice, ledger and balance figures, so the local
// read must come before the batch is built.
double dQuantity = 0;
// Filled by Get_Stock_Info() and used for the ledger row. The values outlive one rejection, so
// after a failed read they may still be those of an earlier item, and the caller has to stop
// there.
struct StockValues {
    double price = 0, priceExcl = 0, priceIncl = 0, vatRate = 0;
    QString vatIndicator, stockType;
    qint64 lineNo = 0, units = 0;
    double lastCostExcl = 0, lastCostIncl = 0, avgCostExcl = 0, avgCostIncl = 0, rebateAvgExcl = 0;
} stock;

// The blanks at both ends let it stand directly between a table name and a WHERE. NOLOCK reads
// take no shared locks and can see rows that another connection has not committed yet.
const QString kNoLock = QStringLiteral(" WITH (NOLOCK) ");

// The bare number as text. The lookups pass it to andIs(), while the ledger insert wraps it in
// quote() itself.
QString dispatchNo() { return SqlValues::integer(iDispatchNo); }
// Gives a figure as a quoted SQL literal, so the result goes into a statement as it is and must
// not be quoted again.
QString real(double v) { return quote(SqlValues::real(v)); }

// The request line's link code, where it names one: the stock transaction, its figures and the
// on hand read are then that link code's. An item without link codes is written as always.
QString namedLinkCode() { return sg_Trim(sTrigLinkCode).isEmpty() ? QString() : sTrigLinkCode; }

using DispatchReads::failWith;
using DispatchReads::readRow;
using SqlValues::andIs;
using SqlValues::whereIs;

// Fetches the request's source rows. statements() later takes the header status from rQuery1 and
// the line's on hand, dispatch number, date, status and notes from rQuery2, so nothing in between
// may reuse those two queries.
bool sysbrdsp_ReadSourceDoc() {
    return DispatchReads::readSource(sTrigDescription1, sTrigBranch, dispatchNo());
}

// Reads the five local rows that the batch will correct and takes the quantity from the first. The
// columns of the other four are not used later in this handler; their reads decide whether it may
// go on. The first four are looked up under sTrigSubAccount, the invoice line under sTrigBranch.
bool sysbrdsp_ReadLocalDoc() {
    const auto own = [](const char* table) {
        return DispatchReads::document(table, sTrigSubAccount);
    };
    // The line of the row's link code: another link code of the item has a line and a quantity
    // of its own.
    if (!readRow(vData->vQuery1,
                 own("DEBBRDispDet") << andIs(QStringLiteral("DispatchNo"), dispatchNo())
                                     << andIs(QStringLiteral("StockCode"), sTrigStockCode)
                                     << andIs(QStringLiteral("LinkCode"), sTrigLinkCode),
                 "SysBRDispatch - [sysbrdsp_ReadLocalDoc] Error Reading DEBBRDispDet"))
        return false;
    // Must be taken while vQuery1 still stands on the request line, the one read here that is
    // narrowed by dispatch number, stock code and link code.
    dQuantity =
        TableCopy::real(vData->vQuery1, QStringLiteral("DEBBRDispDet"), QStringLiteral("Quantity"));
    // The && chain stops at the first read that fails, so the later queries may then still hold
    // rows of earlier work.
    return readRow(vData->vQuery2, own("DEBBRDispHdr"),
                   "SysBRDispatch - [sysbrdsp_ReadLocalDoc] Error Reading DEBBRDispHdr") &&
           readRow(vData->vQuery3, own("DEBDispDet"),
                   "SysBRDispatch - [sysbrdsp_ReadLocalDoc] Error Reading DEBDispDet") &&
           readRow(vData->vQuery4, own("DEBDispHdr"),
                   "SysBRDispatch - [sysbrdsp_ReadLocalDoc] Error Reading DEBDispHdr") &&
           readRow(vData->vQuery5, DispatchReads::invoiceLine(sTrigBranch),
                   "SysBRDispatch - [sysbrdsp_ReadSourceDoc] Error Reading DocDetails");
}

// The line and item values, from the invoice's own line: another invoice of the same item may
// carry other prices.
bool Get_Stock_Info() {
    // vQuery6 was used just before by alreadyApplied(), which closes it. The values are copied
    // into stock here, so nothing later depends on this query staying open.
    db::DbQuery& q = vData->vQuery6;
    if (!readRow(q,
                 QStringList{
                     QStringLiteral("SELECT T0.[Price], T0.[PriceExcl], T0.[PriceIncl], "
                                    "T1.[LastCostExcl], T1.[LastCostIncl], "),
                     QStringLiteral(" T1.[AvgCostExcl], T1.[AvgCostIncl], T0.[LineNo], "
                                    "T1.[RebateAvgExcl], T1.[StockType], "),
                     QStringLiteral(" T0.[Units], T0.[VATRate], T0.[VATIndicator] "),
                 } << DispatchReads::stockJoin(sTrigBranch, namedLinkCode())
                   << QStringLiteral(" AND T0.[DocNo] = ") + quote(sTrigDocNo),
                 "SysBRDispatch - [Get_Stock_Info] Error Reading STKMaster - DocDetails "))
        return false;
    const QString t = QStringLiteral("DocDetails");
    // Shortens the reads of the numeric columns. Prices, units and VAT come from the invoice line
    // (T0), costs, rebate average and stock type from the item (T1), but both are fetched under
    // the one table name in t.
    const auto r = [&](const char* c) { return TableCopy::real(q, t, QString::fromLatin1(c)); };
    stock.price = r("Price");
    stock.priceExcl = r("PriceExcl");
    stock.priceIncl = r("PriceIncl");
    stock.vatRate = r("VATRate");
    stock.vatIndicator = TableCopy::text(q, t, QStringLiteral("VATIndicator"));
    stock.stockType = TableCopy::text(q, t, QStringLiteral("StockType"));
    stock.lineNo = TableCopy::integer(q, t, QStringLiteral("LineNo"));
    stock.units = TableCopy::integer(q, t, QStringLiteral("Units"));
    stock.lastCostExcl = r("LastCostExcl");
    stock.lastCostIncl = r("LastCostIncl");
    stock.avgCostExcl = r("AvgCostExcl");
    stock.avgCostIncl = r("AvgCostIncl");
    stock.rebateAvgExcl = r("RebateAvgExcl");
    return true;
}

// The item's dispatch warehouse; false when it cannot be read (the row must not succeed on an
// empty warehouse the stock would be moved in). No stock master row leaves "5" and goes on.
bool sysbddspr_Get_DispWH(QString* wh) {
    // Cleared first, so on a failed read or a missing item the caller gets an empty warehouse, not
    // an old value.
    wh->clear();
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery5,
        {QStringLiteral("SELECT [DispatchWH] FROM STKMaster") + kNoLock,
         whereIs(QStringLiteral("CO"), sTrigCO), andIs(QStringLiteral("Branch"), sTrigBranch),
         andIs(QStringLiteral("LinkCode"), sTrigLinkCode),
         andIs(QStringLiteral("StockCode"), sTrigStockCode)});
    // The database's own message goes to the log after the routine's text; failWith() is given the
    // routine's text alone.
    if (r.failed()) {
        const QString log =
            QStringLiteral("SysBRDispatch - [sysbddspr_Get_DispWH] Error Reading STKMaster");
        sg_WriteLog(log + u'\r' + r.message);
        return failWith(log);
    }
    if (r.state == TableCopy::Read::None) {
        sTrigStatus = QStringLiteral("5");
        sErrorMsg = QStringLiteral("NO STKMaster Record Found");
        return true;
    }
    *wh =
        TableCopy::text(vData->vQuery5, QStringLiteral("STKMaster"), QStringLiteral("DispatchWH"));
    // An item without a dispatch warehouse of its own uses the one sent with the row in
    // sTrigText3. The ledger row and the balance update both take this result, so they name the
    // same warehouse.
    if (wh->isEmpty()) *wh = sTrigText3;
    return true;
}

// Reads the on hand that the ledger row will show. It is taken before the batch, so it is the
// figure before this quantity is subtracted. A missing balance row or a failed read gives 0; the
// balance itself is changed by adding and subtracting in SQL, so that 0 does not enter it.
double Get_Stock_Onhand(const QString& wh) {
    QStringList lines{QStringLiteral("SELECT [Onhand] FROM STKBalance") + kNoLock,
                      QStringLiteral(" WHERE [CO] = ") + quote(sTrigCO),
                      QStringLiteral(" AND [Branch] = ") + quote(sTrigBranch),
                      QStringLiteral(" AND [Stockcode] = ") + quote(sTrigStockCode)};
    // Without a link code the read is left open to the item's balance rows of whatever link code
    // in this warehouse.
    if (!namedLinkCode().isEmpty()) lines << andIs(QStringLiteral("LinkCode"), namedLinkCode());
    lines << QStringLiteral(" AND [WH] = ") + quote(wh);
    const TableCopy::ReadResult r = TableCopy::readRows(vData->vQuery5, lines);
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SysBRDispatch - [Get_Stock_Onhand] Error Reading STKBalance") +
                    u'\r' + r.message);
        return 0;
    }
    return r.state == TableCopy::Read::Rows
               ? TableCopy::real(vData->vQuery5, QStringLiteral("STKBalance"),
                                 QStringLiteral("Onhand"))
               : 0;
}

// A piece of a SET list with no comma at either end, so the statement using it must add the commas
// on the side where other columns stand.
QString stamps() {
    return QStringLiteral(" [DTODate] = ") + quote(sg_GetDate(0)) + u',' +
           QStringLiteral(" [DTOTime] = ") + quote(sg_GetTime()) + u',' +
           QStringLiteral(" [DTOUser] = ") + quote(sSvrName) + u',' +
           QStringLiteral(" [DTOMacID] = ") + quote(sMachineName);
}

// Builds the statements in the order they are run. The key pieces are shared: co opens the WHERE
// and has to come first, the others add AND conditions. The document tables are keyed by
// sTrigSubAccount as branch, the stock balance by sTrigBranch, and the ledger row by sShareCO and
// sShareBranch.
QStringList statements(const QString& wh, double onhand) {
    const QString hq = QStringLiteral("DEBBRDispDet");
    const db::DbQuery& line = vData->rQuery2;
    const QString co = whereIs(QStringLiteral("CO"), sTrigCO);
    const QString sub = andIs(QStringLiteral("Branch"), sTrigSubAccount);
    const QString item = andIs(QStringLiteral("StockCode"), sTrigStockCode) +
                         andIs(QStringLiteral("LinkCode"), sTrigLinkCode);
    const QString doc = andIs(QStringLiteral("DocNo"), sTrigDocNo);
    const QString disp = andIs(QStringLiteral("DispatchNo"), dispatchNo());
    const QString qty = real(dQuantity);
    QStringList b;
    // The local dispatch line is set to fixed values: nothing dispatched, and the whole rejected
    // quantity as balance. Running it twice would give the same row, unlike the additions further
    // down.
    b << QStringLiteral("UPDATE [DEBDispDet] SET [Quantity] = ") + quote(QStringLiteral("0")) +
             QStringLiteral(",[DispatchQty] = ") + quote(QStringLiteral("0")) +
             QStringLiteral(",[DispatchBalance] = ") + qty + co + sub + item + doc + disp;
    b << QStringLiteral("UPDATE [DEBBRDispHdr] SET ") + stamps() +
             QStringLiteral(",[BRDispStatus] = ") +
             quote(TableCopy::text(vData->rQuery1, QStringLiteral("DEBBRDispHdr"),
                                   QStringLiteral("BRDispStatus"))) +
             co + sub + doc + disp;
    // The balance grows by the quantity, while the on hand, dispatch number, date, status and
    // notes are copied from the rQuery2 row. The key has the dispatch number but no document
    // number.
    b << QStringLiteral("UPDATE [DEBBRDispDet] SET [DispatchQty] =  ") +
             quote(QStringLiteral("0")) +
             QStringLiteral(",[DispatchBalance] = [DispatchBalance] + ") + qty +
             QStringLiteral(",[BROnhand] = ") +
             real(TableCopy::real(line, hq, QStringLiteral("BROnhand"))) +
             QStringLiteral(",[BRDispatchNo] = ") +
             quote(
                 SqlValues::integer(TableCopy::integer(line, hq, QStringLiteral("BRDispatchNo")))) +
             QStringLiteral(",[BRDispDate] = ") +
             quote(TableCopy::text(line, hq, QStringLiteral("BRDispDate"))) +
             QStringLiteral(",[BRDispStatus] = ") +
             quote(TableCopy::text(line, hq, QStringLiteral("BRDispStatus"))) +
             QStringLiteral(",[BRDispNotes] = ") +
             quote(TableCopy::text(line, hq, QStringLiteral("BRDispNotes"))) + co + sub + item +
             disp;
    // Moves the quantity from dispatched back to open on the invoice line. With a quantity of 4, a
    // line at DispatchQty 4 and DispatchBalance 6 becomes 0 and 10. A second run would move it
    // again, which is why alreadyApplied() is asked first.
    b << QStringLiteral("UPDATE [DOCDetails] SET [DispatchQty] = [DispatchQty] - ") + qty +
             QStringLiteral(",[DispatchBalance] = [DispatchBalance] + ") + qty + co + sub + doc +
             item;
    // Keyed by company, branch and document alone, because the row stands for the invoice and not
    // for one item. The status becomes P whatever it was before.
    b << QStringLiteral("UPDATE [DEBDispInv] SET  [Status] = ") + quote(QStringLiteral("P")) +
             u',' + stamps() + QStringLiteral(", [Comment] = ") +
             quote(QStringLiteral("Partial status auto-refresh: Some items on the invoice were "
                                  "returned or dispatched.")) +
             co + sub + doc;
    // The order must match the column list of the INSERT below, value for value. Amount is
    // quantity times price, so 3 at 25.00 gives 75.00. KitQty carries the quantity for stock type
    // K and 0 for other types.
    const QStringList values = {
        quote(sShareCO),
        quote(sShareBranch),
        quote(sTrigStockCode),
        quote(namedLinkCode()),
        quote(QStringLiteral("STKDRR")),
        quote(sToday),
        quote(SqlValues::integer(sCurAP)),
        quote(sTrigDocNo),
        quote(dispatchNo()),
        qty,
        qty,
        real(stock.price),
        real(dQuantity * stock.price),
        quote(QStringLiteral("C")),
        real(stock.priceIncl - stock.priceExcl),
        real(stock.vatRate),
        quote(stock.vatIndicator),
        real(stock.lastCostExcl),
        real(stock.lastCostIncl),
        real(stock.avgCostExcl),
        real(stock.avgCostIncl),
        quote(QString()),
        quote(QStringLiteral("Dispatch request rejected by Branch: ") + sTrigDescription1),
        real(onhand),
        quote(wh),
        quote(QStringLiteral("0")),
        quote(QString()),
        quote(QString()),
        real(stock.stockType == QLatin1String("K") ? dQuantity : 0),
        quote(sProgramVersion),
        quote(SqlValues::integer(stock.units)),
        real(stock.rebateAvgExcl),
        quote(SqlValues::integer(stock.lineNo)),
        quote(QStringLiteral("0"))};
    // The list above covers the columns up to Cases. sg_DTOValues() has to supply the last four
    // and the closing bracket, as nothing else here writes them.
    b << QStringLiteral(
             "INSERT INTO [STKTxan] ( [CO], [Branch], [StockCode], [LinkCode], [TxTp], "
             "[TranDate], [AP], [DocNo], [RefNo], [Qty], [LinkQty], [Price], [Amount], [DrCr], "
             "[TaxAmount], [TaxRate], [TaxIndicator], [LastCostExcl], [LastCostIncl], "
             "[AvgCostExcl], [AvgCostIncl], [Adjustment], [Details], [Onhand], [WH], "
             "[RebateAmnt], [Supervisor], [BatchNo], [KitQty], [Version], [Units], "
             "[RebateAvgExcl], [LineNo], [Cases], [DTODate], [DTOTime], [DTOUser], [DTOMacID] "
             ") VALUES ( ") +
             values.join(u',') + u',' + sg_DTOValues();
    // Takes the quantity off on hand and adds it to dispatch in one statement: with a quantity of
    // 3, on hand 10 and dispatch 2 become 7 and 5. The change is relative to the stored figures,
    // so it does not rely on the on hand read earlier.
    b << QStringLiteral("UPDATE STKBalance SET  [Onhand] = [Onhand] - ") + qty +
             QStringLiteral(", [Dispatch] = [Dispatch] + ") + qty +
             QStringLiteral(", [LastInvoiceNo] = ") + quote(sTrigDocNo) +
             QStringLiteral(", [LastQuantity] = ") + qty + u',' + stamps() + co +
             andIs(QStringLiteral("Branch"), sTrigBranch) + item + andIs(QStringLiteral("WH"), wh);
    return b;
}

// The rejection queued again (head office re-sending its queue under new record numbers): the
// branch holds its stock transaction already, of the document, dispatch number, item and link
// code. False: the look-up failed.
bool alreadyApplied(bool* applied) {
    const QString key = QStringLiteral("Document ") + sTrigDocNo + QStringLiteral(" - Dispatch ") +
                        dispatchNo() + QStringLiteral(" - Stock Code : ") + sTrigStockCode +
                        QStringLiteral(" - Link Code : ") + namedLinkCode();
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery6,
        {QStringLiteral("SELECT [RecID] FROM STKTxan") + kNoLock,
         whereIs(QStringLiteral("CO"), sShareCO), andIs(QStringLiteral("Branch"), sShareBranch),
         andIs(QStringLiteral("TxTp"), QStringLiteral("STKDRR")),
         andIs(QStringLiteral("DocNo"), sTrigDocNo), andIs(QStringLiteral("RefNo"), dispatchNo()),
         andIs(QStringLiteral("StockCode"), sTrigStockCode),
         andIs(QStringLiteral("LinkCode"), namedLinkCode())});
    // Closed at once, since Get_Stock_Info() uses the same query next. The outcome is kept in r
    // and no column of the row is needed.
    vData->vQuery6.close();
    if (r.failed()) {
        sg_WriteLog(QStringLiteral("SysBRDispatch - [sysbddspr_Process] Error Reading STKTxan : ") +
                    key + u'\r' + r.message);
        return false;
    }
    *applied = r.state == TableCopy::Read::Rows;
    // A repeat is not a failure: status 9 and the message record why nothing was done, and the
    // caller ends with true.
    if (*applied) {
        sg_WriteLog(QStringLiteral("[") + sTrigTxTp +
                    QStringLiteral("] - Dispatch rejection already applied at the branch : ") +
                    key);
        sTrigStatus = QStringLiteral("9");
        sErrorMsg = QStringLiteral("STKTxan Already Exists - Dispatch Rejection Already Processed");
    }
    return true;
}

}  // namespace

namespace SysBRDispatchReject {

bool sysbddspr_Process() {
    bool ok = false;
    // An empty or non-numeric text gives ok false, so the row is refused before any table is read.
    iDispatchNo = sg_Trim(sTrigText1).toLongLong(&ok);
    if (!ok) return failWith(QStringLiteral("Invalid dispatch number : ") + sTrigText1);
    // The order inside matters. The local read fills vQuery5 before the warehouse and on hand
    // reads take that query over, and the ledger check comes before the stock read, which shares
    // vQuery6 with it.
    return DispatchReads::run(QStringLiteral("sysbddspr_Process"), [] {
        if (!sysbrdsp_ReadSourceDoc())
            return failWith(QStringLiteral("Failed to read sourcedocuments"));
        if (!sysbrdsp_ReadLocalDoc()) return failWith(QStringLiteral("NO local Record Found"));
        bool applied = false;
        if (!alreadyApplied(&applied)) return failWith(QStringLiteral("Failed to read STKTxan"));
        if (applied) return true;
        if (!Get_Stock_Info()) return failWith(QStringLiteral("NO Stock Record Found"));
        QString wh;
        // Returns plain false because sysbddspr_Get_DispWH() has already called failWith() with
        // the reason; a second call would give another message.
        if (!sysbddspr_Get_DispWH(&wh)) return false;
        const double onhand = Get_Stock_Onhand(wh);
        if (!CopyShapes::runBatch(statements(wh, onhand)))
            return failWith(QStringLiteral("Failed to save sql local"));
        return true;
    });
}

}  // namespace SysBRDispatchReject
