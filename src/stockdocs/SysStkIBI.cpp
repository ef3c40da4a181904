/*
 * Brings a transfer-in document from head office to the branch, records its serial numbers and
 * then starts the copy of its virtual-card PINs. stkibi_Process is the way in: it holds the work
 * queries, calls stkibi_GetSourceData, and goes on to either stkibi_RebateFix or stkibi_CreateDoc.
 * The steps hand data on through the shared queries, not through parameters: rQuery1 to rQuery5
 * keep the header, lines, sizes, serials and bins, so the read must come first. The flag
 * virtualCard carries one finding of stkibi_CreateDoc to the PIN step, which runs outside the
 * document's batch.
 */
#include "stockdocs/SysStkIBI.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"
#include "records/SysStkVPNPins.h"
#include "stockdocs/StkDocTables.h"

using namespace SysVoz;
using SqlValues::quote;

namespace SysStkIBI {

namespace {

bool virtualCard = false;  // a line of the document is a virtual card

// Addresses the document both at head office and at the branch, under the service's own company
// and branch. The DELETE statements rely on the leading blank.
QString docKey() {
    return QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
           quote(sBranch) + QStringLiteral(" AND [TxTp] = ") + quote(sTrigTxTp) +
           QStringLiteral(" AND [DocNo] = ") + quote(sTrigDocNo);
}

QString tag() { return u'[' + sTrigTxTp + u']'; }

// Returns false in every case, so a caller can record the reason and leave in one statement.
bool fail(const QString& message) {
    sErrorMsg = message;
    sg_WriteLog(message);
    return false;
}

// One step of the read in stkibi_GetSourceData. A table that is not required may come back empty,
// and its notFound text stays blank because it is never used.
struct SourceTable {
    const char* name;
    db::DbQuery* query;
    bool required;
    QString notFound;
    QString readError;  // followed by the database's message
};

QString text(const db::DbQuery& q, const char* table, const char* column) {
    return TableCopy::text(q, QString::fromLatin1(table), QString::fromLatin1(column));
}

// Document numbers are the same where both are numbers of one value ("0501" and "501"), or
// else where their texts are.
bool sameDocNo(const QString& a, const QString& b) {
    bool aNumber = false, bNumber = false;
    // Both texts must convert for the numbers to be compared: "0501" and " 501" both give 501 and
    // match. "A501" against "501" falls back to the texts and differs. Empty texts and numbers too
    // large for 64 bits do not convert either, and the text comparison does not trim blanks.
    const qlonglong x = a.trimmed().toLongLong(&aNumber);
    const qlonglong y = b.trimmed().toLongLong(&bNumber);
    return aNumber && bNumber ? x == y : a == b;
}

// One statement per serial number of the document: a serial the branch holds under the stock
// code is updated by its record number, a new one inserted.
bool serialMasterStatements(QStringList& out) {
    sg_WriteLog(tag() + QStringLiteral(" Updating Serial Master Records"));
    db::DbQuery& serials = vData->rQuery4;
    db::DbQuery& found = vData->vLoadQuery1;
    // Date and time are taken once, before the loop, so all serial numbers of the document carry
    // the same stamp.
    const QString today = sg_GetDate(0);
    const QString now = sg_GetTime();
    // A document without serial numbers skips the loop, adds no statement and counts as success.
    for (serials.first(); !serials.eof(); serials.next()) {
        const QString stockCode = text(serials, "STKDocSerials", "StockCode");
        const QString linkCode = text(serials, "STKDocSerials", "LinkCode");
        const QString serialNo = text(serials, "STKDocSerials", "SerialNo");
        const QString lineNo = SqlValues::integer(
            TableCopy::integer(serials, QStringLiteral("STKDocSerials"), QStringLiteral("LineNo")));
        // The look-up runs while the batch is still being built, so it sees the serial master as
        // it stands before any queued statement. One query serves all the look-ups, and the row it
        // holds must be used before the next turn.
        const TableCopy::ReadResult r = TableCopy::readRows(
            found,
            {QStringLiteral("SELECT RecID, DEBDocNo, DOCTxTp FROM STKSerialMst WITH (NOLOCK)"),
             QStringLiteral(" WHERE [CO] = ") + quote(sCO) + QStringLiteral(" AND [Branch] = ") +
                 quote(sBranch) + QStringLiteral(" AND [StockCode] = ") + quote(stockCode) +
                 QStringLiteral(" AND [SerialNo] = ") + quote(serialNo)});
        if (r.failed())
            return fail(tag() + QStringLiteral(" SQL Error checking STKSerialMst: ") + u'\r' +
                        r.message);
        if (r.state == TableCopy::Read::Rows) {
            // A serial this document recorded already (the transfer sent again) stays as the
            // first copy left it.
            if (text(found, "STKSerialMst", "DOCTxTp") == sTrigTxTp &&
                sameDocNo(text(found, "STKSerialMst", "DEBDocNo"), sTrigDocNo))
                continue;
            // The row the look-up found, whatever its link code: a serial is never recorded
            // twice under one stock code.
            out << QStringLiteral("UPDATE STKSerialMst SET [DEBDocNo] = ") + quote(sTrigDocNo) +
                       QStringLiteral(", [DEBDocDate] = ") + quote(today) +
                       QStringLiteral(", [DEBDocLineNo] = ") + quote(lineNo) +
                       QStringLiteral(", [DOCTxTp] = ") + quote(sTrigTxTp) +
                       QStringLiteral(", [Status] = ") + quote(QStringLiteral("9")) +
                       QStringLiteral(", [DTODate] = ") + quote(today) +
                       QStringLiteral(", [DTOTime] = ") + quote(now) +
                       QStringLiteral(", [DTOUser] = ") + quote(sSvrName) +
                       // The update stamps the machine name, the insert below the MAC address.
                       QStringLiteral(", [DTOMacID] = ") + quote(sMachineName) +
                       QStringLiteral(" WHERE [RecID] = ") +
                       quote(SqlValues::integer(TableCopy::integer(
                           found, QStringLiteral("STKSerialMst"), QStringLiteral("RecID"))));
        } else {
            // A serial new to the branch starts with status "0", where the update above sets "9".
            // LinkCode is written here alone; an updated row keeps the one it has.
            out << QStringLiteral(
                       "INSERT INTO STKSerialMst ([CO], [Branch], [StockCode], [LinkCode], "
                       "[SerialNo], [Status], [DEBDocNo], [DEBDocDate], [DEBDocLineNo], "
                       "[DOCTxTp], [DTODate], [DTOTime], [DTOUser], [DTOMacID]) VALUES (") +
                       QStringList{quote(sCO), quote(sBranch), quote(stockCode), quote(linkCode),
                                   quote(serialNo), quote(QStringLiteral("0")), quote(sTrigDocNo),
                                   quote(today), quote(lineNo), quote(sTrigTxTp), quote(today),
                                   quote(now),
                                   // The MAC address, where the update above stamps the name.
                                   quote(sSvrName), quote(sMacAddress)}
                           .join(QStringLiteral(", ")) +
                       u')';
        }
    }
    found.close();
    return true;
}

}  // namespace

bool stkibi_GetSourceData() {
    sg_WriteLog(tag() + QStringLiteral(" Reading Source Document"));
    const SourceTable tables[] = {
        {"STKDocHdr", &vData->rQuery1, true,
         tag() + QStringLiteral(" - Document Header NOT FOUND: ") + sTrigDocNo,
         QStringLiteral("[SysStkIBI] SQL ERROR - Reading STKDocHdr : ") + sTrigDocNo + u'\r'},
        {"STKDocDet", &vData->rQuery2, true,
         tag() + QStringLiteral(" - NO Document Details FOUND: ") + sTrigDocNo,
         QStringLiteral("SQL Error Reading STKDocDet : ")},
        {"STKDocSizes",
         &vData->rQuery3,
         false,
         {},
         QStringLiteral("SQL Error Reading STKDocSizes : ")},
        {"STKDocSerials",
         &vData->rQuery4,
         false,
         {},
         QStringLiteral("SQL Error Reading STKDocSerials : ")},
        {"STKDocBins",
         &vData->rQuery5,
         false,
         {},
         QStringLiteral("SQL Error Reading STKDocBins : ")},
    };
    // Tables are read in the order listed, so a document that head office lacks is reported by its
    // header before the lines are asked for. On success the five queries keep their rows for
    // stkibi_CreateDoc or stkibi_RebateFix.
    for (const SourceTable& t : tables) {
        const TableCopy::ReadResult r = TableCopy::readRows(
            *t.query, {QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t.name) +
                           QStringLiteral(" WITH (NOLOCK)"),
                       docKey()});
        // A failed read is tested before an empty one, so a database error is not reported as a
        // missing document.
        if (r.failed()) return fail(t.readError + r.message);
        if (t.required && r.state == TableCopy::Read::None) return fail(t.notFound);
    }
    return true;
}

