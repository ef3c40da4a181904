/*
 * Runs payments and reversals from head office through the trigger queue and checks the trigger's
 * status and message, the branch's ledger rows and the rebuilt balance row. The fixture starts
 * each test with a debit of 100 in period 11, so a receipt of 40 in period 12 has something older
 * to settle. The refusal cases build a site of their own for each case, with an empty ledger, so
 * that any row found there is a failure. Status 9 marks a posted receipt and 5 a refused one.
 */
#include <gtest/gtest.h>

#include "postings/PostingSite.h"

using testsupport::Role;
using testsupport::TestSite;
using namespace postingsite;

namespace {

// A sale of 100 posted last period: the debit the payment settles.
void saleOfLastPeriod(TestSite& site) {
    // Written straight into the ledger, not dispatched, so the columns left out here show as empty
    // or 0 in the first row the payment test expects.
    site.insertRow(Role::Branch, "DEBTxan",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"DebtorType", "D"},
                    {"Account", "ACC1"},
                    {"TranDate", "2026/11/20"},
                    {"AP", "11"},
                    {"TxTp", "POSASL"},
                    {"DocNo", "S0"},
                    {"Amount", "100"},
                    {"Balance", "100"},
                    {"DrCr", "D"}});
}

class ReceiptPosting : public ::testing::Test {
  protected:
    // The account and periods go in before the sale that refers to them.
    void SetUp() override {
        prepare(site);
        saleOfLastPeriod(site);
    }
    // Declared before site, so it is constructed first and destroyed last; the refusal test keeps
    // the same order.
    Registered registered;
    TestSite site;
};

// The expected texts follow this order, so a column added or moved here must be added or moved
// there too.
const char* const kRowColumns =
    "CO,Branch,DebtorType,SubAccount,SourceBranch,TranDate,AP,DocType,DocNo,Reference,TxTp,"
    "Details,Amount,DrCr,VATAmount,VATCode,VATRate,Balance,DCurr,DTODate,DTOTime,DTOUser,DTOMacID";

// The payment of 40 this period against last period's 100: 60 left in the 30-day bucket,
// this period's balance -40 and last period's 100.
TEST_F(ReceiptPosting, APaymentIsPostedOnceAndTheAgedBalancesRebuilt) {
    receipt(site, "DEBPMT", "P1", "C");
    const qint64 id = dispatch(site, "DEBPMT", "P1");

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");
    EXPECT_EQ(ledger(site, QString(kRowColumns) + ",PostingDate"),
              "01|002|D|||2026/11/20|11||S0||POSASL||100|D|0||0|100|0|||||/"
              "01|002|D|ACC1|003|2026/12/10|12|R|P1|REF-P1|DEBPMT|Receipt "
              "P1|40|C|0|S|14|40|40|2026/12/10|10:15:00|TILL1|TILL-PC|2026/12/10");
    // Both halves come to the same debt of 60: the first eight figures hold what is still open,
    // 100 - 40 in the 30-day bucket, the last eight the net of each period, -40 + 100.
    EXPECT_EQ(balance(site, 12), "0|60|0|0|0|0|0|0|-40|100|0|0|0|0|0|0");
}

// The reversal of that payment puts the 40 back: 40 current, 60 in the 30-day bucket, and this
// period's balance nil.
TEST_F(ReceiptPosting, AReversalOfAPostedPaymentPutsTheBalanceBack) {
    receipt(site, "DEBPMT", "P1", "C");
    // The payment has to be posted before its reversal is queued. Both carry number P1 and differ
    // by TxTp.
    dispatch(site, "DEBPMT", "P1");
    receipt(site, "DEBPMR", "P1", "D");
    const qint64 id = dispatch(site, "DEBPMR", "P1");

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");
    // The sale, the payment and the reversal: the reversal adds a row and leaves the payment's in
    // place.
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 3);
    // The columns are joined without ifnull, so the blank SubAccount must be an empty text; a NULL
    // would make the whole result NULL.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT SubAccount || '|' || DocType || '|' || DrCr || '|' || Amount || "
                          "'|' || VATCode || '|' || VATRate || '|' || DTOUser || '|' || "
                          "DTOMacID || '|' || SourceBranch FROM DEBTxan WHERE TxTp = 'DEBPMR'"),
              "|R|D|40|Z|0|SYSTEM|0000000000|003");
    EXPECT_EQ(balance(site, 12), "40|60|0|0|0|0|0|0|0|100|0|0|0|0|0|0");
}

