/*
 * Turns a transfer acknowledgement into UPDATE statements on tables the branch already holds;
 * nothing is inserted or deleted. Both handlers clear sErrorMsg and hand acknowledge a builder,
 * which calls readLocalDoc first and then makes its statements from the rows left in vQuery1
 * (header) and vQuery2 (lines). acknowledge runs the batch after the builder has succeeded, so a
 * failed read, a missing header or a document without lines changes no table. Company, branch and
 * document number come from the SysVoz globals, which must be set for the trigger row before a
 * handler is called.
 */
#include "stockdocs/SysStkIBA.h"

#include <functional>

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"

using namespace SysVoz;
using SqlValues::quote;

namespace {

// The type is that of the document looked up, not of the trigger: sTrigTxTp serves the log tag
// alone here. The leading blank lets the text be appended straight after a table name or hint.
QString localKey(const char* type) {
    return QStringLiteral(" WHERE CO = ") + quote(sCO) + QStringLiteral(" AND Branch = ") +
           quote(sBranch) + QStringLiteral(" AND TxTp = ") + quote(QString::fromLatin1(type)) +
           QStringLiteral(" AND DocNo = ") + quote(sTrigDocNo);
}

// Returns false in every case, so a caller can record the message and leave in one statement.
bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

// Reads the branch's header and lines of the document; false with the message of the step.
bool readLocalDoc(const char* unit, const char* type, const char* hdrSelect,
                  const QString& linesSql) {
    const QString tag = u'[' + sTrigTxTp + u']';
    sg_WriteLog(tag + QStringLiteral(" Reading Local Document"));
    const TableCopy::ReadResult hdr =
        TableCopy::readRows(vData->vQuery1, {QString::fromLatin1(hdrSelect), localKey(type)});
    if (hdr.failed())
        return fail(u'[' + QString::fromLatin1(unit) +
                    QStringLiteral("] SQL ERROR - Reading STKDocHdr : ") + sTrigDocNo + u'\r' +
                    hdr.message);
    if (hdr.state == TableCopy::Read::None)
        return fail(tag + QStringLiteral(" - Document Header NOT FOUND: ") + sTrigDocNo);
    // linesSql brings its own key, grouping and order. On success both queries stay on their rows
    // for the builder, so neither may be reused until the batch is built.
    const TableCopy::ReadResult det = TableCopy::readRows(vData->vQuery2, {linesSql});
    if (det.failed()) return fail(QStringLiteral("SQL Error Reading STKDocDet : ") + det.message);
    if (det.state == TableCopy::Read::None)
        return fail(tag + QStringLiteral(" - NO Document Details FOUND: ") + sTrigDocNo);
    return true;
}

// The acknowledgement's own batch; a read or conversion error fails the row and changes nothing.
bool acknowledge(const char* holder, const std::function<bool(QStringList&)>& build) {
    try {
        // Taken inside the try, so a database error raised by the hold itself is reported through
        // fail as well.
        WorkQueries::Hold hold(QString::fromLatin1(holder), {&vData->vQuery1, &vData->vQuery2});
        QStringList batch;
        if (!build(batch)) return false;
        return CopyShapes::runBatch(batch);
    } catch (const db::EDatabaseError& e) {
        return fail(e.message());
    }
}

// The query must already stand on the wanted row.
QString recId(const db::DbQuery& q, const char* table) {
    return quote(SqlValues::integer(
        TableCopy::integer(q, QString::fromLatin1(table), QStringLiteral("RecID"))));
}

}  // namespace

namespace SysStkIBA {

// Each run takes the document's quantities off once more: a repeated acknowledgement would
// reduce the in-transit quantities again.
bool stkiba_Process() {
    sErrorMsg.clear();
    return acknowledge("stkiba_Process", [](QStringList& batch) {
        // Summing per stock code gives one UPDATE for a code that stands on several lines: lines
        // of 3 and 2 come back as 5, and an InTransit of 12 becomes 7.
        if (!readLocalDoc("SysStkIBA", "STKIBO", "SELECT [FromWH] FROM STKDocHdr WITH (NOLOCK)",
                          QStringLiteral("SELECT StockCode, SUM(LinkQty) AS LinkQty FROM "
                                         "STKDocDet WITH (NOLOCK)") +
                              localKey("STKIBO") + QStringLiteral(" GROUP BY StockCode")))
            return false;
        const QString fromWh =
            TableCopy::text(vData->vQuery1, QStringLiteral("STKDocHdr"), QStringLiteral("FromWH"));
        db::DbQuery& lines = vData->vQuery2;
        // The subtraction happens in the database, on the value found when the batch runs, so the
        // balance need not be read first. A stock code without a balance row in that warehouse
        // matches nothing, and no row is created.
        for (lines.first(); !lines.eof(); lines.next())
            batch << QStringLiteral("UPDATE STKBalance SET [InTransit] = [InTransit] - ") +
                         quote(SqlValues::real(TableCopy::real(lines, QStringLiteral("STKDocDet"),
                                                               QStringLiteral("LinkQty")))) +
                         QStringLiteral(" WHERE [CO] = ") + quote(sCO) +
                         QStringLiteral(" AND [Branch] = ") + quote(sBranch) +
                         QStringLiteral(" AND [StockCode] = ") +
                         quote(TableCopy::text(lines, QStringLiteral("STKDocDet"),
                                               QStringLiteral("StockCode"))) +
                         QStringLiteral(" AND [WH] = ") + quote(fromWh);
        return true;
    });
}

}  // namespace SysStkIBA

namespace SysStkIBB {

bool stkibb_Process() {
    sErrorMsg.clear();
    return acknowledge("stkibb_Process", [](QStringList& batch) {
        if (!readLocalDoc("SysStkIBB", "STKIBC", "SELECT RecID FROM STKDocHdr WITH (NOLOCK)",
                          QStringLiteral("SELECT RecID FROM STKDocDet WITH (NOLOCK)") +
                              localKey("STKIBC") + QStringLiteral(" ORDER BY RecID")))
            return false;
        const QString done = quote(QStringLiteral("9"));
        // Rows are addressed by the RecID just read, so the batch marks the rows that were found
        // and no line added since.
        batch << QStringLiteral("UPDATE STKDocHdr SET [Status] = ") + done +
                     QStringLiteral(" WHERE RecID = ") + recId(vData->vQuery1, "STKDocHdr");
        db::DbQuery& lines = vData->vQuery2;
        for (lines.first(); !lines.eof(); lines.next())
            batch << QStringLiteral("UPDATE STKDocDet SET [Status] = ") + done +
                         QStringLiteral(" WHERE RecID = ") + recId(lines, "STKDocDet");
        return true;
    });
}

}  // namespace SysStkIBB
