/*
 * Queues a PURCMP trigger row on a test site that has a head office and a branch database, works
 * the queue, and checks what the branch's competitor tables hold afterwards. The fixture seeds
 * either side, run() hands back the id of the trigger row, and the tests read its status and
 * message through that id. Here status 9 goes with a finished copy and status 2 with a refused
 * one. The tests of refused copies take a snapshot of the branch after seeding and before run(),
 * and compare it with a second one afterwards.
 */
#include "creditors/PurchasingSite.h"

using namespace purtest;

namespace {

// The failure tests compare just these tables, so a table that PURCMP came to write would go
// unchecked there until it is added here.
const QStringList kTables = {"PURCOMMST", "PURCOMSTPR", "PURCOMPHDR", "PURCOMPDET"};

// The key values have to agree with run(): Comno "C7" is sent as DocNo and PmCode "S1" as Text1.
// survey() builds on competitor(), so a survey row carries both codes.
Row competitor(const Row& extra = {}) { return with({{"CO", "01"}, {"Comno", "C7"}}, extra); }
Row survey(const Row& extra = {}) { return with(competitor({{"PmCode", "S1"}}), extra); }
// There is no PmCode here: a price hangs on the competitor, not on one survey. StockCode and
// LinkCode together tell prices apart, so two calls with the same pair stand for the same price.
Row price(const QString& stock, const QString& excl, const QString& link = "L1") {
    return competitor({{"StockCode", stock},
                       {"LinkCode", link},
                       {"SellExcl", excl},
                       {"PriceDate", "2026/12/01"},
                       {"DTOUser", "HQUSER"}});
}

class PurCompetitors : public ::testing::Test {
  protected:
    // The same tag goes into the competitor, the header and the line, so a test can tell from the
    // text which side a branch row came from. No price is added; tests that need one insert it
    // themselves.
    void addSurvey(Role r, const QString& tag) {
        site.insertRow(r, "PURCOMMST", competitor({{"Name", tag}}));
        site.insertRow(r, "PURCOMPHDR", survey({{"Description", tag}}));
        site.insertRow(r, "PURCOMPDET", survey({{"StockCode", "ITEM1"}, {"Description1", tag}}));
    }
    qint64 run() {
        const qint64 id = site.addTrigger("PURCMP", {{"DocNo", "C7"}, {"Text1", "S1"}});
        site.runQueue();
        return id;
    }
    TestSite site;
};

// Head office sends four price rows for three keys: A1/L1 twice, B2/L1 and B2/L2. The branch
// starts with A1 at 1, which becomes 10.5 and then 11.75, so one row is left for that key.
TEST_F(PurCompetitors, ASurveyOfThreePricesKeepsEveryPrice) {
    addSurvey(Role::Branch, "Old");
    site.insertRow(Role::Branch, "PURCOMPDET", survey({{"StockCode", "ITEM2"}}));
    site.insertRow(Role::Branch, "PURCOMSTPR", price("A1", "1"));
    // The apostrophe has to come through the SQL text unharmed; the name is read back below.
    site.insertRow(Role::HQ, "PURCOMMST", competitor({{"Name", "Rival's Store"}, {"Fax", "555"}}));
    site.insertRow(Role::HQ, "PURCOMPHDR",
                   survey({{"Description", "December"}, {"FromDate", "2026/12/01"}}));
    site.insertRow(Role::HQ, "PURCOMPDET",
                   survey({{"StockCode", "A1"}, {"SellExcl", "9.99"}, {"Units", "6"}}));
    site.insertRow(Role::HQ, "PURCOMSTPR", price("A1", "10.5"));
    site.insertRow(Role::HQ, "PURCOMSTPR", price("B2", "20"));
    site.insertRow(Role::HQ, "PURCOMSTPR", price("B2", "21.25", "L2"));
    site.insertRow(Role::HQ, "PURCOMSTPR", price("A1", "11.75"));  // later price of A1 wins
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT Name || '|' || Fax FROM PURCOMMST"),
              "Rival's Store|555");
    EXPECT_EQ(site.count(Role::Branch, "PURCOMMST"), 1);
    // The inner ORDER BY fixes the order in which group_concat joins the rows. B2 is listed twice
    // because its two prices differ in LinkCode.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT group_concat(StockCode || '/' || LinkCode || '=' || SellExcl, "
                          "' ') FROM (SELECT * FROM PURCOMSTPR ORDER BY StockCode, LinkCode)"),
              "A1/L1=11.75 B2/L1=20 B2/L2=21.25");
    // Comparing the whole table also catches leftovers: the branch held lines for ITEM1 and ITEM2,
    // head office has one for A1, so an old line that stayed would make the row counts differ.
    expectSameRows(site, "PURCOMPHDR", "1 = 1");
    expectSameRows(site, "PURCOMPDET", "1 = 1");
}

