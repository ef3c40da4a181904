/*
 * Checks how a combo queued by its number is copied from head office to the branch and costed with
 * the branch's own stock figures. The fixture's helpers seed both databases, run queues one row
 * and works it, and rows and lines read the branch back as strings joined by pipes. SetUp has
 * already stored the combo price code and a header selling at 20 / 23, so a test adds its lines,
 * items and prices first and calls run last. Removal, missing lines, failed reads and refused
 * inserts are covered as well.
 */
#include <gtest/gtest.h>

#include "platform/db/DbField.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using Values = QMap<QString, QString>;

namespace {

// A combo at head office; the branch's own items, average costs and prices of price code "R"
// (the combo price code, parameter "6") decide the lines' costs and shares.
class ComboPromos : public ::testing::Test {
  protected:
    void SetUp() override {
        param("6", "R");
        // The first header gets RecID 1; the rounding test deletes it by that number.
        header("20", "23");
    }
    void param(const QString& no, const QString& value) {
        site.insertRow(Role::Branch, "SYSParameter",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"ModCode", ""},
                        {"ParamNo", no},
                        {"ParamValue", value}});
    }
    // The cost of 99 must not survive the copy: the branch header is expected to carry the sum
    // worked out from its lines, 11 in the first test.
    void header(const QString& sellExcl, const QString& sellIncl) {
        site.insertRow(Role::HQ, "STKComboHdr",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"ComboNo", "7"},
                        {"Description", "Breakfast"},
                        {"SellExcl", sellExcl},
                        {"SellIncl", sellIncl},
                        {"CostExcl", "99"},
                        {"DTOUser", "HQUSER"}});
    }
    // Head office's share of 50 is likewise replaced; the first test expects 80 and 20.
    void line(const QString& code, const QString& qty, const QString& variant = "") {
        site.insertRow(Role::HQ, "STKComboDet",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"ComboNo", "7"},
                        {"StockCode", code},
                        {"VariantCode", variant},
                        {"Quantity", qty},
                        {"PercOfTotal", "50"},
                        {"DTOUser", "HQUSER"}});
    }
    void item(const QString& code, const QString& costExcl, const QString& costIncl,
              const QString& variant = "") {
        site.insertRow(Role::Branch, "STKMaster",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", code},
                        {"LinkCode", ""},
                        {"Variant", variant},
                        {"AvgCostExcl", costExcl},
                        {"AvgCostIncl", costIncl}});
    }
    // With the default dates, a start of 2026/12/01 and no end, a price counts as current in these
    // tests; a start of 2026/12/16 does not.
    void price(const QString& code, const QString& excl, const QString& incl,
               const QString& from = "2026/12/01", const QString& to = "") {
        site.insertRow(Role::Branch, "STKPrice",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", code},
                        {"LinkCode", ""},
                        {"PriceCode", "R"},
                        {"Excl", excl},
                        {"Incl", incl},
                        {"FromDate", from},
                        {"ToDate", to}});
    }
    QStringList rows(const QString& sql) { return site.rows(Role::Branch, sql); }
    // Sorted by stock code so that the order of insertion does not matter. In
    // A1|4|4.6|8|20|23|80|16|18.4 the 8 is 2 x 4, 20 and 23 are 2 x the normal prices, and 16 and
    // 18.4 are 80 % of 20 and 23.
    QStringList lines() {
        return rows(
            "SELECT StockCode, CostExcl, CostIncl, TotCostExcl, TotalExcl, TotalIncl, "
            "PercOfTotal, SellExcl, SellIncl FROM STKComboDet ORDER BY StockCode");
    }
    // Returns after the queue has been worked, so the row's status can be read at once. STKCXA
    // copies the combo, STKCXD removes it.
    qint64 run(const QString& code = "STKCXA", const QString& docNo = "7") {
        const qint64 id = site.addTrigger(code, {{"DocNo", docNo}});
        site.runQueue();
        return id;
    }
    TestSite site;
};

// Worked by hand: A1 2 x 10 = 20 of 25 (80 %), B2 1 x 5 = 5 (20 %) of a combo price of 20 / 23.
TEST_F(ComboPromos, WorksOutCostsSharesAndTotalsFromTheBranchsOwnFigures) {
    line("A1", "2");
    line("B2", "1");
    item("A1", "4", "4.6");
    item("B2", "3", "3.45");
    price("A1", "10", "11.5");
    price("B2", "5", "5.75");
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(lines(), (QStringList{"A1|4|4.6|8|20|23|80|16|18.4", "B2|3|3.45|3|5|5.75|20|4|4.6"}));
    // The header adds up its lines: cost 8 + 3 = 11 and 9.2 + 3.45 = 12.65, normal price 20 + 5 =
    // 25 and 23 + 5.75 = 28.75. The selling price stays at head office's 20 / 23.
    EXPECT_EQ(rows("SELECT SellExcl, SellIncl, CostExcl, CostIncl, DefSellExcl, DefSellIncl, "
                   "Description FROM STKComboHdr"),
              QStringList{"20|23|11|12.65|25|28.75|Breakfast"});
}

