/*
 * Applies one branch dispatch request: it copies head office's request into the branch's tables
 * and raises the dispatch balance of the invoice line. sysbrdsp_Process parses the quantity, then
 * has the source rows read into the rQuery objects and the branch's own rows into the vQuery
 * objects, and picks statements by which local rows exist. The builders only return statement
 * text, taken from the globals and the current rows of those queries, so they must be called after
 * both reads. Their statements are gathered and run as one batch at the end.
 */
#include "stockdocs/SysBRDispatch.h"

#include <QStringList>
#include <cmath>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/TableCopy.h"
#include "records/vtDocDetails.h"
#include "records/vtDocHeader.h"
#include "stockdocs/DispatchReads.h"

using namespace SysVoz;
using SqlValues::quote;

namespace {

// The working values of one request.
double dQuantity = 0;
// Filled by sysbrdsp_ReadSourceDoc from the invoice header and used by sysbrdsp_InsertDispInv; a
// failed source read leaves the previous request's values here.
QString sInvTxTp, sInvName, sInvTelephone, sInvTranDate;

using DispatchReads::failWith;
using SqlValues::andIs;
using SqlValues::whereIs;

using TableCopy::readLogged;

// A query just opened stands on its first row, so eof then means it found none. Ask this before
// anything moves the cursor.
bool hasRows(db::DbQuery& q) { return !q.eof(); }

// A column list written bracketed, as the statements of this unit write it.
TableCopy::ColumnList bracketedList(const TableCopy::Columns& cols) {
    return {TableCopy::bracketed(cols), cols};
}

const TableCopy::ColumnList& requestHeaderColumns() {
    static const TableCopy::ColumnList list = bracketedList(TableCopy::columns(
        QStringLiteral("CO Branch Account Name TxTp DocNo DispatchNo DispDate PrintCount Address1 "
                       "Address2 Address3 Address4 PostCode Telephone Telephone2 CellPhone Email "
                       "Notes WH SourceTxTp SourceDocNo IBTNo FromBranch ToBranch DetailLines "
                       "AuthUser Status DTODate DTOTime DTOUser DTOMacID"),
        {.integers = {QStringLiteral("DispatchNo"), QStringLiteral("PrintCount"),
                      QStringLiteral("IBTNo"), QStringLiteral("DetailLines")}}));
    return list;
}

const TableCopy::ColumnList& requestLineColumns() {
    static const TableCopy::ColumnList list = bracketedList(TableCopy::columns(
        QStringLiteral("CO Branch Account TxTp DocNo DispatchNo LineNo StockCode LinkCode "
                       "Description1 Description2 TileItem SqmBox Quantity Units WH InvQty "
                       "DispatchID DispBoxes DispatchQty DispatchBalance"),
        {.integers = {QStringLiteral("DispatchNo"), QStringLiteral("LineNo"),
                      QStringLiteral("DispatchID"), QStringLiteral("DispBoxes")},
         .reals = {QStringLiteral("SqmBox"), QStringLiteral("Quantity"), QStringLiteral("Units"),
                   QStringLiteral("InvQty"), QStringLiteral("DispatchBalance")}}));
    return list;
}

// The fixed overrides are known before the row is looked at, while fromRow works out its
// replacements from the row being copied.
QString insertOf(const char* table, const TableCopy::ColumnList& list, const db::DbQuery& row,
                 TableCopy::Overrides overrides = {},
                 std::function<TableCopy::Overrides(const db::DbQuery&)> fromRow = {}) {
    TableCopy::Insert ins;
    ins.table = QString::fromLatin1(table);
    ins.head = QStringLiteral("INSERT INTO [") + ins.table + QStringLiteral("] ( ");
    ins.list = list;
    ins.overrides = std::move(overrides);
    ins.rowOverrides = std::move(fromRow);
    return TableCopy::insertOf(ins, row);
}

QString sysbrdsp_InsertDocHeader() {
    static const TableCopy::ColumnList list = bracketedList(vtDocHeader::DocHeaderColumns());
    return insertOf("DOCHeader", list, vData->rQuery4);
}

// The new line starts its DispatchBalance at this request's quantity instead of head office's
// figure: a request for 4 writes 4. A line the branch already holds goes through
// sysbrdsp_UpdateDispatchBalance.
QString sysbrdsp_InsertDocDetails() {
    static const TableCopy::ColumnList list = bracketedList(vtDocDetails::DocDetailsColumns());
    return insertOf("DOCDetails", list, vData->rQuery5,
                    {{QStringLiteral("DispatchBalance"), quote(SqlValues::real(dQuantity))}});
}

// Adds the quantity to the balance in the current row of vQuery4 and writes the sum: 5 held and 3
// requested gives 8. It needs that row, so it is called only when the local invoice line was
// found. The WHERE repeats the keys of DispatchReads::invoiceLine, the read that supplied the
// balance.
QString sysbrdsp_UpdateDispatchBalance() {
    const double balance = TableCopy::real(vData->vQuery4, QStringLiteral("DocDetails"),
                                           QStringLiteral("DispatchBalance")) +
                           dQuantity;
    return QStringLiteral("UPDATE DocDetails SET ") + QStringLiteral(" [DispatchBalance] = ") +
           quote(SqlValues::real(balance)) + whereIs(QStringLiteral("CO"), sTrigCO) +
           andIs(QStringLiteral("SourceBranch"), sTrigDescription1) +
           andIs(QStringLiteral("StockCode"), sTrigStockCode) +
           andIs(QStringLiteral("DocNo"), sTrigDocNo);
}

// Values pair with the column names by position, so a column added to one list must go in at the
// same place in the other. Branch takes sTrigSubAccount, the same key by which
// sysbrdsp_ReadLocalDoc looks the row up.
QString sysbrdsp_InsertDispInv() {
    const QStringList values = {quote(sTrigCO),
                                quote(sTrigSubAccount),
                                quote(sInvTxTp),
                                quote(sTrigDocNo),
                                quote(sTrigAccount),
                                quote(sInvName),
                                quote(sInvTranDate),
                                quote(QStringLiteral("O")),
                                quote(sg_GetDate(0)),
                                quote(sg_GetTime()),
                                quote(sSvrName),
                                quote(sMachineName),
                                quote(sInvTelephone),
                                quote(QStringLiteral("0")),
                                quote(QStringLiteral("0")),
                                quote(QStringLiteral("0")),
                                quote(QStringLiteral("Y")),
                                quote(QStringLiteral("N")),
                                quote(QString())};
    return QStringLiteral(
               "INSERT INTO [DEBDispInv] ( [CO], [Branch], [TxTp], [DocNo], [Account], [Name], "
               "[DocDate], [Status], [DTODate], [DTOTime], [DTOUser], [DTOMacID], [Telephone], "
               "[Collect], [Deliver], [Dispatch], [ToDispatch], [ToDeliver], [Comment] ) VALUES "
               "( ") +
           values.join(u',') + u')';
}

// A row still at status "O" stays there; a row with another status is set to "P", even if it was
// blank.
QString sysbrdsp_UpdateDispInv() {
    const QString status = TableCopy::text(vData->vQuery1, QStringLiteral("DEBDispInv"),
                                           QStringLiteral("Status")) == QLatin1String("O")
                               ? QStringLiteral("O")
                               : QStringLiteral("P");
    return QStringLiteral("UPDATE [DEBDispInv] SET ") + QStringLiteral(" [Status] = ") +
           quote(status) + u',' + QStringLiteral(" [Comment] = ") + quote(QString()) + u',' +
           QStringLiteral(" [DTODate] = ") + quote(sg_GetDate(0)) + u',' +
           QStringLiteral(" [DTOTime] = ") + quote(sg_GetTime()) + u',' +
           QStringLiteral(" [DTOUser] = ") + quote(sSvrName) + u',' +
           QStringLiteral(" [DTOMacID] = ") + quote(sMachineName) +
           whereIs(QStringLiteral("CO"), sTrigCO) +
           andIs(QStringLiteral("Branch"), sTrigSubAccount) +
           andIs(QStringLiteral("DocNo"), sTrigDocNo) +
           andIs(QStringLiteral("Account"), sTrigAccount);
}

QString sysbrdsp_InsertBRDispHdr() {
    return insertOf("DEBBRDispHdr", requestHeaderColumns(), vData->rQuery1);
}

// The source row's DispatchQty becomes the branch line's DispatchBalance, and DispatchQty itself
// starts at 0. A source row with DispatchQty 6 is therefore written as DispatchQty 0 and
// DispatchBalance 6, whatever balance the source row carried.
QString sysbrdsp_InsertBRDispDet() {
    return insertOf(
        "DEBBRDispDet", requestLineColumns(), vData->rQuery2,
        {{QStringLiteral("DispatchQty"), quote(QStringLiteral("0"))}},
        [](const db::DbQuery& row) -> TableCopy::Overrides {
            return {{QStringLiteral("DispatchBalance"),
                     quote(SqlValues::real(TableCopy::real(row, QStringLiteral("DEBBRDispDet"),
                                                           QStringLiteral("DispatchQty"))))}};
        });
}

}  // namespace