// Needs the rows stkibi_GetSourceData left in rQuery1 to rQuery5. The batch is put together in a
// fixed order: deletes of the old copy, the new document, then the serial master. It runs on the
// last line, so an earlier return leaves the branch as it was.
bool stkibi_CreateDoc() {
    using StkDocTables::insertInto;
    QStringList batch;
    sg_WriteLog(tag() + QStringLiteral(" Searching for Target Document"));
    // The header alone is looked for, and finding it queues the deletes for all five tables;
    // without it the batch starts with the inserts.
    const TableCopy::ReadResult target = TableCopy::readRows(
        vData->vQuery1, {QStringLiteral("SELECT * FROM STKDocHdr WITH (NOLOCK)"), docKey()});
    if (target.failed())
        return fail(QStringLiteral("SQL Error Reading : STKDocHdr") + u'\r' + target.message);
    vData->vQuery1.close();
    if (target.state == TableCopy::Read::Rows)
        for (const char* t :
             {"STKDocHdr ", "STKDocDet", "STKDocSizes", "STKDocSerials", "STKDocBins"})
            batch << QStringLiteral("DELETE FROM ") + QString::fromLatin1(t) + docKey();

    // Asked for with the trigger row's company and branch. Blanks around the answer are ignored
    // but case is not: "Y " switches the rule on, while "y" or an empty answer leaves RecvQty as
    // head office's row has it.
    const bool recvIsQuantity =
        GetModuleParameter(sTrigCO, sTrigBranch, QStringLiteral("STK"), QStringLiteral("232"))
            .trimmed() == QLatin1String("Y");

    // The branch receives the transfer unauthorised, status "8".
    TableCopy::Insert hdr = insertInto(QStringLiteral("STKDocHdr"), StkDocTables::docHdr());
    const QString blank = quote(QString());
    hdr.overrides = {{QStringLiteral("Status"), quote(QStringLiteral("8"))},
                     {QStringLiteral("Authuser"), blank},
                     {QStringLiteral("AuthDate"), blank},
                     {QStringLiteral("Authtime"), blank},
                     {QStringLiteral("AuthMacID"), blank}};
    sg_WriteLog(tag() + QStringLiteral(" Creating [STKDocHdr]"));
    // insertOf works on the row the query stands on, so the query is put on the header first.
    vData->rQuery1.first();
    batch << TableCopy::insertOf(hdr, vData->rQuery1);

    TableCopy::Insert det = insertInto(QStringLiteral("STKDocDet"), StkDocTables::docDet());
    // Worked out per row, because each line takes its own figure: a line with Quantity 12 is
    // written with RecvQty 12, whatever RecvQty head office holds.
    if (recvIsQuantity)
        det.rowOverrides = [](const db::DbQuery& row) {
            return TableCopy::Overrides{
                {QStringLiteral("RecvQty"),
                 quote(SqlValues::real(TableCopy::real(row, QStringLiteral("STKDocDet"),
                                                       QStringLiteral("Quantity"))))}};
        };
    sg_WriteLog(tag() + QStringLiteral(" Creating [STKDocDet]"));
    // The flag outlives the call, so it is cleared for each document. Otherwise one with virtual
    // cards would start the PIN copy for a later document that has none.
    virtualCard = false;
    db::DbQuery& lines = vData->rQuery2;
    for (lines.first(); !lines.eof(); lines.next()) {
        batch << TableCopy::insertOf(det, lines);
        // One line marked "Y" is enough; later lines do not switch the flag off again.
        if (text(lines, "STKDocDet", "VirtualCard") == QLatin1String("Y")) virtualCard = true;
    }
    const struct {
        const char* name;
        db::DbQuery* rows;
        const TableCopy::ColumnList& list;
    } parts[] = {{"STKDocSizes", &vData->rQuery3, StkDocTables::docSizes()},
                 {"STKDocSerials", &vData->rQuery4, StkDocTables::docSerials()},
                 {"STKDocBins", &vData->rQuery5, StkDocTables::docBins()}};
    // Sizes, serials and bins are copied without overrides, unlike the header and, at times, the
    // lines.
    for (const auto& p : parts) {
        sg_WriteLog(tag() + QStringLiteral(" Creating [") + QString::fromLatin1(p.name) + u']');
        batch << TableCopy::insertsOf(insertInto(QString::fromLatin1(p.name), p.list), *p.rows);
    }
    // The document and its serial numbers land together or not at all.
    if (!serialMasterStatements(batch)) return false;
    return CopyShapes::runBatch(batch);
}