// Head office holding the competitor and the survey header twice: the first of each is the one
// the branch gets, once; every line of the survey comes.
TEST_F(PurCompetitors, OfAHeaderHeadOfficeHoldsTwiceTheFirstIsCopied) {
    addSurvey(Role::HQ, "First");
    site.insertRow(Role::HQ, "PURCOMMST", competitor({{"Name", "Second"}}));
    site.insertRow(Role::HQ, "PURCOMPHDR", survey({{"Description", "Second"}}));
    site.insertRow(Role::HQ, "PURCOMPDET", survey({{"StockCode", "ITEM2"}}));
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.rows(Role::Branch, "SELECT Name FROM PURCOMMST"), QStringList{"First"});
    EXPECT_EQ(site.rows(Role::Branch, "SELECT Description FROM PURCOMPHDR"), QStringList{"First"});
    EXPECT_EQ(site.rows(Role::Branch, "SELECT StockCode FROM PURCOMPDET ORDER BY StockCode"),
              (QStringList{"ITEM1", "ITEM2"}));
}

// Without a survey header the branch's lines stay, and without head-office prices so do its
// prices: only what head office names is replaced.
TEST_F(PurCompetitors, RowsHeadOfficeDoesNotNameStayAtTheBranch) {
    site.insertRow(Role::Branch, "PURCOMPDET", survey({{"StockCode", "STRAY"}}));
    site.insertRow(Role::Branch, "PURCOMSTPR", price("A1", "1"));
    addSurvey(Role::HQ, "Head office copy");
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // STRAY and the copied ITEM1. The stray line has the key of the survey, yet it stays because
    // the branch held no header for it; in the first test the header was there and the old lines
    // went.
    EXPECT_EQ(site.count(Role::Branch, "PURCOMPDET"), 2);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT SellExcl FROM PURCOMSTPR WHERE StockCode = 'A1'"),
              "1");
}

struct MissingCase {
    const char* name;
    const char* emptied;  // the head-office table that lacks the survey's rows
    // Only the part that differs between the cases; the test puts the common prefix in front.
    const char* message;
};
// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class PurCompetitorsMissing : public PurCompetitors,
                              public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PurCompetitorsMissing, ASurveyHeadOfficeLacksChangesNothing) {
    addSurvey(Role::Branch, "Branch copy");
    addSurvey(Role::HQ, "Head office copy");
    site.insertRow(Role::HQ, "PURCOMSTPR", price("A1", "10"));
    // Emptying one table after seeding leaves the others filled, so each case meets a single lack.
    site.exec(Role::HQ, QStringLiteral("DELETE FROM ") + GetParam().emptied);
    const QStringList before = snapshot(site, kTables);
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id),
              QStringLiteral("[SysPurCompetitors-purc_GetSourceData] : ") + GetParam().message);
    EXPECT_EQ(snapshot(site, kTables), before);
    // The log line is the same in the three cases; only the trigger message tells which table had
    // no row.
    EXPECT_TRUE(logged("[PURCMP] - Source Data not Found :  - C7"));
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    PurCompetitors, PurCompetitorsMissing,
    ::testing::Values(
        MissingCase{"NoCompetitor", "PURCOMMST", "NO Source Competitor MST Record Found"},
        MissingCase{"NoSurveyHeader", "PURCOMPHDR", "NO Source Competitor Header Record Found"},
        MissingCase{"NoSurveyItems", "PURCOMPDET", "NO Source Competitor Details Record Found"}),
    [](const auto& info) { return std::string(info.param.name); });

// The old survey, the upserts and the new rows are one batch: a refused insert undoes them all.
TEST_F(PurCompetitors, AFailedInsertLeavesTheBranchSurveyAsItWas) {
    addSurvey(Role::Branch, "Branch copy");
    addSurvey(Role::HQ, "Head office copy");
    // Head office now holds ITEM1 twice. It has no unique index, so the pair is accepted there and
    // clashes only when written to the branch.
    site.insertRow(Role::HQ, "PURCOMPDET", survey({{"StockCode", "ITEM1"}}));
    // The index goes on after the branch is seeded with its single ITEM1 line, so creating it
    // succeeds.
    site.exec(Role::Branch,
              "CREATE UNIQUE INDEX OneItem ON PURCOMPDET (CO, Comno, PmCode, StockCode)");
    const QStringList before = snapshot(site, kTables);
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(snapshot(site, kTables), before);
}

}  // namespace
