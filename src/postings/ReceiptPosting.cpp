/*
 * Turns the branch copy of a receipt document into one debtor ledger row, then has the account's
 * aged balances rebuilt. post() drives the steps in a fixed order: read the document, look for an
 * earlier posting, look for the payment a reversal undoes, queue the row's statement, run the
 * batch, recalculate. The trigger row's shared values (sShareCO, sShareDEB, sTrigAccount,
 * sTrigTxTp, sTrigDocNo) pick the document, and the outcome goes back through sTrigStatus and
 * sErrorMsg. A step that fails has already set both, so post() just leaves.
 */
#include "postings/ReceiptPosting.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/WorkQueries.h"
#include "postings/DebPostings.h"
#include "records/vtDebTxan.h"

using namespace SysVoz;

namespace ReceiptPosting {

namespace {

// Keys for the reads of the lines and the payment lines; the header's read has the account as a
// further key.
QString fourKeys() {
    return DebPostings::where({QStringLiteral("CO"), QStringLiteral("Branch"),
                               QStringLiteral("TxTp"), QStringLiteral("DocNo")},
                              {sShareCO, sShareDEB, sTrigTxTp, sTrigDocNo});
}

// Sets the outcome without logging it; a caller that wants the text in the log writes it there
// itself.
void fail(const QString& message) {
    sErrorMsg = message;
    sTrigStatus = QStringLiteral("5");
}

// False has two causes, both with status "5" set: the read failed and readAccount left the
// message, or the account has no master row and the message is set here.
bool accountExists(const Kind& k) {
    bool found = false;
    if (!DebPostings::readAccount(
            k.holder, QStringLiteral("SELECT [AccountType] FROM DEBMaster WITH (NOLOCK)"), sShareCO,
            sTrigAccount, &found))
        return false;
    if (!found)
        fail(k.readErrorHead + QStringLiteral("Account Not Found on DEBMASTER : ") + sTrigAccount);
    return found;
}

bool readDoc(const Kind& k, DebPostings::Header* header) {
    if (k.checksAccount && !accountExists(k)) return false;
    const QString headerError = QStringLiteral("SQL Error on Table: DOCHeader");
    bool found = false;
    if (!DebPostings::readCopy(
            vData->vQuery1,
            {QStringLiteral("SELECT * FROM DOCHeader WITH (NOLOCK) ") +
             DebPostings::where(
                 {QStringLiteral("CO"), QStringLiteral("Branch"), QStringLiteral("Account"),
                  QStringLiteral("TxTp"), QStringLiteral("DocNo")},
                 {sShareCO, sShareDEB, sTrigAccount, sTrigTxTp, sTrigDocNo})},
            headerError, headerError, &found))
        return false;
    if (!found) {
        sg_WriteLog(QStringLiteral("DOCUMENT NUMBER NOT FOUND ON LOCAL DATABASE") + k.readRoutine);
        fail(k.readTag + QStringLiteral("DOCUMENT NUMBER NOT FOUND ON LOCAL DATABASE"));
        return false;
    }
    *header = DebPostings::readHeader(vData->vQuery1, QStringLiteral("DOCHeader"));
    const QString linesError = QStringLiteral("SQL Error on Table: ") + k.linesTable;
    const QString paymentsError = QStringLiteral("SQL Error on Table: ") + k.paymentsTable;
    // No found flag is passed, so a document without lines or payment lines goes on; only a failed
    // read stops the posting here.
    return DebPostings::readCopy(vData->vQuery2,
                                 {QStringLiteral("SELECT * FROM ") + k.linesTable +
                                  QStringLiteral(" WITH (NOLOCK) ") + fourKeys()},
                                 linesError, k.readErrorHead + linesError) &&
           DebPostings::readCopy(vData->vQuery3,
                                 {QStringLiteral("SELECT * FROM ") + k.paymentsTable +
                                  QStringLiteral(" WITH (NOLOCK) ") + fourKeys()},
                                 paymentsError, paymentsError);
}

// The already-posted check looks under the company the ledger rows are written with, by the
// document's keys alone: a document queued again with another date is the same document.
DebPostings::Earlier earlierPosting(const Kind& k) {
    // TxTp is one of the keys, so a payment already in the ledger does not make its reversal,
    // which has the same DocNo but another type, look posted.
    return DebPostings::findEarlier(
        vData->vQuery4,
        {QStringLiteral("SELECT ") + k.checkColumns +
         QStringLiteral(" FROM DEBTxan WITH (NOLOCK) ") +
         DebPostings::where(
             {QStringLiteral("CO"), QStringLiteral("Branch"), QStringLiteral("Account"),
              QStringLiteral("TxTp"), QStringLiteral("DocNo")},
             {sShareCO, sShareDEB, sTrigAccount, sTrigTxTp, sTrigDocNo})},
        k.alreadyPosted, k.checkLogText, k.checkMessage);
}

// A reversal of a payment the branch never posted is still posted (head office has reversed
// it), but the log says so. False when the ledger cannot be read.
bool reversedPaymentSeen(const Kind& k) {
    if (k.undoes.isEmpty()) return true;
    QStringList codes;
    // Codes A and B end up as AND [TxTp] IN ('A','B'), added by hand because where() takes one
    // value for a column.
    for (const QString& c : k.undoes) codes << SqlValues::quote(c);
    const TableCopy::ReadResult r = TableCopy::readRows(
        vData->vQuery4, {QStringLiteral("SELECT [RecID] FROM DEBTxan WITH (NOLOCK) ") +
                         DebPostings::where({QStringLiteral("CO"), QStringLiteral("Branch"),
                                             QStringLiteral("Account"), QStringLiteral("DocNo")},
                                            {sShareCO, sShareDEB, sTrigAccount, sTrigDocNo}) +
                         QStringLiteral(" AND [TxTp] IN (") + codes.join(u',') + u')'});
    // The result is already in r, so the query can be closed before the outcome is examined.
    vData->vQuery4.close();
    if (r.failed()) {
        sg_WriteLog(k.checkLogText + u'\r' + r.message);
        fail(k.checkMessage + u'\r' + r.message);
        return false;
    }
    if (r.state == TableCopy::Read::None)
        sg_WriteLog(u'[' + sTrigTxTp + QStringLiteral("] Reversal of a payment the branch never ") +
                    QStringLiteral("posted : ") + sTrigAccount + QStringLiteral(" - ") +
                    sTrigDocNo);
    return true;
}

// Queues the ledger row's statement without running it; post() runs the batch afterwards.
bool writeDebTxan(const Kind& k, const DebPostings::Header& h) {
    vtDebTxan::TDebTxan t;
    DebPostings::fillLedgerRow(t, h, sShareCO, h.sourceBranch, QStringLiteral("R"));
    if (k.subAccount) t.zSubAccount = h.account;
    t.zVATCode = k.vatCode;
    t.zVATRate = k.vatRate;
    t.zBalance = h.balance;
    double* aged[] = {&t.zDCurr, &t.zD030, &t.zD060, &t.zD090,
                      &t.zD120,  &t.zD150, &t.zD180, &t.zDOver};
    // The pointers stand in the order of Header::aged, so aged[2] goes to zD060; changing one
    // order without the other would put amounts under the wrong age.
    for (size_t i = 0; i < 8; ++i) *aged[i] = h.aged[i];
    if (k.headerStamps) {
        t.zDTODate = h.dtoDate;
        t.zDTOTime = h.dtoTime;
        t.zDTOUser = h.dtoUser;
        t.zDTOMacID = h.dtoMacID;
    }
    // GenerateSQL answers "0" when the statement is ready in zReturnSQL; any other answer is the
    // text of the failure and nothing is queued.
    const QString result = t.GenerateSQL();
    if (result != QLatin1String("0")) {
        fail(result);
        sg_WriteLog(result);
        return false;
    }
    sg_AddSQL(t.zReturnSQL);
    return true;
}

}  // namespace

bool post(const Kind& k) {
    // Starts from an empty batch, so statements left from earlier work cannot run with this ledger
    // row.
    sg_ClearSQL(1);
    DebPostings::Header h;
    bool ok = false;
    {
        // The header, lines and payment lines stay open from the read to the end of the posting.
        WorkQueries::Hold hold(
            k.holder, {&vData->vQuery1, &vData->vQuery2, &vData->vQuery3, &vData->vQuery4});
        if (!readDoc(k, &h)) return false;
        switch (earlierPosting(k)) {
            case DebPostings::Earlier::Failed:
                return false;
            case DebPostings::Earlier::Found:
                // The upload has just put head office's balance row back: recalculated again,
                // nothing posted.
                DebPostings::recalcAfterPosting(h.account, h.ap, sErrorMsg);
                return false;
            case DebPostings::Earlier::None:
                break;
        }
        if (!reversedPaymentSeen(k)) return false;
        // The indicator is checked first, so a value the ledger does not know never reaches the
        // row's statement.
        if (!DebPostings::checkDrCr(h.drCr) || !writeDebTxan(k, h)) {
            sg_ClearSQL(1);
            return false;
        }
        ok = sg_ExecSQL(1);
        // Set before the recalculation, which gives status "9" to a posting that has none of its
        // own; a failed batch would otherwise end as a success.
        if (!ok) sTrigStatus = QStringLiteral("5");
        // Runs after a failed batch too, and its result does not change ok, which tells only
        // whether the ledger row was committed.
        DebPostings::recalcAfterPosting(h.account, h.ap, QStringLiteral("Transaction Successful"));
    }
    return ok;
}

}  // namespace ReceiptPosting