// Each line is 4 of 12, so its share is 33.33 and its price 33.33 % of 10, or 3.33. The shares sum
// to 99.99 and the prices to 9.99; no line takes up the remainder.
TEST_F(ComboPromos, SharesAreRoundedHalfToEvenAndNotMadeToAddUp) {
    header("10", "11.5");
    // Leaves the 10 / 11.5 header as the single one for combo 7.
    site.exec(Role::HQ, "DELETE FROM STKComboHdr WHERE RecID = 1");
    for (const char* code : {"A", "B", "C"}) {
        line(code, "1");
        item(code, "1", "1.15");
        price(code, "4", "4.6");
    }
    run();
    EXPECT_EQ(rows("SELECT PercOfTotal, SellExcl FROM STKComboDet"),
              (QStringList{"33.33|3.33", "33.33|3.33", "33.33|3.33"}));
}

// A price starting tomorrow is not current: no line has a normal price, so no share can be
// formed; every share is 0 and the row still succeeds.
TEST_F(ComboPromos, LinesTotallingZeroGetNoShare) {
    line("A1", "2");
    item("A1", "4", "4.6");
    price("A1", "10", "11.5", "2026/12/16");
    const qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // Costs do not depend on a price, so 2 x 4 = 8 still stands; the total of 0, which would be
    // the divisor of the share, gives 0 instead of an error.
    EXPECT_EQ(lines(), QStringList{"A1|4|4.6|8|0|0|0|0|0"});
}

TEST_F(ComboPromos, AVariantLineTakesItsDearestItemThatHasAPrice) {
    line("", "1", "SHIRT");
    item("S-XL", "9", "10.35", "SHIRT");  // dearest, but no price row
    item("S-M", "6", "6.9", "SHIRT");
    item("S-S", "5", "5.75", "SHIRT");
    price("S-M", "12", "13.8");
    price("S-S", "11", "12.65");
    run();
    // S-M supplies both cost and price, being dearer than S-S on either. The line keeps its empty
    // stock code, hence the leading pipe, and as the sole line it takes 100 % of 20 / 23.
    EXPECT_EQ(lines(), QStringList{"|6|6.9|6|12|13.8|100|20|23"});
}

TEST_F(ComboPromos, TellsTheOfflineTillsOfTheServicesOwnBranch) {
    param("134", "Y");
    site.exec(Role::Branch,
              "INSERT INTO POSTillMaster (CO, Branch, TillNo, OfflineTill) VALUES ('01', '002', "
              "'T1', 'Y')");
    line("A1", "1");
    item("A1", "4", "4.6");
    price("A1", "10", "11.5");
    run();
    EXPECT_EQ(rows("SELECT CO, Branch, SubAccount, DocNo, Description1 FROM SvrTrig"),
              QStringList{"01|002|STKCXA|7|Range Combo Promotion"});
    run("STKCXD");
    // The one row left is the copy's own, written by the run before.
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig"), 1);  // a removal tells no till
    EXPECT_EQ(site.count(Role::Branch, "STKComboHdr"), 0);
    EXPECT_EQ(site.count(Role::Branch, "STKComboDet"), 0);
}

TEST_F(ComboPromos, AComboGoneAtHeadOfficeIsRemovedAndTheRowFails) {
    // Without a branch copy to begin with, the count of 0 below would prove nothing.
    site.exec(Role::Branch,
              "INSERT INTO STKComboHdr (CO, Branch, ComboNo) VALUES ('01', '002', 7)");
    const qint64 id = run();  // head office has the header but no lines
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "Source Combo Details NOT Found : 7");
    EXPECT_EQ(site.count(Role::Branch, "STKComboHdr"), 0);
}

// Two failures follow each other on one site. The first comes while the branch is being written,
// so the old header must outlast a copy already under way; the second comes while head office is
// read. The refusing trigger is still in place then, but the message shows that the read stopped
// the run.
TEST_F(ComboPromos, ARefusedCopyOrAnUnreadableHeadOfficeKeepsTheBranchCopy) {
    site.exec(Role::Branch,
              "INSERT INTO STKComboHdr (CO, Branch, ComboNo, Description) VALUES ('01', '002', "
              "7, 'Old')");
    line("A1", "1");
    site.exec(Role::Branch,
              "CREATE TRIGGER refuse BEFORE INSERT ON STKComboDet BEGIN SELECT RAISE(ABORT, "
              "'refused'); END");
    qint64 id = run();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(rows("SELECT Description FROM STKComboHdr"), QStringList{"Old"});
    site.exec(Role::HQ, "DROP TABLE STKComboDet");
    id = run();
    EXPECT_EQ(site.triggerMessage(id), "SQL Error Reading Remote : STKComboDet");
    EXPECT_EQ(rows("SELECT Description FROM STKComboHdr"), QStringList{"Old"});
}

// A conversion that stopped at the first non-digit would read 7A as 7 and delete the combo stored
// here, so the whole text has to be a number before anything is removed.
TEST_F(ComboPromos, AComboNumberThatIsNotWholeChangesNothing) {
    site.exec(Role::Branch,
              "INSERT INTO STKComboHdr (CO, Branch, ComboNo) VALUES ('01', '002', 7)");
    const qint64 id = run("STKCXD", "7A");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "Combo Number is not a whole number : 7A");
    EXPECT_EQ(site.count(Role::Branch, "STKComboHdr"), 1);
}

}  // namespace
