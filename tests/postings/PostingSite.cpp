/*
 * Writes head-office and branch rows into a TestSite, runs the trigger queue over them and reads
 * the branch's tables back as a line of text. A test calls prepare first, then document or receipt
 * to put a document at head office, then dispatch to queue and handle it, and last ledger or
 * balance to see the outcome. The builders and readers name ACC1 by literal, so that account must
 * stay the same in all of them. The current period lives in a SysVoz static, not in the site.
 */
#include "postings/PostingSite.h"

#include "data/SysVoz.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;

namespace postingsite {

void prepare(TestSite& site) {
    // The postings' tests keep the account under the branch's own; SharedDebtors moves it.
    site.shareAreasOf(QString::fromLatin1(TestSite::kBranch));
    // A static outlasts the site, so a value left by one test would still stand in the next. A
    // test that needs another current period must set it after this call.
    SysVoz::sCurAP = 12;
    // The periods follow one another without a gap: the 2026/12/10 of header and line falls in 12,
    // a date of 2026/11/20 in 11.
    const char* const periods[][3] = {{"10", "2026/10/01", "2026/10/31"},
                                      {"11", "2026/11/01", "2026/11/30"},
                                      {"12", "2026/12/01", "2026/12/31"}};
    for (const auto& p : periods)
        site.insertRow(Role::Branch, "SysAP",
                       {{"CO", "01"}, {"AP", p[0]}, {"FromDate", p[1]}, {"ToDate", p[2]}});
    addAccount(site, QStringLiteral("ACC1"), QStringLiteral("Acme Traders"));
}

void addAccount(TestSite& site, const QString& account, const QString& name) {
    site.insertRow(Role::Branch, "DEBMaster",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"Account", account},
                    {"DebtorType", "D"},
                    {"AccountType", "OP"},
                    {"Name", name}});
}

// Nothing is recomputed from `more`: with TotalIncl given as 0, Balance and DCurr still hold 100
// unless the caller replaces them too.
Row header(const QString& txTp, const QString& docNo, const Row& more) {
    return with({{"CO", "01"},
                 {"Branch", "002"},
                 {"SourceBranch", "003"},
                 {"Account", "ACC1"},
                 {"TxTp", txTp},
                 {"DocNo", docNo},
                 {"TillNo", "T1"},
                 {"TranDate", "2026/12/10"},
                 {"AP", "12"},
                 {"Reference", "REF-" + docNo},
                 {"Details", "Sale " + docNo},
                 {"TotalIncl", "100"},
                 {"TotalVAT", "13.04"},
                 {"Balance", "100"},
                 {"DrCr", "D"},
                 {"DCurr", "100"},
                 {"D030", "5"},
                 {"DTODate", "2026/12/10"},
                 {"DTOTime", "10:15:00"},
                 {"DTOUser", "TILL1"},
                 {"DTOMacID", "TILL-PC"}},
                more);
}

// Sets no amounts; the caller passes them in `more`. The keys, till and date repeat the header's
// defaults, so a header built with other ones needs the same change here.
Row line(const QString& txTp, const QString& docNo, const QString& no, const Row& more) {
    return with({{"CO", "01"},
                 {"Branch", "002"},
                 {"Account", "ACC1"},
                 {"TxTp", txTp},
                 {"DocNo", docNo},
                 {"TillNo", "T1"},
                 {"TranDate", "2026/12/10"},
                 {"LineNo", no},
                 {"StockCode", "S" + no},
                 {"Quantity", "1"}},
                more);
}

void document(TestSite& site, const QString& txTp, const QString& docNo, const Row& more) {
    site.insertRow(Role::HQ, "DocHeader", header(txTp, docNo, more));
    site.insertRow(Role::HQ, "DocDetails",
                   line(txTp, docNo, "1", {{"LineTotalIncl", "60"}, {"LineVAT", "7.83"}}));
    site.insertRow(Role::HQ, "DocDetails",
                   line(txTp, docNo, "2", {{"LineTotalIncl", "40"}, {"LineVAT", "5.21"}}));
}

void receipt(TestSite& site, const QString& txTp, const QString& docNo, const QString& drCr,
             const Row& more) {
    // Three layers, the innermost `more` winning: a TotalIncl of 0 from the caller replaces the 40
    // here, which replaces header's 100.
    site.insertRow(Role::HQ, "DocHeader",
                   header(txTp, docNo,
                          with({{"DrCr", drCr},
                                {"TotalIncl", "40"},
                                {"TotalVAT", "0"},
                                {"Balance", "40"},
                                {"DCurr", "40"},
                                {"D030", "0"},
                                {"Details", "Receipt " + docNo}},
                               more)));
    // The amount is fixed at 40 and does not follow a TotalIncl given in `more`.
    site.insertRow(Role::HQ, "DocPayments",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"Account", "ACC1"},
                    {"TxTp", txTp},
                    {"DocNo", docNo},
                    {"TillNo", "T1"},
                    {"LineNo", "1"},
                    {"PayCode", "CASH"},
                    {"Amount", "40"}});
}

// The document must already be at head office, because the queue runs before this returns. The id
// lets the caller read the trigger's status and message.
qint64 dispatch(TestSite& site, const QString& txTp, const QString& docNo,
                const QString& createDate) {
    const qint64 id =
        site.addTrigger(txTp, {{"Account", "ACC1"}, {"DocNo", docNo}, {"CreateDate", createDate}});
    site.runQueue();
    return id;
}

void dispatchAgain(TestSite& site, qint64 recId) {
    // The old message is cleared as well, so one read afterwards comes from the second run.
    site.exec(Role::HQ, QStringLiteral("UPDATE SvrTrig SET Status = '0', ReturnMsg = '' WHERE "
                                       "RecID = %1")
                            .arg(recId));
    // Without the branch's record of the row, as for a row queued again: the postings' own keys
    // decide.
    site.exec(Role::Branch,
              QStringLiteral("DELETE FROM SvrTrigApplied WHERE RecID = %1").arg(recId));
    site.runQueue();
}

QString ledger(TestSite& site, const QString& columns) {
    QStringList each;
    // In SQL a NULL joined with || makes the whole text NULL, and group_concat skips NULLs, so one
    // empty column would drop its row from the result. "Reference,Details" becomes
    // ifnull(Reference, '') || '|' || ifnull(Details, ''). The split is at every comma, so pass
    // plain column names, not expressions that contain one.
    for (const QString& c : columns.split(u',')) each << "ifnull(" + c + ", '')";
    const QString cols = each.join(QStringLiteral(" || '|' || "));
    return site.scalar(Role::Branch,
                       "SELECT group_concat(r, '/') FROM (SELECT " + cols +
                           " AS r FROM DEBTxan WHERE Account = 'ACC1' ORDER BY RecID)");
}

// Unlike ledger there is no ifnull here: a single NULL bucket makes the whole text NULL.
QString balance(TestSite& site, int ap) {
    return site.scalar(Role::Branch,
                       QStringLiteral("SELECT DCurr || '|' || D030 || '|' || D060 || '|' || D090 "
                                      "|| '|' || D120 || '|' || D150 || '|' || D180 || '|' || "
                                      "Dover || '|' || BCurr || '|' || B030 || '|' || B060 || "
                                      "'|' || B090 || '|' || B120 || '|' || B150 || '|' || B180 "
                                      "|| '|' || BOver FROM DEBBalance WHERE Account = 'ACC1' "
                                      "AND AP = %1")
                           .arg(ap));
}

}  // namespace postingsite
