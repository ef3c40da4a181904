/*
 * Replaces the branch's copy of a transfer paper, header and lines, with the one head office
 * holds. The two handlers differ in data alone: each fills a Paper with its tables, column lists,
 * overrides and DELETE statements, and copyPaper does the rest. copyPaper describes the work to
 * CopyShapes::replace as two sources, a judge that refuses an incomplete document, and a beforeRun
 * step that looks at the branch's tables. The failures handled here leave their reason in
 * sErrorMsg and in the log.
 */
#include "stockdocs/SysStkIBC.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"
#include "stockdocs/StkDocTables.h"

using namespace SysVoz;
using SqlValues::quote;

namespace {

// The trigger's code as head office queued it, blanks included: the keys and the log carry it so.
QString code() { return sTrigTxTp; }
QString tag() { return u'[' + code() + u']'; }

// The same text filters head office's rows and the branch's deletes, so a change here moves both.
// The column is a parameter because the transfer tables number their documents in DocNo and the
// request tables in IBRReqNo.
QString key(const char* numberColumn) {
    return QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND Branch = ") +
           quote(sBranch) + QStringLiteral(" AND TxTp = ") + quote(code()) +
           QStringLiteral(" AND ") + QString::fromLatin1(numberColumn) + QStringLiteral(" = ") +
           quote(sTrigDocNo);
}

// What differs between the two papers. Both handlers fill it by position, so the order of the
// members matters; deletes starts empty there and is assigned once the key has been built.
struct Paper {
    const char* unit;
    const char* hdrTable;
    const char* detTable;
    const char* numberColumn;
    TableCopy::Insert hdr;
    TableCopy::Insert det;
    QStringList deletes;
    bool logsCreating = false;  // the transfer document names the tables it writes
};

// Looks for the branch's copy before the batch that replaces it; only a failed read stops the
// copy (the batch's deletes find nothing when the branch holds none).
bool findTargetDoc(const QString& hdrTable, const QString& key) {
    sg_WriteLog(tag() + QStringLiteral(" Searching for Target Document"));
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery1,
        {QStringLiteral("SELECT * FROM ") + hdrTable + QStringLiteral(" WITH (NOLOCK)"), key});
    // Just the outcome of the read is wanted, not its rows, so the query is closed at once.
    vData->vQuery1.close();
    if (!r.failed()) return true;
    sErrorMsg = QStringLiteral("SQL Error Reading : ") + hdrTable + u'\r' + r.message;
    sg_WriteLog(sErrorMsg);
    return false;
}

// Head office is read first; the branch's copy is deleted and the new one written in one batch,
// so a refused line keeps the branch's earlier copy.
bool copyPaper(const Paper& p) {
    sErrorMsg.clear();
    const QString hdrTable = QString::fromLatin1(p.hdrTable);
    const QString detTable = QString::fromLatin1(p.detTable);
    sg_WriteLog(tag() + QStringLiteral(" Reading Source Document"));
    WorkQueries::Hold hold(QString::fromLatin1(p.unit), {&vData->vQuery1});
    // The hooks set below capture local variables by reference, so this object must not outlive
    // the call.
    CopyShapes::Copy c;
    c.holder = QString::fromLatin1(p.unit);
    c.deletes = p.deletes;
    const QString k = key(p.numberColumn);
    // The order of the sources fixes the order of the counts the judge receives: the header is
    // rows[0], the lines are rows[1].
    c.sources << CopyShapes::Source{
        &vData->rQuery1,
        {QStringLiteral("SELECT * FROM ") + hdrTable + QStringLiteral(" WITH (NOLOCK)"), k},
        p.hdr,
        true,
        [&](const QString& db) {
            sErrorMsg = u'[' + QString::fromLatin1(p.unit) +
                        QStringLiteral("] SQL ERROR - Reading ") + hdrTable +
                        QStringLiteral(" : ") + sTrigDocNo + u'\r' + db;
            sg_WriteLog(sErrorMsg);
        }};
    c.sources << CopyShapes::Source{
        &vData->rQuery2,
        {QStringLiteral("SELECT * FROM ") + detTable + QStringLiteral(" WITH (NOLOCK)"), k,
         QStringLiteral(" ORDER BY RecID")},
        p.det,
        false,
        [&](const QString& db) {
            sErrorMsg =
                QStringLiteral("SQL Error Reading ") + detTable + QStringLiteral(" : ") + db;
            sg_WriteLog(sErrorMsg);
        }};
    // Head office lacking the header or its lines changes nothing at the branch.
    c.judge = [](const QVector<int>& rows) {
        // The header is tested first, so an absent document is not reported as one without lines:
        // counts of 0 and 0 give the header message, 1 and 0 the details message.
        if (rows[0] == 0)
            sErrorMsg = tag() + QStringLiteral(" - Document Header NOT FOUND: ") + sTrigDocNo;
        else if (rows[1] == 0)
            sErrorMsg = tag() + QStringLiteral(" - NO Document Details FOUND: ") + sTrigDocNo;
        else
            return CopyShapes::Verdict::Copy;
        // Reached for the two refusals alone; a complete document has returned its verdict above.
        sg_WriteLog(sErrorMsg);
        return CopyShapes::Verdict::Refuse;
    };
    c.beforeRun = [&] {
        if (!findTargetDoc(hdrTable, k)) return false;
        // These log lines come before the batch runs, so they show that the copy was attempted,
        // not that it landed.
        if (p.logsCreating) {
            sg_WriteLog(tag() + QStringLiteral(" Creating ") + hdrTable);
            sg_WriteLog(tag() + QStringLiteral(" Creating ") + detTable);
        }
        return true;
    };
    try {
        const bool ok = CopyShapes::replace(c);
        // SQL buffer 1 is emptied here and in the handler below, so no statement is left in it for
        // later work.
        sg_ClearSQL(1);
        return ok;
    } catch (const db::EDatabaseError& e) {
        sg_ClearSQL(1);
        sErrorMsg = e.message();
        sg_WriteLog(sErrorMsg);
        return false;
    }
}

}  // namespace

