/*
 * Checks the posting of till documents from head office's DocHeader and DocDetails into the
 * branch's DEBTxan. A test prepares a site, stores a document, dispatches its trigger and compares
 * the outcome, the ledger rows and the aged balance. Cash sales and returns gain a contra row and
 * leave the balance alone, while account sales and returns write one row and are recalculated. A
 * refused document ends with status 5 and no ledger row. The table-driven tests build a new site
 * for each case, so document number D1 can be used again.
 */
#include <gtest/gtest.h>

#include "postings/PostingSite.h"

using testsupport::Role;
using testsupport::TestSite;
using namespace postingsite;

namespace {

class PosPosting : public ::testing::Test {
  protected:
    void SetUp() override { prepare(site); }
    // Members are built in order and destroyed in reverse, so this one exists before the site and
    // outlives it; keep it first.
    Registered registered;
    TestSite site;
};

TEST_F(PosPosting, ASaleIsPostedWithItsContraPaymentRow) {
    document(site, "POSCSH", "D1");
    const qint64 id = dispatch(site, "POSCSH", "D1");

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Transactions Successfull");
    // The contra row repeats the document's amount of 100 with the opposite indicator, D against
    // C, so the pair comes to nothing on the account.
    EXPECT_EQ(ledger(site,
                     "CO,Branch,DebtorType,Account,SubAccount,SourceBranch,TranDate,AP,DocType,"
                     "DocNo,Reference,TxTp,Details,Amount,DrCr,VATAmount,Balance,DCurr,D030"),
              "01|002|D|ACC1|ACC1|002|2026/12/10|12|I|D1|REF-D1|POSCSH|Sale D1|100|D|13.04|100|"
              "100|0/"
              "01|002|D|ACC1|ACC1|002|2026/12/10|12|I|D1|REF-D1|POSPMC|PAYMENT FOR Sale "
              "D1|100|C|13.04|100|100|0");
    EXPECT_EQ(ledger(site, "DTOUser,DTOMacID,PostingDate,VATCode,VATRate"),
              "ZUZUZ|0000000000|2026/12/10||0/ZUZUZ|0000000000|2026/12/10||0");
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan", "DTODate IS NULL OR DTOTime = ''"), 0);
    // One distinct value over two rows means that the document row and its contra row carry the
    // same time.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT COUNT(DISTINCT DTOTime) FROM DEBTxan"), "1");
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 0) << "a settled sale is not recalculated";
}

TEST(PosPostingCases, EachCodeWritesItsRowsAndOnlyTheAccountSalesAreRecalculated) {
    Registered registered;
    struct Case {
        const char* name;
        const char* txTp;
        const char* drCr;
        const char* rows;     // TxTp|DrCr|DocType of each ledger row
        const char* balance;  // the period's aged-balance row, "" for none
    } cases[] = {
        {"sale", "POSCSH", "D", "POSCSH|D|I/POSPMC|C|I", ""},
        {"return", "POSCSR", "C", "POSCSR|C|C/POSPCR|D|C", ""},
        {"account sale", "POSASL", "D", "POSASL|D|I", "100|0|0|0|0|0|0|0|100|0|0|0|0|0|0|0"},
        {"account return", "POSART", "C", "POSART|C|C", "-100|0|0|0|0|0|0|0|-100|0|0|0|0|0|0|0"},
    };
    for (const auto& c : cases) {
        TestSite s;
        prepare(s);
        document(s, c.txTp, "D1", {{"DrCr", c.drCr}});
        const qint64 id = dispatch(s, c.txTp, "D1");
        EXPECT_EQ(s.triggerStatus(id), "9") << c.name << s.triggerMessage(id).toStdString();
        EXPECT_EQ(ledger(s, "TxTp,DrCr,DocType"), c.rows) << c.name;
        EXPECT_EQ(balance(s, 12), c.balance) << c.name;
    }
}

