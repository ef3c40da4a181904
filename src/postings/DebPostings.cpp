/*
 * Shared steps for posting a debtor document: the head row is read into a Header, ledger rows are
 * filled from it, and accounts and earlier postings are looked up. Outcomes travel through the
 * globals sTrigStatus and sErrorMsg: "5" goes with a failed read or a refused document, "9" with
 * one found posted earlier or completed. When a check or read helper reports failure, both are
 * already set and the caller only has to stop. recalcAfterPosting() belongs after the commit,
 * since it adds to the message and undoes nothing.
 */
#include "postings/DebPostings.h"

#include "data/DataUMod.h"
#include "data/ReadRows.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "data/TableCopy.h"
#include "data/WorkQueries.h"
#include "platform/db/DbError.h"
#include "postings/SysDEBBalance_ReCalc.h"
#include "records/vtDebTxan.h"

using namespace SysVoz;

namespace DebPostings {

Header readHeader(const db::DbQuery& row, const QString& table) {
    auto t = [&](const char* c) { return TableCopy::text(row, table, QString::fromLatin1(c)); };
    auto r = [&](const char* c) { return TableCopy::real(row, table, QString::fromLatin1(c)); };
    Header h;
    h.co = t("CO");
    h.account = t("Account");
    h.sourceBranch = t("SourceBranch");
    h.tranDate = t("TranDate");
    h.docNo = t("DocNo");
    h.reference = t("Reference");
    h.txTp = t("TxTp");
    h.details = t("Details");
    h.drCr = t("DrCr");
    // Both totals are read twice, as text here and as numbers below, so a Header carries either
    // form.
    h.totalVATText = t("TotalVAT");
    h.totalInclText = t("TotalIncl");
    h.dtoDate = t("DTODate");
    h.dtoTime = t("DTOTime");
    h.dtoUser = t("DTOUser");
    h.dtoMacID = t("DTOMacID");
    h.ap = TableCopy::integer(row, table, QStringLiteral("AP"));
    h.totalIncl = r("TotalIncl");
    h.totalVAT = r("TotalVAT");
    h.balance = r("Balance");
    // The order fixes the meaning of h.aged: index 0 is DCurr and index 7 is DOver. The loop bound
    // must follow the length of this list.
    static const char* const aged[] = {"DCurr", "D030", "D060", "D090",
                                       "D120",  "D150", "D180", "DOver"};
    for (int i = 0; i < 8; ++i) h.aged[size_t(i)] = r(aged[i]);
    return h;
}

QString ledgerText(const QString& text, int width) { return SqlValues::cut(text, width); }

// Company, source branch and document type come from the arguments, even though the header has a
// company and source branch of its own. The row's branch is the debtor share branch, and reference
// and details are cut to their column widths.
void fillLedgerRow(vtDebTxan::TDebTxan& t, const Header& h, const QString& co,
                   const QString& sourceBranch, const QString& docType) {
    t.Prepare();
    t.zCO = co;
    t.zBranch = sShareDEB;
    t.zDebtorType = QStringLiteral("D");
    t.zAccount = h.account;
    t.zSourceBranch = sourceBranch;
    t.zTranDate = h.tranDate;
    t.zAP = h.ap;
    t.zDocType = docType;
    t.zDocNo = h.docNo;
    t.zReference = ledgerText(h.reference, kReferenceWidth);
    t.zTxTp = h.txTp;
    t.zDetails = ledgerText(h.details, kDetailsWidth);
    t.zAmount = h.totalIncl;
    t.zDrCr = h.drCr;
    t.zVATAmount = h.totalVAT;
    t.zBalance = h.balance;
}

// Columns CO and Account give " WHERE [CO] = … AND [Account] = …" with each value quoted. There
// must be a value for each column; an empty column list gives an empty string and so no filter at
// all.
QString where(const QStringList& columns, const QStringList& values) {
    QString w;
    for (qsizetype i = 0; i < columns.size(); ++i)
        w += (i == 0 ? QStringLiteral(" WHERE [") : QStringLiteral(" AND [")) + columns[i] +
             QStringLiteral("] = ") + SqlValues::quote(values[i]);
    return w;
}

bool readCopy(db::DbQuery& q, const QStringList& lines, const QString& logText,
              const QString& messageText, bool* found) {
    const TableCopy::ReadResult r = TableCopy::readRows(q, lines);
    // Set before the failure test, so a failed read also leaves it false; callers that don't need
    // it pass null.
    if (found) *found = r.state == TableCopy::Read::Rows;
    if (!r.failed()) return true;
    sg_WriteLog(logText + u'\r' + r.message);
    sErrorMsg = messageText + u'\r' + r.message;
    sTrigStatus = QStringLiteral("5");
    return false;
}

// The select text must come without a WHERE, as the key is appended here. A missing account still
// returns true, with found set to false.
bool readAccount(const QString& holder, const QString& select, const QString& co,
                 const QString& account, bool* found) {
    db::DbQuery& q = vData->vLoadQuery1;
    WorkQueries::Hold hold(holder, {&q});
    const QString error = QStringLiteral("SQL Error on Table: DEBMaster");
    return readCopy(
        q,
        {select + where({QStringLiteral("CO"), QStringLiteral("Branch"), QStringLiteral("Account")},
                        {co, sShareDEB, account})},
        error, error, found);
}

Earlier findEarlier(db::DbQuery& q, const QStringList& lines, const QString& foundText,
                    const QString& logText, const QString& messageText) {
    const TableCopy::ReadResult r = TableCopy::readRows(q, lines);
    // Only the read's result is needed from here on, so one close serves all three outcomes.
    q.close();
    if (r.failed()) {
        sg_WriteLog(logText + u'\r' + r.message);
        sErrorMsg = messageText + u'\r' + r.message;
        sTrigStatus = QStringLiteral("5");
        return Earlier::Failed;
    }
    // Status and message stay untouched here, so the caller can go on with the posting.
    if (r.state == TableCopy::Read::None) return Earlier::None;
    sTrigStatus = QStringLiteral("9");
    sErrorMsg = foundText;
    return Earlier::Found;
}

bool checkDrCr(const QString& drCr) {
    // A blank indicator passes; the comparison is case-sensitive, so "d" is refused.
    if (SqlValues::isBlank(drCr) || drCr == QLatin1String("D") || drCr == QLatin1String("C"))
        return true;
    sErrorMsg = QStringLiteral("Debit/Credit Indicator is neither D nor C : [") + drCr +
                QStringLiteral("] - Document NOT posted");
    sg_WriteLog(sErrorMsg);
    sTrigStatus = QStringLiteral("5");
    return false;
}

void recalcAfterPosting(const QString& account, qint64 ap, const QString& successText) {
    // The recalculation reports in the same sErrorMsg, so the posting's message is set aside and
    // the global emptied; what it holds afterwards comes from the recalculation.
    const QString posting = sErrorMsg;
    sErrorMsg.clear();
    bool ran = false;
    QString failure;
    try {
        ran = SysDEBBalance_ReCalc::debrecalc_ReCalc(account, int(ap));
        // A text left behind counts as a failure even when the call returned true.
        failure = sErrorMsg;
    } catch (const std::exception& e) {
        // The posting has committed: an error of the recalculation must not report it failed.
        failure = db::messageOf(e);
    }
    sErrorMsg = posting;
    // A plain false without a text would otherwise pass unnoticed.
    if (!ran && failure.isEmpty())
        failure = QStringLiteral("Aged balances NOT recalculated for account : ") + account;
    // On success the status stays as it was, the posting's own message is back in place and
    // successText goes unused.
    if (failure.isEmpty()) return;
    sg_WriteLog(failure);
    // An empty status means the posting's outcome is not yet recorded, so it is recorded as done
    // before the failure is appended: "Posted" becomes "Posted", a carriage return and the
    // failure. A status set earlier keeps its message and only gains that last line.
    if (sTrigStatus.isEmpty()) {
        sTrigStatus = QStringLiteral("9");
        sErrorMsg = successText;
    }
    sErrorMsg += u'\r' + failure;
}

}  // namespace DebPostings