TEST(ReceiptPostingCases, ARefusedReceiptEndsWithStatus5AndPostsNothing) {
    Registered registered;
    // `header` holds the columns that make the case fail, and `account` false takes ACC1 away from
    // the branch. The second case has both a period of 0 and a blank DrCr, and the blank DrCr is
    // what the message reports.
    struct Case {
        const char* name;
        const char* txTp;
        Row header;
        bool account;
        const char* message;
        bool recalculated;
    } cases[] = {
        {"payment of 0",
         "DEBPMT",
         {{"TotalIncl", "0"}},
         true,
         "7 - The Transaction Amount is Zero",
         false},
        {"payment without period",
         "DEBPMT",
         {{"AP", "0"}, {"DrCr", ""}},
         true,
         "8 - Debit/Credit Indicator is Blank",
         false},
        {"payment neither debit nor credit",
         "DEBPMX",
         {{"DrCr", "Y"}},
         true,
         "Debit/Credit Indicator is neither D nor C : [Y] - Document NOT posted",
         false},
        {"reversal of an account not at the branch",
         "DEBPXR",
         {},
         false,
         "[SysPayments - spr_ReadDoc] : Account Not Found on DEBMASTER : ACC1",
         false},
        {"reversal of 0",
         "DEBPMR",
         {{"TotalIncl", "0"}},
         true,
         "7 - The Transaction Amount is Zero",
         false},
    };
    for (const auto& c : cases) {
        TestSite s;
        prepare(s);
        // Must follow prepare, which inserts the account.
        if (!c.account) s.exec(Role::Branch, "DELETE FROM DEBMaster");
        // Only a header is inserted, without the payment line receipt would add. The case's
        // columns win over the C and the zero tax; the total stays 100 unless the case sets it.
        s.insertRow(Role::HQ, "DocHeader",
                    header(c.txTp, "P1", with({{"DrCr", "C"}, {"TotalVAT", "0"}}, c.header)));
        const qint64 id = dispatch(s, c.txTp, "P1");
        EXPECT_EQ(s.triggerStatus(id), "5") << c.name;
        EXPECT_EQ(s.triggerMessage(id), c.message) << c.name;
        EXPECT_EQ(s.count(Role::Branch, "DEBTxan"), 0) << c.name;
        // No balance row was inserted on either side, so one found here could only come from the
        // run.
        EXPECT_EQ(s.count(Role::Branch, "DEBBalance"), 0) << c.name << ": no recalculation";
    }
}

// A refused ledger row posts nothing, and the balances are still rebuilt from what the ledger
// holds.
TEST_F(ReceiptPosting, ARefusedLedgerInsertPostsNothingAndStillRecalculates) {
    receipt(site, "DEBPMT", "P1", "C");
    // Created after SetUp has inserted the sale, since from here on SQLite aborts every insert
    // into DEBTxan. ABORT undoes the failing statement and returns the text as its error.
    site.exec(Role::Branch,
              "CREATE TRIGGER RefuseReceipt BEFORE INSERT ON DEBTxan BEGIN SELECT RAISE(ABORT, "
              "'ledger refused'); END");
    const qint64 id = dispatch(site, "DEBPMT", "P1");

    EXPECT_EQ(site.triggerStatus(id), "5");
    // Only the prefix is compared; what follows it is the error's own text.
    EXPECT_TRUE(site.triggerMessage(id).startsWith(
        "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 1) << "last period's sale only";
    // The unposted 40 appears nowhere: the sale's 100 stands in the 30-day bucket of both halves.
    EXPECT_EQ(balance(site, 12), "0|100|0|0|0|0|0|0|0|100|0|0|0|0|0|0");
}

}  // namespace