// Works from the head-office lines in rQuery2 and rewrites two amounts on the branch's lines;
// status, quantities and the other tables stay as they are. A line the branch does not hold
// matches nothing and is not added.
bool stkibi_RebateFix() {
    QStringList batch;
    db::DbQuery& lines = vData->rQuery2;
    for (lines.first(); !lines.eof(); lines.next()) {
        auto amount = [&lines](const char* column) {
            return quote(SqlValues::real(
                TableCopy::real(lines, QStringLiteral("STKDocDet"), QString::fromLatin1(column))));
        };
        // The key values come from the head-office row itself, except the type, which is fixed to
        // "STKIBI". The line is matched by stock code and link code within the document, not by
        // RecID.
        batch << QStringLiteral("UPDATE STKDocDet SET [RebAmnt] = ") + amount("RebAmnt") +
                     QStringLiteral(",[RebAvgAmnt] = ") + amount("RebAvgAmnt") +
                     QStringLiteral(" WHERE [CO] = ") + quote(text(lines, "STKDocDet", "CO")) +
                     QStringLiteral(" AND [Branch] = ") +
                     quote(text(lines, "STKDocDet", "Branch")) + QStringLiteral(" AND [TxTp] = ") +
                     quote(QStringLiteral("STKIBI")) + QStringLiteral(" AND [DocNo] = ") +
                     quote(text(lines, "STKDocDet", "DocNo")) +
                     QStringLiteral(" AND [StockCode] = ") +
                     quote(text(lines, "STKDocDet", "StockCode")) +
                     QStringLiteral(" AND [LinkCode] = ") +
                     quote(text(lines, "STKDocDet", "LinkCode"));
    }
    return CopyShapes::runBatch(batch);
}

