/*
 * Fills a test branch database with periods and ledger rows, runs debrecalc_ReCalc for one account
 * from a given period, and compares the DEBBalance rows it leaves as text. The recalculation takes
 * its keys and current period from static SysVoz values, so those and the branch connection are
 * set up before the call. The fixture does this for the tests built on it, while the key test
 * makes a new site for each case. An expected row has an aged half, where credits are already set
 * against debits, and an open half, which holds the nets of the periods before that.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "postings/SysDEBBalance_ReCalc.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// One ledger row to insert. The amount is text so that a value such as 10.004 reaches the insert
// as written, and drCr may be empty, which the recalculation counts as a credit.
struct Entry {
    int ap;
    const char* drCr;
    const char* amount;
};

// Periods 1 to 12 of the share company at the branch (December current), and the connection
// the recalculation works on.
class BalanceReCalc : public ::testing::Test {
  protected:
    // The SysVoz values are static and outlive a test, so they are set again for each one. They
    // must agree with the company 01 and branch 002 that ledger() writes and row() reads, or the
    // rows would not be found.
    void SetUp() override {
        for (int ap = 1; ap <= 12; ++ap) addPeriod(ap);
        SysVoz::sShareCO = "01";
        SysVoz::sShareDEB = "002";
        SysVoz::sCurAP = 12;
        site.data.Connect_Branch_Vorelan();
    }
    // Runs before the fixture's members are destroyed, so the connections close while the site
    // still exists.
    void TearDown() override { site.data.CloseALLDatabases("N"); }
    void addPeriod(int ap) {
        site.insertRow(Role::Branch, "SysAP", {{"CO", "01"}, {"AP", QString::number(ap)}});
    }
    // Ledger rows of ACC1, each still wholly open.
    void ledger(std::initializer_list<Entry> entries, const QString& account = "ACC1") {
        // The rows of a call differ only in period, mark and amount. TranDate is the same for all
        // of them, so an expected bucket can come only from AP and not from the date.
        for (const auto& e : entries)
            site.insertRow(Role::Branch, "DEBTxan",
                           {{"CO", "01"},
                            {"Branch", "002"},
                            {"Account", account},
                            {"AP", QString::number(e.ap)},
                            {"DrCr", e.drCr},
                            {"Amount", e.amount},
                            {"Balance", e.amount},
                            {"TranDate", "2026/12/01"}});
    }
    // "DCurr D030 ... Dover | BCurr B030 ... BOver" of a period's row ("" when it has none).
    QString row(int ap, const QString& account = "ACC1") {
        // In SQL, joining text with a NULL gives NULL, so a full match also shows that none of the
        // sixteen buckets was left NULL.
        return site.scalar(Role::Branch,
                           "SELECT DCurr||' '||D030||' '||D060||' '||D090||' '||D120||' '||D150||' "
                           "'||D180||' '||Dover"
                           "||' | '||BCurr||' '||B030||' '||B060||' '||B090||' '||B120||' "
                           "'||B150||' '||B180||' '||BOver"
                           " FROM DEBBalance WHERE CO = '01' AND Branch = '002' AND Account = '" +
                               account + "' AND AP = " + QString::number(ap));
    }
    TestSite site;
};

// Period 10: debit 30. Period 12: debit 50, credit 100. From period 10 on:
//   10: the debit is current: DCurr 30; open balance of the period 30.
//   11: the period-10 debit is one period old: D030 30; B030 (period 10) 30.
//   12: credits -100 take the period-10 debit (age 3) to 0 (-70 left), then the current 50
//       (-20 left), which goes to DCurr; BCurr = 50 - 100, B060 (period 10) 30.
TEST_F(BalanceReCalc, AWorkedLedgerGivesEveryBucketOfEachPeriodToTheCurrent) {
    ledger({{10, "D", "30"}, {12, "D", "50"}, {12, "C", "100"}});
    EXPECT_TRUE(SysDEBBalance_ReCalc::debrecalc_ReCalc("ACC1", 10));

    EXPECT_EQ(row(10), "30 0 0 0 0 0 0 0 | 30 0 0 0 0 0 0 0");
    EXPECT_EQ(row(11), "0 30 0 0 0 0 0 0 | 0 30 0 0 0 0 0 0");
    EXPECT_EQ(row(12), "-20 0 0 0 0 0 0 0 | -50 0 30 0 0 0 0 0");
    // One row for each period from the starting one to the current one: 10, 11 and 12.
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 3);
    // Each D0ZUZUZ is DebtorType D, PDC 0 and DTOUser ZUZUZ run together, the values a newly
    // written row gets.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT group_concat(DebtorType||PDC||DTOUser, ',') FROM DEBBalance"),
              "D0ZUZUZ,D0ZUZUZ,D0ZUZUZ");
}

// Both old rows hold a DCurr of 999 that must go. The first period's row is written anew and loses
// its PDC of 5, while the row of period 12 only has its buckets overwritten.
TEST_F(BalanceReCalc, AnExistingRowIsRebuiltAndALaterOneUpdatedInPlace) {
    ledger({{11, "D", "40"}});
    site.insertRow(Role::Branch, "DEBBalance",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"Account", "ACC1"},
                    {"AP", "11"},
                    {"DCurr", "999"},
                    {"PDC", "5"}});
    site.insertRow(Role::Branch, "DEBBalance",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"Account", "ACC1"},
                    {"AP", "12"},
                    {"DCurr", "999"},
                    {"PDC", "5"},
                    {"DebtorType", "X"}});
    EXPECT_TRUE(SysDEBBalance_ReCalc::debrecalc_ReCalc("ACC1", 11));
    EXPECT_EQ(row(11), "40 0 0 0 0 0 0 0 | 40 0 0 0 0 0 0 0");
    EXPECT_EQ(row(12), "0 40 0 0 0 0 0 0 | 0 40 0 0 0 0 0 0");
    // Period 11 was inserted first but is listed last, because its row was deleted and inserted
    // again. It now shows the new-row values D and 0, while period 12 keeps X and 5.
    EXPECT_EQ(
        site.scalar(Role::Branch, "SELECT group_concat(AP||DebtorType||PDC, ',') FROM DEBBalance"),
        "12X5,11D0")
        << "the later row keeps its type and post-dated amount";
}

// The recalculation reads periods and ledger rows and writes balances under the share company
// and the debtor share branch alone, also when they differ from the server's own; the rows of
// other keys stay as they were.
TEST(BalanceReCalcKeys, ReadsAndWritesUnderTheShareKeysAlone) {
    struct Case {
        const char* name;
        const char* co;  // share company and debtor share branch
        const char* branch;
        const char* otherCo;  // keys whose rows must stay untouched
        const char* otherBranch;
    } cases[] = {
        {"the server's own company and branch", "01", "002", "09", "009"},
        {"a share company and branch of their own", "07", "005", "01", "002"},
    };
    // Each case has its own site, so rows of one case cannot reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSite site;
        for (const char* co : {c.co, c.otherCo})
            for (const char* ap : {"10", "11", "12"})
                site.insertRow(Role::Branch, "SysAP", {{"CO", co}, {"AP", ap}});
        auto debit = [&](const char* co, const char* branch, const char* ap, const char* amount) {
            site.insertRow(Role::Branch, "DEBTxan",
                           {{"CO", co},
                            {"Branch", branch},
                            {"Account", "ACC1"},
                            {"AP", ap},
                            {"DrCr", "D"},
                            {"Amount", amount},
                            {"Balance", amount},
                            {"TranDate", "2026/10/01"}});
        };
        // Only this debit belongs to the keys in use. The three below differ from it in both keys,
        // in the branch alone and in the company alone. Their amounts differ too, so if a key were
        // ignored, the figure that turns up in period 11 would tell which one.
        debit(c.co, c.branch, "10", "30");
        debit(c.otherCo, c.otherBranch, "11", "999");
        debit(c.co, c.otherBranch, "11", "888");
        debit(c.otherCo, c.branch, "11", "777");
        // A balance row of the other keys, in a period that the run rebuilds. It would be lost or
        // changed if the delete or update left out a key. Being inserted first, it also comes
        // first in the RecID order below.
        site.insertRow(Role::Branch, "DEBBalance",
                       {{"CO", c.otherCo},
                        {"Branch", c.otherBranch},
                        {"Account", "ACC1"},
                        {"AP", "11"},
                        {"DCurr", "999"}});
        SysVoz::sShareCO = c.co;
        SysVoz::sShareDEB = c.branch;
        SysVoz::sCurAP = 12;
        site.data.Connect_Branch_Vorelan();
        EXPECT_TRUE(SysDEBBalance_ReCalc::debrecalc_ReCalc("ACC1", 10));
        // There is no fixture here to close the connections, so it is done by hand before the site
        // goes out of scope.
        site.data.CloseALLDatabases("N");

        EXPECT_EQ(site.rows(Role::Branch,
                            "SELECT CO, Branch, AP, DCurr, D030, D060, BCurr, B030, B060 FROM "
                            "DEBBalance ORDER BY RecID"),
                  (QStringList{QString(c.otherCo) + '|' + c.otherBranch + "|11|999|0|0|0|0|0",
                               QString(c.co) + '|' + c.branch + "|10|30|0|0|30|0|0",
                               QString(c.co) + '|' + c.branch + "|11|0|30|0|0|30|0",
                               QString(c.co) + '|' + c.branch + "|12|0|0|30|0|0|30"}));
    }
}

struct AgeCase {
    const char* name;
    std::vector<Entry> entries;
    const char* expected;  // the current period's row
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AgeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const AgeCase& c, std::ostream* os) { *os << c.name; }

// BalanceReCalc already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BalanceAgeing : public BalanceReCalc, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(BalanceAgeing, CreditsTakeTheOldestDebitsFirst) {
    // ledger() takes an initializer list, which a vector cannot be turned into, so the entries go
    // in one at a time.
    for (const auto& e : GetParam().entries) ledger({e});
    EXPECT_TRUE(SysDEBBalance_ReCalc::debrecalc_ReCalc("ACC1", 12));
    EXPECT_EQ(row(12), GetParam().expected);
    // Starting at period 12 writes no rows for earlier periods, though their ledger rows still
    // count in its buckets.
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 1) << "the current period alone";
}

// In the overdue case the credit of 40 first clears the 30 of period 3, then takes 10 from the 50
// of period 11, which leaves D030 at 40; the open half still shows -40, 50 and 30. With twelve
// debits of 10, periods 12 to 6 fill one bucket each and periods 1 to 5 add up to 50 in the last.
// In the cent case 0.333 twice is 0.666 and gives 0.67; rounding each row first would give 0.66.
INSTANTIATE_TEST_SUITE_P(
    Ledgers, BalanceAgeing,
    ::testing::Values(AgeCase{"CreditsBeyondTheDebitsMakeTheCurrentBucketNegative",
                              {{10, "D", "30"}, {12, "D", "50"}, {12, "C", "100"}},
                              "-20 0 0 0 0 0 0 0 | -50 0 30 0 0 0 0 0"},
                      AgeCase{"CreditsTakeTheOverdueDebitBeforeTheRecentOne",
                              {{3, "D", "30"}, {11, "D", "50"}, {12, "C", "40"}},
                              "0 40 0 0 0 0 0 0 | -40 50 0 0 0 0 0 30"},
                      AgeCase{"CreditsCoveringTheDebitsLeaveNothing",
                              {{9, "D", "30"}, {12, "D", "20"}, {12, "C", "50"}},
                              "0 0 0 0 0 0 0 0 | -30 0 0 30 0 0 0 0"},
                      AgeCase{"TwelvePeriodsOfDebitsFillEveryBucketAndTheOver",
                              {{1, "D", "10"},
                               {2, "D", "10"},
                               {3, "D", "10"},
                               {4, "D", "10"},
                               {5, "D", "10"},
                               {6, "D", "10"},
                               {7, "D", "10"},
                               {8, "D", "10"},
                               {9, "D", "10"},
                               {10, "D", "10"},
                               {11, "D", "10"},
                               {12, "D", "10"}},
                              "10 10 10 10 10 10 10 50 | 10 10 10 10 10 10 10 50"},
                      AgeCase{"ABlankDebitCreditMarkIsACredit",
                              {{11, "D", "30"}, {12, "", "10"}},
                              "0 20 0 0 0 0 0 0 | -10 30 0 0 0 0 0 0"},
                      AgeCase{"SumsAreKeptToTheCent",
                              {{12, "D", "10.004"}, {11, "D", "0.333"}, {11, "D", "0.333"}},
                              "10 0.67 0 0 0 0 0 0 | 10 0.67 0 0 0 0 0 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Period 3 is not listed: its debit is not aged, but it is in the open balance before the
// sixth period back (period 6).
TEST_F(BalanceReCalc, ALedgerPeriodMissingFromThePeriodsCountsOnlyInTheOpenBalances) {
    site.exec(Role::Branch, "DELETE FROM SysAP WHERE AP = 3");
    ledger({{3, "D", "25"}, {12, "D", "5"}});
    EXPECT_TRUE(SysDEBBalance_ReCalc::debrecalc_ReCalc("ACC1", 12));
    // The aged half adds up to 5 and the open half to 30, so the two differ by exactly the 25 of
    // the unlisted period.
    EXPECT_EQ(row(12), "5 0 0 0 0 0 0 0 | 5 0 0 0 0 0 0 25");
}

// Period 10 is not listed and lies within the six periods back: its open balance counts in the
// bucket of the listed period before it (period 9, two back), never in none.
TEST_F(BalanceReCalc, AnUnlistedRecentPeriodCountsInTheOldestBucketItReaches) {
    site.exec(Role::Branch, "DELETE FROM SysAP WHERE AP = 10");
    ledger({{10, "D", "25"}, {12, "D", "5"}});
    EXPECT_TRUE(SysDEBBalance_ReCalc::debrecalc_ReCalc("ACC1", 12));
    // The listed periods now run 12, 11, 9, so the third bucket belongs to period 9 and takes in
    // the 25 of period 10. The aged half leaves that debit out.
    EXPECT_EQ(row(12), "5 0 0 0 0 0 0 0 | 5 0 25 0 0 0 0 0");
}

// No ledger rows is not an error: the call succeeds and writes a row of zeros for each period from
// 11 to 12.
TEST_F(BalanceReCalc, AnAccountWithoutLedgerRowsGetsZeroRowsToTheCurrentPeriod) {
    EXPECT_TRUE(SysDEBBalance_ReCalc::debrecalc_ReCalc("NONE", 11));
    EXPECT_EQ(row(11, "NONE"), "0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0");
    EXPECT_EQ(row(12, "NONE"), "0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0");
    EXPECT_EQ(site.count(Role::Branch, "DEBBalance"), 2);
}

// The first period's row is replaced in the batch that rebuilds it: a period that cannot be
// computed keeps its row.
TEST_F(BalanceReCalc, APeriodThatCannotBeComputedKeepsItsRow) {
    site.exec(Role::Branch, "DELETE FROM SysAP WHERE AP = 12");
    ledger({{12, "D", "5"}});
    site.insertRow(
        Role::Branch, "DEBBalance",
        {{"CO", "01"}, {"Branch", "002"}, {"Account", "ACC1"}, {"AP", "12"}, {"DCurr", "99"}});
    // The call still returns true when its starting period is not listed, so the result alone does
    // not tell that a row was written.
    EXPECT_TRUE(SysDEBBalance_ReCalc::debrecalc_ReCalc("ACC1", 12));
    EXPECT_EQ(row(12), "99 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0");
}

TEST_F(BalanceReCalc, AFailedLedgerReadIsShownWithoutBlockingAndChangesNothing) {
    site.insertRow(
        Role::Branch, "DEBBalance",
        {{"CO", "01"}, {"Branch", "002"}, {"Account", "ACC1"}, {"AP", "12"}, {"DCurr", "99"}});
    // Renaming the table makes the ledger read fail while DEBBalance stays readable for the check
    // at the end.
    site.exec(Role::Branch, "ALTER TABLE DEBTxan RENAME TO DEBTxanGone");
    EXPECT_FALSE(SysDEBBalance_ReCalc::debrecalc_ReCalc("ACC1", 12));
    ASSERT_EQ(site.reporter.boxes.size(), 1);
    EXPECT_EQ(site.reporter.boxes[0].kind, ui::BoxKind::Error);
    // Only the fixed start of the message is compared; what follows the carriage return is left
    // open.
    EXPECT_TRUE(site.reporter.texts()[0].startsWith("SQL Error on Table: DebTxan :-\r"))
        << site.reporter.texts()[0].toStdString();
    EXPECT_EQ(row(12), "99 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0");
}

}  // namespace
