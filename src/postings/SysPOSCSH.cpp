/*
 * Posts an uploaded point-of-sale document to the debtor ledger. sud_Process reads the branch's
 * copy, stops if the ledger already holds the document, checks the header totals against the
 * lines, and then commits the ledger rows as one batch. The steps share the open vData queries and
 * the g_ values, so they work only in that order: the totals check reads lines opened by
 * sud_ReadSourceDoc, and the row writer needs the type and stamps set just before it. Outcomes
 * travel in sTrigStatus and sErrorMsg.
 */
#include "postings/SysPOSCSH.h"

#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "data/SysVozParams.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "postings/DebPostings.h"
#include "records/vtDebTxan.h"

using namespace SysVoz;

namespace SysPOSCSH {

namespace {

// The values of one run.
DebPostings::Header g_header;
// The type and stamps are set only after the checks have passed; sud_WriteDebTxan reads them from
// here.
QString g_docType, g_stampDate, g_stampTime;
// Tells a failed ledger lookup from a document not yet posted, since sud_isProcessed returns false
// for both.
bool g_isProcessedFailed = false;

// Columns and values are paired by position, so both lists must change together. The branch is
// matched on sShareDEB, not on sTrigBranch.
QString fiveConditions() {
    return DebPostings::where(
        {QStringLiteral("CO"), QStringLiteral("Branch"), QStringLiteral("TxTp"),
         QStringLiteral("DocNo"), QStringLiteral("Account")},
        {sTrigCO, sShareDEB, sTrigTxTp, sTrigDocNo, sTrigAccount});
}

// These two types get no contra row, so their posting changes what the account owes and its
// balance must be recalculated. For other types the two rows are equal and opposite.
bool writesDocumentRowAlone() {
    return sTrigTxTp == QLatin1String("POSASL") || sTrigTxTp == QLatin1String("POSART");
}

// Sets the message and status "5" together, so a check that calls it need only return false.
void fail(const QString& message) {
    sErrorMsg = message;
    sTrigStatus = QStringLiteral("5");
}

// A generator returns "0" for success and otherwise the error text, which becomes the message.
// Nothing is queued for a refused row, and the caller must then drop what was queued before it.
bool append(const QString& result, const QString& statement) {
    if (result != QLatin1String("0")) {
        fail(result);
        sg_WriteLog(result);
        return false;
    }
    sg_AddSQL(statement);
    return true;
}

}  // namespace

// The header must exist, as the account, totals and side come from it. The lines and payments may
// be empty here, but a failed read of either stops the posting.
bool sud_ReadSourceDoc() {
    const QString head = QStringLiteral("[SysUploadDoc - sud_ReadSourceDoc] Error Reading ");
    bool found = false;
    if (!DebPostings::readCopy(
            vData->vQuery1,
            {QStringLiteral("SELECT * FROM DocHeader WITH (NOLOCK) ") + fiveConditions()},
            head + QStringLiteral("DOCHEADER"), head + QStringLiteral("DOCHEADER"), &found))
        return false;
    if (!found) {
        fail(QStringLiteral("NO DocHeader Record Found"));
        return false;
    }
    g_header = DebPostings::readHeader(vData->vQuery1, QStringLiteral("DocHeader"));
    return DebPostings::readCopy(vData->vQuery2,
                                 {QStringLiteral("SELECT * FROM DOCDetails WITH (NOLOCK) ") +
                                  fiveConditions() + QStringLiteral(" ORDER BY [LineNo]")},
                                 head + QStringLiteral("DOCDetails"),
                                 head + QStringLiteral("DOCDetails")) &&
           DebPostings::readCopy(vData->vQuery3,
                                 {QStringLiteral("SELECT * FROM DocPayments WITH (NOLOCK) ") +
                                  fiveConditions() + QStringLiteral(" ORDER BY [LineNo]")},
                                 head + QStringLiteral("DocPayments"),
                                 head + QStringLiteral("DocPayments"));
}

bool sud_isProcessed() {
    // The document's own keys, without a date: a document head office queues again after
    // correcting its date is the same document, and is posted once.
    const DebPostings::Earlier e = DebPostings::findEarlier(
        vData->vQuery4,
        {QStringLiteral("SELECT [RecID] FROM DEBTxan WITH (NOLOCK) ") +
         DebPostings::where(
             {QStringLiteral("CO"), QStringLiteral("Branch"), QStringLiteral("Account"),
              QStringLiteral("TxTp"), QStringLiteral("DocNo")},
             {sTrigCO, sShareDEB, sTrigAccount, sTrigTxTp, sTrigDocNo})},
        QStringLiteral("DEBTxan Already Exists - Document Already Processed Successfully"),
        QStringLiteral("[SysUploadDoc - sud_isProcessed] Error Reading DEBTxan"),
        QStringLiteral("[SysUploadDoc - sud_isProcessed] Error Reading DEBTxan"));
    // Must be tested straight after a false result; otherwise a failed lookup would pass for a new
    // document and could post it twice.
    g_isProcessedFailed = e == DebPostings::Earlier::Failed;
    return e == DebPostings::Earlier::Found;
}

// Only checks that the account exists in the trigger row's company; the type itself is not handed
// back.
bool sud_GetDebtorType(const QString& Account) {
    bool found = false;
    if (!DebPostings::readAccount(
            QStringLiteral("SysPOSCSH"),
            QStringLiteral("SELECT [DebtorType] FROM DEBMaster WITH (NOLOCK) "), sTrigCO, Account,
            &found))
        return false;
    if (!found) fail(QStringLiteral("Error Finding Account on DEBMaster: ") + Account);
    return found;
}

// Compares after rounding both sides to two decimals, so small fractions in the lines do not
// reject a document. Line VAT of 10.004 and 5.003 adds up to 15.007, which matches a header VAT of
// 15.01. With no lines both sums are 0, and only a header whose totals round to zero passes.
bool sud_CheckTotals() {
    if (!sud_GetDebtorType(g_header.account)) return false;
    double vat = 0, incl = 0;
    db::DbQuery& lines = vData->vQuery2;
    const QString table = QStringLiteral("DOCDetails");
    for (lines.first(); !lines.eof(); lines.next()) {
        vat += TableCopy::real(lines, table, QStringLiteral("LineVAT"));
        incl += TableCopy::real(lines, table, QStringLiteral("LineTotalIncl"));
    }
    if (sg_RoundTo(2, g_header.totalVAT) != sg_RoundTo(2, vat)) {
        fail(QStringLiteral("Header/Detail VAT Totals DONT MATCH: (Hdr) - ") +
             g_header.totalVATText + QStringLiteral(" / (Det) - ") + SqlValues::real(vat));
        return false;
    }
    if (sg_RoundTo(2, g_header.totalIncl) != sg_RoundTo(2, incl)) {
        fail(QStringLiteral("Header/Detail Inclusive Totals DONT MATCH: (Hdr) - ") +
             g_header.totalInclText + QStringLiteral(" / (Det) - ") + SqlValues::real(incl));
        return false;
    }
    return true;
}

// Queues the document row and, for types that need it, the contra row; sud_PostTransactions
// executes them. The first append comes before any contra value is set, because both rows use the
// same record.
bool sud_WriteDebTxan(vtDebTxan::TDebTxan& t) {
    const DebPostings::Header& h = g_header;
    DebPostings::fillLedgerRow(t, h, h.co, sTrigBranch, g_docType);
    t.zSubAccount = h.account;
    t.zDCurr = h.totalIncl;
    t.zDTODate = g_stampDate;
    t.zDTOTime = g_stampTime;
    t.zDTOUser = sSvrName;
    if (!append(t.GenerateSQL(), t.zReturnSQL)) return false;
    if (writesDocumentRowAlone()) return true;

    // The contra payment row settles the document on the account.
    const bool debit = h.drCr == QLatin1String("D");
    // The amount stays as set for the document row, and only the side is turned. A debit document
    // of 115.00 gets a credit of 115.00 typed POSPMC; a credit document gets a debit typed POSPCR.
    t.zDrCr = debit ? QStringLiteral("C") : QStringLiteral("D");
    t.zTxTp = debit ? QStringLiteral("POSPMC") : QStringLiteral("POSPCR");
    t.zDetails = DebPostings::ledgerText(QStringLiteral("PAYMENT FOR ") + h.details,
                                         DebPostings::kDetailsWidth);
    t.zDTOTime = g_stampTime;
    return append(t.GenerateSQL(), t.zReturnSQL);
}

// Batch 1 is cleared first so that no statement left in it is committed with this posting, and
// cleared again on refusal so that a queued document row cannot go out without its contra row.
bool sud_PostTransactions(vtDebTxan::TDebTxan& record) {
    sg_ClearSQL(1);
    if (!sud_WriteDebTxan(record)) {
        sg_ClearSQL(1);
        return false;
    }
    const bool ok = sg_ExecSQL(1);
    if (ok) {
        sTrigStatus = QStringLiteral("9");
        sErrorMsg = QStringLiteral("Transactions Successfull");
    } else {
        sTrigStatus = QStringLiteral("5");
    }
    if (writesDocumentRowAlone())
        DebPostings::recalcAfterPosting(g_header.account, g_header.ap,
                                        QStringLiteral("Transactions Successfull"));
    return ok;
}

// Resets the values of the previous run first, since they outlive the call.
bool sud_Process() {
    g_header = {};
    g_docType.clear();
    g_isProcessedFailed = false;
    bool ok = false;
    {
        // The header stays open through the whole posting.
        WorkQueries::Hold hold(QStringLiteral("SysPOSCSH"), {&vData->vQuery1, &vData->vQuery2,
                                                             &vData->vQuery3, &vData->vQuery4});
        if (!sud_ReadSourceDoc()) return false;
        if (sud_isProcessed()) {
            // The upload has just put head office's balance row back: the posting's own
            // recalculation is due again, and it posts nothing.
            if (writesDocumentRowAlone())
                DebPostings::recalcAfterPosting(g_header.account, g_header.ap, sErrorMsg);
            return false;
        }
        if (g_isProcessedFailed) return false;
        if (!sud_CheckTotals()) return false;
        if (!DebPostings::checkDrCr(g_header.drCr)) return false;
        // Taken once per run so that the document row and its contra row carry the same date and
        // time.
        g_stampDate = sg_GetDate(0);
        g_stampTime = sg_GetTime();
        vtDebTxan::TDebTxan record;
        g_docType = g_header.drCr == QLatin1String("D")   ? QStringLiteral("I")
                    : g_header.drCr == QLatin1String("C") ? QStringLiteral("C")
                                                          : QString();
        ok = sud_PostTransactions(record);
    }
    return ok;
}

}  // namespace SysPOSCSH