bool stkibi_Process() {
    sErrorMsg.clear();
    // The document number becomes the PIN copy's transfer number: it must be whole before
    // anything is written.
    bool whole = false;
    // Surrounding blanks and leading zeros are accepted, so "0501" gives 501. Letters, decimals
    // and values beyond the range of int are not: "501A" and "3000000000" are refused. The test
    // applies to all documents, with or without virtual cards, and to a rebate refresh too.
    const int ibtNo = sTrigDocNo.trimmed().toInt(&whole);
    if (!whole)
        return fail(tag() + QStringLiteral(" - Document Number is not a whole number: ") +
                    sTrigDocNo);
    try {
        // All the queries the steps below use are claimed before the first read. The hold lives as
        // long as the try block, so it has ended when the PIN copy starts.
        WorkQueries::Hold hold(QStringLiteral("stkibi_Process"),
                               {&vData->rQuery1, &vData->rQuery2, &vData->rQuery3, &vData->rQuery4,
                                &vData->rQuery5, &vData->vQuery1, &vData->vLoadQuery1});
        if (!stkibi_GetSourceData()) return false;
        // The choice comes after the read because both ways need the lines in rQuery2. A rebate
        // refresh returns from here and never reaches the test of virtualCard, which could still
        // hold the answer for an earlier document.
        if (sTrigText1 == QLatin1String("REBATEFIX")) return stkibi_RebateFix();
        if (!stkibi_CreateDoc()) return false;
    } catch (const db::EDatabaseError& e) {
        // A value that will not convert, an unreadable parameter, a query held elsewhere.
        sg_ClearSQL(1);
        return fail(e.message());
    }
    // The PINs go to the branch's VPN database after the document has committed; a copy that
    // fails leaves the document, and a re-send copies only the PINs still missing.
    if (!virtualCard) return true;
    // vpnpins_CopyIBTPins takes no arguments, so the transfer number has to be set in this
    // variable before the call. Its result becomes the handler's: false can therefore mean that
    // the document is in place and its PINs are not.
    SysStkVPNPins::vpnpins_IBTNo = ibtNo;
    return SysStkVPNPins::vpnpins_CopyIBTPins();
}

}  // namespace SysStkIBI
