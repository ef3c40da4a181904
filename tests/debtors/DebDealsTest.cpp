/*
 * Checks what the deal codes DEBDL, DEBDLD and DEBDLA leave in the branch's DEBDeals when head
 * office holds several rows, none, or cannot be read. A test seeds both databases, then queues one
 * trigger row and works it off, and only then looks at status, message, log and table. Status 9
 * stands for a row that was done, 2 for one that failed. Seeded rows and trigger row share the key
 * ACC1, A1, L1.
 */
#include "debtors/DebRefSite.h"
#include "support/TestHelpers.h"

using namespace debreftest;
using testsupport::with;

namespace {

class DebDeals : public DebRefSite {
  protected:
    // Two calls give rows of the same key, since price and name alone vary. DTOUser is restamped
    // by the copy while CreatedUser is kept, so the two values differ.
    QMap<QString, QString> deal(const QString& price, const QString& name = "Acme") {
        return {{"CO", "01"},
                {"Branch", TestSite::kShareDEB},
                {"DealNo", "7"},
                {"Account", "ACC1"},
                {"Name", name},
                {"StockCode", "A1"},
                {"LinkCode", "L1"},
                {"PriceExcl", price},
                {"FromDate", "2026/12/01"},
                {"DealRangeDays", "30"},
                {"DTOUser", "HQUSER"},
                {"CreatedUser", "HQ"}};
    }
    qint64 runDeal(const QString& code) {
        return run(code, {{"Account", "ACC1"}, {"StockCode", "A1"}, {"LinkCode", "L1"}});
    }
    // Account and stock code alone are named, so the answer is clear only while the branch holds
    // one such row.
    QString branchPrice() {
        return site.scalar(
            Role::Branch,
            "SELECT PriceExcl FROM DEBDeals WHERE Account = 'ACC1' AND StockCode = 'A1'");
    }
};

}  // namespace

TEST_F(DebDeals, ThreeHeadOfficeRowsOfOneKeyLeaveOneBranchRowWithTheLast) {
    row(Role::Branch, "DEBDeals", deal("1"));
    row(Role::HQ, "DEBDeals", deal("10.5", "First"));
    row(Role::HQ, "DEBDeals", deal("11.5", "Second"));
    row(Role::HQ, "DEBDeals", deal("12.75", "O'Third"));
    const qint64 id = runDeal("DEBDL");
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "DEBDeals"), 1);
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT PriceExcl || '|' || Name || '|' || DealRangeDays || '|' || "
                          "CreatedUser || '|' || FromDate FROM DEBDeals"),
              "12.75|O'Third|30|HQ|2026/12/01");
    // The stamps are this server's, not head office's.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT DTODate || ' ' || DTOUser || ' ' || DTOMacID FROM DEBDeals"),
              "2026/12/15 ZUZUZ BRANCHPC");
}

TEST_F(DebDeals, DeleteOnlyCodeRemovesTheDealWhateverHeadOfficeHolds) {
    row(Role::Branch, "DEBDeals", deal("1"));
    row(Role::Branch, "DEBDeals", with(deal("2"), "StockCode", "B2"));
    row(Role::HQ, "DEBDeals", deal("10"));
    const qint64 id = runDeal("DEBDLD");
    EXPECT_EQ(site.triggerStatus(id), "9");
    // A copy of head office's deal would make this 2.
    EXPECT_EQ(site.count(Role::Branch, "DEBDeals"), 1);
    EXPECT_EQ(site.count(Role::Branch, "DEBDeals", "StockCode = 'B2'"), 1);
    // "DEBDLD " with a trailing blank is a copy.
    EXPECT_EQ(site.triggerStatus(runDeal("DEBDLD ")), "9");
    // The delete above left no A1 row, so price 10 can only have come from head office.
    EXPECT_EQ(branchPrice(), "10");
}

TEST_F(DebDeals, DealGoneAtHeadOfficeGoesAtTheBranchAndFailsTheRow) {
    row(Role::Branch, "DEBDeals", deal("1"));
    const qint64 id = runDeal("DEBDLA");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "ERROR - Debtors : Debtors Deals NOT processed : ACC1 - A1");
    // The failed status does not bring the deleted deal back.
    EXPECT_EQ(site.count(Role::Branch, "DEBDeals"), 0);
    EXPECT_TRUE(
        SysVoz::logLines().join(u'\n').contains("[DEBDLA] - Source Data not Found: ACC1/A1"));
}

TEST_F(DebDeals, ReadOrWriteFailureKeepsTheBranchDeal) {
    row(Role::Branch, "DEBDeals", deal("1"));
    row(Role::HQ, "DEBDeals", deal("10"));
    // Comes after the branch row is seeded, as the refusal would hit that insert too.
    refuseInserts("DEBDeals");
    EXPECT_EQ(site.triggerStatus(runDeal("DEBDL")), "2");
    EXPECT_EQ(branchPrice(), "1");

    site.exec(Role::HQ, "DROP TABLE DEBDeals");
    EXPECT_EQ(site.triggerStatus(runDeal("DEBDL")), "2");
    EXPECT_EQ(branchPrice(), "1");
    // Inserts are still refused here, so this log line is what shows that the read failed.
    EXPECT_TRUE(SysVoz::logLines().join(u'\n').contains("SQL ERROR - Reading DEBDeals: "));
}