// Header and line totals are each rounded to the cent, a half going to the even cent, and then
// compared. Header tax 13.044 gives 13.04, and the lines' 7.83 + 5.206 = 13.036 gives 13.04 as
// well, so they agree. 13.125 gives 13.12, which 7.83 + 5.29 meets and 7.83 + 5.3 = 13.13 does
// not; 13.375 gives 13.38, which is 7.83 + 5.55. The refusal quotes the header total unrounded, as
// 13.125.
TEST(PosPostingCases, TaxAndInclusiveTotalsMustAgreeToTheCent) {
    Registered registered;
    struct Case {
        const char* name;
        const char* totalVAT;
        const char* totalIncl;
        const char* lineVAT2;  // the first line carries 7.83 and 60
        const char* status;
        const char* message;
    } cases[] = {
        {"both round to the same cent", "13.044", "100", "5.206", "9", "Transactions Successfull"},
        {"tax a cent apart", "13.04", "100", "5.23", "5",
         "Header/Detail VAT Totals DONT MATCH: (Hdr) - 13.04 / (Det) - 13.06"},
        {"inclusive apart", "13.04", "100.02", "5.21", "5",
         "Header/Detail Inclusive Totals DONT MATCH: (Hdr) - 100.02 / (Det) - 100"},
        {"a half cent goes down to the even cent", "13.125", "100", "5.29", "9",
         "Transactions Successfull"},
        {"so it is not the cent above", "13.125", "100", "5.3", "5",
         "Header/Detail VAT Totals DONT MATCH: (Hdr) - 13.125 / (Det) - 13.13"},
        {"a half cent goes up to the even cent", "13.375", "100", "5.55", "9",
         "Transactions Successfull"},
    };
    for (const auto& c : cases) {
        TestSite s;
        prepare(s);
        const Row header = {{"TotalVAT", c.totalVAT}, {"TotalIncl", c.totalIncl}};
        // The local variable hides the helper of the same name, hence the qualified call.
        s.insertRow(Role::HQ, "DocHeader", postingsite::header("POSCSH", "D1", header));
        // The two lines come to 60 + 40 = 100 inclusive in every case, so it is the header that
        // moves the inclusive total and the second line that moves the tax.
        s.insertRow(Role::HQ, "DocDetails",
                    line("POSCSH", "D1", "1", {{"LineTotalIncl", "60"}, {"LineVAT", "7.83"}}));
        s.insertRow(Role::HQ, "DocDetails",
                    line("POSCSH", "D1", "2", {{"LineTotalIncl", "40"}, {"LineVAT", c.lineVAT2}}));
        const qint64 id = dispatch(s, "POSCSH", "D1");
        EXPECT_EQ(s.triggerStatus(id), c.status) << c.name;
        EXPECT_EQ(s.triggerMessage(id), c.message) << c.name;
        // An accepted cash sale leaves two rows, the sale and its contra; a refused one leaves
        // none.
        EXPECT_EQ(s.count(Role::Branch, "DEBTxan"), c.status[0] == '9' ? 2 : 0) << c.name;
    }
}

TEST(PosPostingCases, ARefusedDocumentEndsWithStatus5AndPostsNothing) {
    Registered registered;
    struct Case {
        const char* name;
        Row header;
        bool account;
        const char* message;
    } cases[] = {
        {"account not at the branch", {}, false, "Error Finding Account on DEBMaster: ACC1"},
        {"a total of 0",
         {{"TotalIncl", "0"}, {"TotalVAT", "0"}, {"DCurr", "0"}},
         true,
         "7 - The Transaction Amount is Zero"},
        {"a blank indicator", {{"DrCr", ""}}, true, "8 - Debit/Credit Indicator is Blank"},
        {"an indicator neither debit nor credit",
         {{"DrCr", "X"}},
         true,
         "Debit/Credit Indicator is neither D nor C : [X] - Document NOT posted"},
    };
    for (const auto& c : cases) {
        TestSite s;
        prepare(s);
        // Without its master row the account is unknown to the branch, although the document
        // itself is in order.
        if (!c.account) s.exec(Role::Branch, "DELETE FROM DEBMaster");
        // The zero document is stored as a header without lines. Cases that don't set TotalIncl
        // give an empty string here and take the other path.
        if (c.header.value("TotalIncl") == "0") {
            s.insertRow(Role::HQ, "DocHeader", header("POSASL", "D1", c.header));
        } else {
            document(s, "POSASL", "D1", c.header);
        }
        const qint64 id = dispatch(s, "POSASL", "D1");
        EXPECT_EQ(s.triggerStatus(id), "5") << c.name;
        EXPECT_EQ(s.triggerMessage(id), c.message) << c.name;
        EXPECT_EQ(s.count(Role::Branch, "DEBTxan"), 0) << c.name;
        EXPECT_EQ(s.count(Role::Branch, "DOCHeader"), 1) << c.name << ": the copy stays";
    }
}

// The document row and its contra row commit together or not at all.
TEST_F(PosPosting, ARefusedContraRowPostsNeitherRow) {
    document(site, "POSCSH", "D1");
    // The trigger lets the POSCSH row in and stops just the POSPMC one, so a ledger with no rows
    // proves that the first insert was undone with the second.
    site.exec(Role::Branch,
              "CREATE TRIGGER RefuseContra BEFORE INSERT ON DEBTxan WHEN NEW.TxTp = 'POSPMC' "
              "BEGIN SELECT RAISE(ABORT, 'contra refused'); END");
    const qint64 id = dispatch(site, "POSCSH", "D1");

    EXPECT_EQ(site.triggerStatus(id), "5");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(
        "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "))
        << site.triggerMessage(id).toStdString();
    EXPECT_TRUE(site.triggerMessage(id).contains("contra refused"));
    EXPECT_EQ(site.count(Role::Branch, "DEBTxan"), 0);
}

}  // namespace