namespace SysStkIBC {

bool stkibc_Process() {
    using StkDocTables::insertInto;
    const QString trigCo = quote(sTrigCO), trigBranch = quote(sTrigBranch);
    const QString sent = quote(QStringLiteral("2"));
    const QString blank = quote(QString());
    Paper p{"SysStkIBC",
            "STKDocHdr",
            "STKDocDet",
            "DocNo",
            insertInto(QStringLiteral("STKDocHdr"), StkDocTables::docHdr()),
            insertInto(QStringLiteral("STKDocDet"), StkDocTables::docDet()),
            {}};
    // Overrides take the place of what head office's row holds: the copy arrives with status "2"
    // and with its four authorisation columns blank.
    p.hdr.overrides = {
        {QStringLiteral("CO"), trigCo},          {QStringLiteral("Branch"), trigBranch},
        {QStringLiteral("TxTp"), quote(code())}, {QStringLiteral("Status"), sent},
        {QStringLiteral("Authuser"), blank},     {QStringLiteral("AuthDate"), blank},
        {QStringLiteral("Authtime"), blank},     {QStringLiteral("AuthMacID"), blank}};
    p.det.overrides = {{QStringLiteral("CO"), trigCo},
                       {QStringLiteral("Branch"), trigBranch},
                       {QStringLiteral("Status"), sent}};
    const QString k = key("DocNo");
    const QString item = QStringLiteral(" AND StockCode = ") + quote(sTrigStockCode) +
                         QStringLiteral(" AND LinkCode = ") + quote(sTrigLinkCode);
    // Header and lines are cleared for the whole document, while the deletes on sizes, serials and
    // bins are narrowed to the trigger row's stock code and link code. Those three tables receive
    // no new rows from this handler.
    p.deletes = {QStringLiteral("DELETE FROM STKDocHdr ") + k,
                 QStringLiteral("DELETE FROM STKDocDet") + k,
                 QStringLiteral("DELETE FROM STKDocSizes") + k + item,
                 QStringLiteral("DELETE FROM STKDocSerials") + k + item,
                 QStringLiteral("DELETE FROM STKDocBins") + k + item};
    p.logsCreating = true;
    return copyPaper(p);
}

}  // namespace SysStkIBC

namespace SysStkIRI {

bool stkiri_Process() {
    using TableCopy::columnList;
    const QString own[] = {quote(sCO), quote(sBranch), quote(code())};
    const TableCopy::Overrides keys = {{QStringLiteral("CO"), own[0]},
                                       {QStringLiteral("Branch"), own[1]},
                                       {QStringLiteral("TxTp"), own[2]}};
    // The sources are read with SELECT *, but the inserts follow these lists: a column added to a
    // request table has to be named here to be copied, and a numeric one also under integers or
    // reals.
    Paper p{"SysStkIRI",
            "STKIBTReqHdr",
            "STKIBTReqDetl",
            "IBRReqNo",
            StkDocTables::insertInto(
                QStringLiteral("STKIBTReqHdr"),
                columnList(QStringLiteral("CO Branch TxTp IBRReqno TranDate ToBranch Status "
                                          "DTODate DTOTime DTOUser DTOMacID Reference ToWH "
                                          "FromBranch FromWH"),
                           {.integers = {"IBRReqno"}})),
            StkDocTables::insertInto(
                QStringLiteral("STKIBTReqDetl"),
                columnList(QStringLiteral("CO Branch TxTp IBRReqno StockCode LinkCode "
                                          "Description1 Description2 Quantity Onhand Bronhand "
                                          "Ibtno IbtQty"),
                           {.integers = {"IBRReqno", "Ibtno"},
                            .reals = {"Quantity", "Onhand", "Bronhand", "IbtQty"}})),
            {}};
    // Header and lines share one set of overrides. The three key columns are written from the
    // service's own values, and the other listed columns, Status among them, come over as head
    // office holds them.
    p.hdr.overrides = keys;
    p.det.overrides = keys;
    const QString k = key("IBRReqNo");
    p.deletes = {QStringLiteral("DELETE FROM STKIBTReqHdr ") + k,
                 QStringLiteral("DELETE FROM STKIBTReqDetl") + k};
    return copyPaper(p);
}

}  // namespace SysStkIRI