namespace SysBRDispatch {

bool sysbrdsp_ReadSourceDoc() {
    // sTrigBranch finds the request, sTrigDescription1 is the invoice's source branch and
    // sTrigText1 the dispatch number.
    if (!DispatchReads::readSource(sTrigBranch, sTrigDescription1, sTrigText1)) return false;
    const QString hdr = QStringLiteral("DocHeader");
    sInvTxTp = TableCopy::text(vData->rQuery4, hdr, QStringLiteral("TxTp"));
    sInvName = TableCopy::text(vData->rQuery4, hdr, QStringLiteral("Name"));
    sInvTelephone = TableCopy::text(vData->rQuery4, hdr, QStringLiteral("Telephone"));
    sInvTranDate = TableCopy::text(vData->rQuery4, hdr, QStringLiteral("TranDate"));
    return true;
}

// Finding no row is an acceptable answer here; only a failed read gives false. The caller looks at
// each query's eof afterwards. The request line is not looked up, since it is inserted whether or
// not one exists.
bool sysbrdsp_ReadLocalDoc() {
    const auto ok = [](db::DbQuery& q, const QStringList& lines, const char* log) {
        return readLogged(q, lines, log) != TableCopy::Read::Failed;
    };
    return ok(vData->vQuery1,
              DispatchReads::document("DEBDISPINV", sTrigSubAccount)
                  << andIs(QStringLiteral("Account"), sTrigAccount),
              "SysBRDispatch - [sysbrdsp_ReadLocalDoc] Error Reading DEBDISPINV") &&
           ok(vData->vQuery2, DispatchReads::requestHeader(sTrigBranch),
              "SysBRDispatch - [sysbrdsp_ReadLocalDoc] Error Reading DEBBRDispHdr") &&
           ok(vData->vQuery3, DispatchReads::invoiceHeader(sTrigDescription1),
              "SysBRDispatch - [sysbrdsp_ReadLocalDoc] Error Reading DocHeader") &&
           ok(vData->vQuery4, DispatchReads::invoiceLine(sTrigDescription1),
              "SysBRDispatch - [sysbrdsp_ReadLocalDoc] Error Reading DocDetails");
}

// The branch's invoice lines of the source branch and item; false on a read error. A count
// always returns a row: its value says whether the branch holds a line.
bool stockLines(qint64* lines) {
    // No link code is passed, so the item's lines count under any link code. Lines of other
    // documents count too, as the join does not filter on DocNo.
    const TableCopy::Read r =
        readLogged(vData->vQuery6,
                   QStringList{QStringLiteral("SELECT COUNT(*) AS Lines ")}
                       << DispatchReads::stockJoin(sTrigDescription1),
                   "SysBRDispatch - [Get_Stock_Info] Error Reading STKMaster - DocDetails ");
    if (r == TableCopy::Read::Failed) return false;
    *lines = r == TableCopy::Read::Rows
                 ? TableCopy::integer(vData->vQuery6, QStringLiteral("DocDetails"),
                                      QStringLiteral("Lines"))
                 : 0;
    return true;
}

// Gives false both for a failed read and for a count of 0. sysbrdsp_Process calls stockLines
// directly because it has to tell the two apart.
bool Get_Stock_Info() {
    qint64 lines = 0;
    return stockLines(&lines) && lines > 0;
}

bool sysbrdsp_Process() {
    bool ok = false;
    dQuantity = sg_Trim(sTrigText2).toDouble(&ok);
    if (!ok || !std::isfinite(dQuantity))
        return failWith(QStringLiteral("Invalid quantity : ") + sTrigText2);
    return DispatchReads::run(QStringLiteral("sysbrdsp_Process"), [] {
        if (!sysbrdsp_ReadSourceDoc())
            return failWith(QStringLiteral("Failed to read sourcedocuments"));
        // Every request adds its line, a second one for the same item and dispatch number too:
        // the record of applied trigger rows keeps a repeated row from adding it twice.
        if (!sysbrdsp_ReadLocalDoc()) return failWith(QStringLiteral("NO local Record Found"));
        // One batch: the invoice copy and the request are recorded whole or not at all. The
        // stock check counts the invoice line this batch copies in as the branch's own.
        QStringList batch;
        // Decides two things below: whether the line is inserted or updated, and whether a stock
        // count of 0 is acceptable.
        const bool lineMissing = !hasRows(vData->vQuery4);
        if (!hasRows(vData->vQuery3)) batch << sysbrdsp_InsertDocHeader();
        batch << (lineMissing ? sysbrdsp_InsertDocDetails() : sysbrdsp_UpdateDispatchBalance());
        qint64 lines = 0;
        // Returning here drops the statements gathered so far; nothing has been written, since
        // they run only in runBatch.
        if (!stockLines(&lines) || (lines == 0 && !lineMissing))
            return failWith(QStringLiteral("NO Stock Record Found"));
        batch << (hasRows(vData->vQuery1) ? sysbrdsp_UpdateDispInv() : sysbrdsp_InsertDispInv());
        // The request header is inserted once per document and branch; a later request for the
        // same document adds only its line.
        if (!hasRows(vData->vQuery2)) batch << sysbrdsp_InsertBRDispHdr();
        batch << sysbrdsp_InsertBRDispDet();
        if (!CopyShapes::runBatch(batch))
            return failWith(QStringLiteral("Failed to save sql local"));
        return true;
    });
}

}  // namespace SysBRDispatch
