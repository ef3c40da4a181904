/*
 * Seeds a head office and a branch database, queues an item trigger, runs the queue and then reads
 * what reached the branch. Covered are the rows that travel with a stock item (kit components,
 * sizes, warehouse balance, pictures) and the figures worked out from them, such as kit costs, VAT
 * class and selling margins. Rows must be in place before the queue runs, because adding a trigger
 * by itself moves nothing. Fixture helpers supply ordinary default columns, so a test spells out
 * just what matters to it. Expected figures are worked by hand in the comments above the tests.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "data/SysVoz.h"
#include "platform/db/DbField.h"
#include "support/BesideKey.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"

using testsupport::loggedFrom;
using testsupport::Role;
using testsupport::TestSite;
using testsupport::with;
using Values = QMap<QString, QString>;

namespace {

// A site with stock items, kit rows, prices and parameters on either side.
class Companions : public ::testing::Test {
  protected:
    // Values given by the caller win over the defaults. A column passed as an empty string counts
    // as given, so a test can blank a default, as the one with {"Units", ""} does.
    void insert(Role r, const QString& table, Values v, const Values& defaults = {}) {
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (!v.contains(it.key())) v.insert(it.key(), it.value());
        site.insertRow(r, table, v);
    }
    void item(Role r, const QString& code, const Values& v) {
        insert(r, "STKMaster", v,
               {{"CO", "01"},
                {"Branch", "002"},
                {"StockCode", code},
                {"LinkCode", ""},
                {"Description1", code},
                {"Units", "1"},
                {"Status", "A"},
                {"StockType", "S"},
                {"VATCode", "S"}});
    }
    // Component rows go to head office, so the branch gets them through the queue. The
    // KitFixedCost of 1.5 stays out of the expected totals: 2x10 + 5 + 3.3 extras is 28.3 with
    // nothing added for it.
    void component(const QString& kit, const QString& code, const QString& qty,
                   const QString& prod = "N") {
        insert(Role::HQ, "STKKitMaster",
               {{"CO", "01"},
                {"Branch", "002"},
                {"StockCode", kit},
                {"KitStockCode", code},
                {"KitLinkCode", ""},
                {"KitQty", qty},
                {"KitProdItem", prod},
                {"KitFixedCost", "1.5"}});
    }
    // The branch argument changes what a number stands for: parameter 1 with a blank branch holds
    // the standard VAT rate in these tests, while with branch "002" it names the default
    // warehouse.
    void param(const QString& no, const QString& value, const QString& branch = "") {
        insert(Role::Branch, "SYSParameter",
               {{"CO", "01"},
                {"Branch", branch},
                {"ModCode", ""},
                {"ParamNo", no},
                {"ParamValue", value}});
    }
    // Excl, MUP and GP start at 1, a figure none of the expected calculations gives, so a row
    // still reading 1|1|1 was not repriced.
    void price(const QString& code, const QString& priceCode, const QString& incl,
               const QString& rounding = "") {
        insert(Role::Branch, "STKPrice",
               {{"CO", "01"},
                {"Branch", "002"},
                {"StockCode", code},
                {"LinkCode", ""},
                {"PriceCode", priceCode},
                {"Incl", incl},
                {"Excl", "1"},
                {"MUP", "1"},
                {"GP", "1"},
                {"Rounding", rounding}});
    }
    // Queues the item and returns the id by which its status and message are read later. Nothing
    // is processed until site.runQueue().
    qint64 trigger(const QString& code) {
        return site.addTrigger("STKMS", {{"StockCode", code}, {"LinkCode", ""}});
    }
    QStringList rows(Role r, const QString& sql) { return site.rows(r, sql); }
    // The branch's STKMaster becomes a view over its rows in which reading the units of one item
    // fails (an integer overflow); every other read and every write goes through as before.
    void failUnitsReadOf(const QString& code) {
        // The rename frees the name STKMaster, so SQL that names the table reaches the view
        // instead.
        site.exec(Role::Branch, "ALTER TABLE STKMaster RENAME TO STKMasterRows");
        QStringList cols, view, sets;
        // Columns are taken from the live table, so the view keeps the same names in the same
        // order. In table_info, field 1 is the column name.
        for (const auto& row : site.query(Role::Branch, "PRAGMA table_info(STKMasterRows)").rows) {
            const QString c = db::DbField({}, row[1], false).asString();
            cols << c;
            // The inner sum is the lowest 64-bit integer, which has no positive counterpart, so
            // SQLite's abs() raises an error. RecID * 0 adds nothing but ties the expression to a
            // row, and the CASE confines it to the chosen item.
            view << (c == "Units" ? "CASE WHEN StockCode = '" + code +
                                        "' THEN abs(RecID * 0 - 9223372036854775807 - 1) ELSE "
                                        "Units END AS Units"
                                  : c);
            // RecID is left out of the SET list because the update finds its row by it.
            if (c != "RecID") sets << c + " = NEW." + c;
        }
        site.exec(Role::Branch,
                  "CREATE VIEW STKMaster AS SELECT " + view.join(',') + " FROM STKMasterRows");
        // SQLite refuses writes to a view unless an INSTEAD OF trigger takes them, and this one
        // takes updates. Items a test needs must therefore be inserted before the view is made.
        site.exec(Role::Branch,
                  "CREATE TRIGGER STKMasterEdit INSTEAD OF UPDATE ON STKMaster BEGIN UPDATE "
                  "STKMasterRows SET " +
                      sets.join(',') + " WHERE RecID = OLD.RecID; END");
    }
    // Two components at the branch: C1 at the standard rate, C2 zero-rated. The kit is costed
    // where the item's copy wrote it: the stock area is the branch's own.
    void components() {
        site.shareAreasOf(QString::fromLatin1(TestSite::kBranch));
        // Each inclusive cost is 1.15 times its exclusive one, as 8 x 1.15 = 9.2. Last, average
        // and buying costs all differ, so a calculation that took the wrong column would give
        // another total.
        item(Role::Branch, "C1",
             {{"LastCostExcl", "10"},
              {"LastCostIncl", "11.5"},
              {"AvgCostExcl", "8"},
              {"AvgCostIncl", "9.2"},
              {"BuyCostExcl", "9"},
              {"BuyCostIncl", "10.35"}});
        // Inclusive equals exclusive here, so C2 adds cost but no VAT. Mixed with C1 it pulls the
        // kit's rate below 15%.
        item(Role::Branch, "C2",
             {{"VATCode", "Z"},
              {"LastCostExcl", "5"},
              {"LastCostIncl", "5"},
              {"AvgCostExcl", "4"},
              {"AvgCostIncl", "4"},
              {"BuyCostExcl", "6"},
              {"BuyCostIncl", "6"}});
        param("1", "15");
    }

    TestSite site;
};

// Extras 2 + 1 + 10% waste = 3.3. Last 2x10 + 5 + 3.3 = 28.3 (incl 2x11.5 + 5 + 3.3 = 31.3),
// average 23.3 / 25.7, buying 27.3 / 30. Rate (25.7 - 23.3) / 23.3 = 10.3004%. Price 110.33 incl:
// excl 110.33 / 1.103004 = 100.03, markup 76.73 / 23.3 = 329.31%, gross profit 76.73 / 100.03
// = 76.71%.
TEST_F(Companions, KitOfMixedVATComponentsGetsItsOwnRateAndRepricedSellingPrices) {
    components();
    // The extras enter the exclusive and inclusive sums alike, so the gap between the two comes
    // from C1 alone: 2 x (9.2 - 8) = 2.4, which is 25.7 - 23.3. That is why the rate ends near
    // 10.3% instead of 15%.
    item(Role::HQ, "K1",
         {{"StockType", "K"},
          {"LastCostExcl", "20"},
          {"KitCost1", "2"},
          {"KitCost2", "1"},
          {"KitWastePerc", "10"}});
    component("K1", "C1", "2");
    component("K1", "C2", "1");
    // This component is not in head office's list, so it has to be gone afterwards. It is inserted
    // directly because component() writes to head office.
    insert(Role::Branch, "STKKitMaster",
           {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "K1"}, {"KitStockCode", "OLD"}});
    price("K1", "P1", "110.33");
    const qint64 id = trigger("K1");
    site.runQueue();

    // A processed trigger ends with status 9, a refused item with 2. The assertion stops the test
    // here, since the figures below mean nothing if the item did not arrive.
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // A kit calculation that fails still leaves the trigger at 9 and shows up just in the log, so
    // the status alone does not prove that the kit was costed.
    EXPECT_EQ(loggedFrom("[kitc_CalcKitCost]"), QStringList{});
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT StockCode, KitStockCode, KitQty, KitFixedCost FROM STKKitMaster ORDER "
                   "BY RecID"),
              (QStringList{"K1|C1|2|1.5", "K1|C2|1|1.5"}));
    EXPECT_EQ(
        rows(Role::Branch,
             "SELECT VATCode, CustomVATRate, LastCostExcl, LastCostIncl, AvgCostExcl, AvgCostIncl, "
             "BuyCostExcl, BuyCostIncl, RebateLastExcl FROM STKMaster WHERE StockCode = 'K1'"),
        QStringList{"C|10.3004|28.3|31.3|23.3|25.7|27.3|30|0"});
    // The inclusive price is the fixed point: 110.33 stays and the exclusive price, markup and
    // gross profit are worked back from it.
    EXPECT_EQ(rows(Role::Branch, "SELECT Excl, Incl, MUP, GP FROM STKPrice"),
              QStringList{"100.03|110.33|329.31|76.71"});
    // Both values are last costs: 20 is what head office sent with the item and 28.3 is what the
    // calculation put in its place.
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT FieldName, FieldDesc, OldValue, NewValue FROM SYSAUDIT WHERE FormCode = "
                   "'STKMST' "
                   "AND FieldName = 'AvgCostExcl'"),
              QStringList{"AvgCostExcl|Costs Update from KITS Revaluation (K1)|20|28.3"});
}

// The kit's costing reads the kit, its component list, each component and the kit's prices by
// their keys: before each of them stands a row of another stock code (for the components also
// another link code) with other figures, which neither counts nor changes. The figures are
// those of the kit above.
TEST_F(Companions, AKitIsCostedFromItsOwnRowsAlone) {
    site.shareAreasOf(QString::fromLatin1(TestSite::kBranch));
    param("1", "15");
    // The kit keeps this blank link code while its components use EA, so a component is found just
    // when the list's KitLinkCode is used, not the kit's own link code.
    const Values item{{"CO", "01"},    {"Branch", "002"},  {"LinkCode", ""}, {"Units", "1"},
                      {"Status", "A"}, {"StockType", "S"}, {"VATCode", "S"}};
    // A component of link code EA: its VAT code and last, average and buying costs.
    auto component = [&item](const char* code, const char* vat, QStringList costs) {
        Values v = with(
            item,
            {{"StockCode", code}, {"LinkCode", "EA"}, {"Description1", code}, {"VATCode", vat}});
        // The costs are handed out in the order of these names, so every caller must pass six in
        // that order. The list is a by-value copy, which makes it fine to empty it.
        for (const char* c : {"LastCostExcl", "LastCostIncl", "AvgCostExcl", "AvgCostIncl",
                              "BuyCostExcl", "BuyCostIncl"})
            v.insert(c, costs.takeFirst());
        return v;
    };
    const Values c1 = component("C1", "S", {"10", "11.5", "8", "9.2", "9", "10.35"});
    const Values c2 = component("C2", "Z", {"5", "5", "4", "4", "6", "6"});
    const Values kit = with(item, {{"StockCode", "K1"},
                                   {"Description1", "K1"},
                                   {"StockType", "K"},
                                   {"LastCostExcl", "20"},
                                   {"KitCost1", "2"},
                                   {"KitCost2", "1"},
                                   {"KitWastePerc", "10"}});
    const Values listed{{"CO", "01"},          {"Branch", "002"},       {"StockCode", "K1"},
                        {"KitLinkCode", "EA"}, {"KitFixedCost", "1.5"}, {"KitProdItem", "N"}};
    const QVector<Values> components = {with(listed, {{"KitStockCode", "C1"}, {"KitQty", "2"}}),
                                        with(listed, {{"KitStockCode", "C2"}, {"KitQty", "1"}})};
    const Values price{{"CO", "01"},     {"Branch", "002"},   {"StockCode", "K1"},
                       {"LinkCode", ""}, {"PriceCode", "P1"}, {"Incl", "110.33"},
                       {"Excl", "1"},    {"MUP", "1"},        {"GP", "1"}};
    // If C1's twin were read, the last cost would come to 2x99 + 5 + 3.3 = 206.3 instead of 28.3.
    const Values costs{{"LastCostExcl", "99"}, {"LastCostIncl", "99"}, {"AvgCostExcl", "99"},
                       {"AvgCostIncl", "99"},  {"BuyCostExcl", "99"},  {"BuyCostIncl", "99"}};
    testsupport::Twins twins;
    // The twins go in ahead of the real rows. A lookup that left out part of the key would then
    // tend to meet the twin first and give a visibly different figure.
    twins.add(site, Role::Branch, "STKMaster", {c1, c2}, {{"StockCode", ""}, {"LinkCode", ""}},
              costs);
    // A KitCost1 of 50 would make the extras (50 + 1) x 1.1 = 56.1 instead of 3.3.
    twins.add(site, Role::Branch, "STKMaster", {kit}, {{"StockCode", ""}}, {{"KitCost1", "50"}});
    // The component list has twins on both sides because it is read at head office for the copy
    // and replaced at the branch. The branch twins must also outlast that replacement.
    for (Role r : {Role::HQ, Role::Branch})
        twins.add(site, r, "STKKitMaster", components, {{"StockCode", ""}}, {{"KitQty", "9"}});
    twins.add(site, Role::Branch, "STKPrice", {price}, {{"StockCode", ""}}, {{"Incl", "77"}});
    site.insertRow(Role::Branch, "STKMaster", c1);
    site.insertRow(Role::Branch, "STKMaster", c2);
    // The kit and its list are placed at head office alone and reach the branch by the queue,
    // while the components and the price are already there.
    site.insertRow(Role::HQ, "STKMaster", kit);
    for (const Values& c : components) site.insertRow(Role::HQ, "STKKitMaster", c);
    site.insertRow(Role::Branch, "STKPrice", price);
    const qint64 id = trigger("K1");
    site.runQueue();

    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT KitStockCode, KitQty FROM STKKitMaster WHERE StockCode = 'K1' ORDER BY "
                   "RecID"),
              (QStringList{"C1|2", "C2|1"}));
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT CustomVATRate, LastCostExcl, AvgCostExcl, BuyCostExcl FROM STKMaster "
                   "WHERE StockCode = 'K1'"),
              QStringList{"10.3004|28.3|23.3|27.3"});
    EXPECT_EQ(rows(Role::Branch, "SELECT Excl, Incl FROM STKPrice WHERE StockCode = 'K1'"),
              QStringList{"100.03|110.33"});
    // Right figures for K1 are not enough: the neighbouring rows must also have come through the
    // copy, the costing and the repricing unchanged.
    twins.expectKept(site);
}

// A kit whose calculation cannot finish keeps the class, costs and prices it had, and the reason
// is logged; the item's own copy stands.
enum class KitBreak { ComponentUnreadable, PriceRowsUnreadable, StandardRateNotANumber };
struct KitCostBreak {
    const char* name;
    KitBreak what;
    // Compared as the beginning of the logged text, so whatever the database adds after it does
    // not matter.
    const char* reason;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const KitCostBreak& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter without a second ::testing::Test base, which lets the
// tests share the helpers of Companions.
class KitCostFailure : public Companions, public ::testing::WithParamInterface<KitCostBreak> {};

TEST_P(KitCostFailure, WritesNothingAndIsLogged) {
    components();
    const Values kit{{"StockType", "K"},
                     {"LastCostExcl", "20"},
                     {"KitCost1", "2"},
                     {"KitCost2", "1"},
                     {"KitWastePerc", "10"}};
    // The kit is already at the branch so that the queue updates it. In the unreadable component
    // case STKMaster is a view that accepts updates but no inserts.
    item(Role::Branch, "K1", kit);
    item(Role::HQ, "K1", kit);
    component("K1", "C1", "2");
    component("K1", "C2", "1");
    price("K1", "P1", "110.33");
    // The damage is done after seeding, because item() and price() could not write to the view or
    // to a dropped table.
    switch (GetParam().what) {
        case KitBreak::ComponentUnreadable:
            failUnitsReadOf("C1");
            break;
        case KitBreak::PriceRowsUnreadable:
            site.exec(Role::Branch, "DROP TABLE STKPrice");
            break;
        case KitBreak::StandardRateNotANumber:
            site.exec(Role::Branch,
                      "UPDATE SYSParameter SET ParamValue = '15%' WHERE ParamNo = '1'");
            break;
    }
    const qint64 id = trigger("K1");
    site.runQueue();

    // The costing is separate from the item's copy: when it fails, the trigger still ends as
    // processed and both component rows still arrive.
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "STKKitMaster"), 2);
    // The class and the last cost of 20 are as the item carried them. A half-finished calculation
    // would show as C, 10.3004 or 28.3.
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT VATCode, CustomVATRate, LastCostExcl, AvgCostExcl FROM STKMaster WHERE "
                   "StockCode = 'K1'"),
              QStringList{"S|0|20|0"});
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT", "FieldName = 'AvgCostExcl'"), 0);
    // In the remaining case the table has been dropped, so there is nothing to read.
    if (GetParam().what != KitBreak::PriceRowsUnreadable) {
        EXPECT_EQ(rows(Role::Branch, "SELECT Excl, MUP, GP FROM STKPrice"), QStringList{"1|1|1"});
    }
    const QStringList lines = loggedFrom("[kitc_CalcKitCost] K1 - ");
    // An assertion, because the next check reads lines[0].
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QString("[kitc_CalcKitCost] K1 - ") + GetParam().reason))
        << lines[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Companions, KitCostFailure,
    ::testing::Values(KitCostBreak{"ComponentUnreadable", KitBreak::ComponentUnreadable,
                                   "SQL Error on Table: STKMaster :-\r"},
                      KitCostBreak{"PriceRowsUnreadable", KitBreak::PriceRowsUnreadable,
                                   "SQL Error on Table: STKPrice :-\r"},
                      KitCostBreak{"StandardRateNotANumber", KitBreak::StandardRateNotANumber,
                                   "Standard VAT rate (parameter 1) is not a number"}),
    [](const ::testing::TestParamInfo<KitCostBreak>& info) {
        // Becomes part of the test's name, so each name must be unique and made of letters, digits
        // or underscores.
        return std::string(info.param.name);
    });

// The same kit at the branch already, its average cost changed at head office: the margins that
// follow the new cost use the kit's own rate too (head office has no tax code "C").
TEST_F(Companions, MarginsOfAKitWithItsOwnRateUseThatRate) {
    components();
    // Parameter 27 is at Y in the tests where margins follow a changed item cost. The kit's own
    // repricing does without it, as the first kit test shows.
    param("27", "Y");
    const Values kit{{"StockType", "K"}, {"LastCostExcl", "28.3"}, {"KitCost1", "2"},
                     {"KitCost2", "1"},  {"KitWastePerc", "10"},   {"SellDecimal", "2"}};
    Values branchKit = kit, hqKit = kit;
    // Just the average differs between the two sides, so that is the change the margins react to.
    // The new 23.3 is also what the costing arrives at, so the price row ends with the figures of
    // the first kit test.
    branchKit.insert("AvgCostExcl", "20");
    hqKit.insert("AvgCostExcl", "23.3");
    item(Role::Branch, "K1", branchKit);
    item(Role::HQ, "K1", hqKit);
    component("K1", "C1", "2");
    component("K1", "C2", "1");
    price("K1", "P1", "110.33");
    const qint64 id = trigger("K1");
    site.runQueue();

    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(
        rows(Role::Branch, "SELECT VATCode, CustomVATRate FROM STKMaster WHERE StockCode = 'K1'"),
        QStringList{"C|10.3004"});
    EXPECT_EQ(rows(Role::Branch, "SELECT Excl, Incl, MUP, GP FROM STKPrice"),
              QStringList{"100.03|110.33|329.31|76.71"});
}

// Production kit, factor 110%: after C2 (the production row) last 20 + 4x5 = 40 x 1.1 = 44, per
// produced unit / 4 = 11; average (16 + 16) x 1.1 / 4 = 8.8, incl (18.4 + 16) x 1.1 / 4 = 9.46,
// so the rate is 0.66 / 8.8 = 7.5%. Without KitFunction "3" the costs stay whole-kit totals.
TEST_F(Companions, ProductionKitCostsPerProducedUnit) {
    components();
    struct Case {
        const char* function;
        // Class, rate, then last, average and buying cost, each exclusive before inclusive.
        // Buying, for example, is (2x9 + 4x6) x 1.1 = 46.2 for the whole kit, and 46.2 / 4 = 11.55
        // per unit with function 3.
        const char* costs;
    } cases[] = {
        {"3", "C|7.5|11|11.825|8.8|9.46|11.55|12.2925"},
        {"1", "C|7.5|44|47.3|35.2|37.84|46.2|49.17"},
    };
    for (const auto& c : cases) {
        // Each pass brings the kit in as new, so no cost can be left over from the pass before.
        // The branch delete names K2 to spare the components.
        site.exec(Role::HQ, "DELETE FROM STKMaster");
        site.exec(Role::HQ, "DELETE FROM STKKitMaster");
        site.exec(Role::Branch, "DELETE FROM STKMaster WHERE StockCode = 'K2'");
        item(Role::HQ, "K2",
             {{"StockType", "K"}, {"KitFunction", c.function}, {"KitCostFactor", "110"}});
        component("K2", "C1", "2");
        // The quantity 4 works twice: it multiplies C2's cost, and as the production row it is the
        // number of units the total is divided by.
        component("K2", "C2", "4", "Y");
        const qint64 id = trigger("K2");
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(rows(Role::Branch,
                       "SELECT VATCode, CustomVATRate, LastCostExcl, LastCostIncl, AvgCostExcl, "
                       "AvgCostIncl, "
                       "BuyCostExcl, BuyCostIncl FROM STKMaster WHERE StockCode = 'K2'"),
                  QStringList{c.costs})
            << c.function;
    }
}

// A kit's costs keep five decimals: a component cost that differs from the next at the 3rd,
// 4th or 5th decimal shows in the kit's, a 6th rounds away.
TEST_F(Companions, KitCostsKeepFiveDecimals) {
    components();
    struct Case {
        // The last two cases lie on either side of the rounding point: 10.123456 goes up to
        // 10.12346 and 10.123454 down to 10.12345, so cutting off the digits would fail the first.
        const char* component;
        const char* kit;
    } cases[] = {
        {"10.123", "10.123"},      {"10.1234", "10.1234"},    {"10.12345", "10.12345"},
        {"10.123456", "10.12346"}, {"10.123454", "10.12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        site.exec(Role::HQ, "DELETE FROM STKMaster");
        site.exec(Role::HQ, "DELETE FROM STKKitMaster");
        site.exec(Role::Branch, "DELETE FROM STKMaster WHERE StockCode = 'K3'");
        // One arg() call fills every %1. With exclusive and inclusive equal there is no VAT share,
        // and with quantity 1 and no extras each of the kit's six costs must equal the
        // component's.
        site.exec(Role::Branch, QString("UPDATE STKMaster SET LastCostExcl = %1, LastCostIncl = "
                                        "%1, AvgCostExcl = %1, AvgCostIncl = %1, BuyCostExcl = "
                                        "%1, BuyCostIncl = %1 WHERE StockCode = 'C1'")
                                    .arg(c.component));
        item(Role::HQ, "K3", {{"StockType", "K"}});
        component("K3", "C1", "1");
        const qint64 id = trigger("K3");
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(rows(Role::Branch,
                       "SELECT LastCostExcl, LastCostIncl, AvgCostExcl, AvgCostIncl, BuyCostExcl, "
                       "BuyCostIncl FROM STKMaster WHERE StockCode = 'K3'"),
                  QStringList{QStringList(6, c.kit).join(u'|')});
    }
}

TEST_F(Companions, KitMissingFromTheShareBranchIsNotCosted) {
    components();
    // Replaces the area that components() set. The copy still writes the kit under branch 002, so
    // a costing that looks under 003 finds no such kit.
    site.shareAreasOf("003");
    item(Role::HQ, "K1", {{"StockType", "K"}, {"LastCostExcl", "20"}, {"AvgCostExcl", "7"}});
    component("K1", "C1", "2");
    const qint64 id = trigger("K1");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(loggedFrom("[kitc_CalcKitCost]"),
              QStringList{"[kitc_CalcKitCost] K1 - Stock Code is NOT A Kit Item"});
    // The costs sent by head office stand. A costing from C1 would have given a last cost of 2x10
    // = 20 as well, so it is the average of 7, not 2x8 = 16, that tells the two apart.
    EXPECT_EQ(
        rows(Role::Branch,
             "SELECT VATCode, LastCostExcl, AvgCostExcl FROM STKMaster WHERE StockCode = 'K1'"),
        QStringList{"S|20|7"});
    EXPECT_EQ(site.count(Role::Branch, "STKKitMaster"), 1);
}

// Only a capital K makes a kit and a capital Y a sized item: their rows come with the item.
TEST(CompanionKinds, KitAndSizeRowsComeOnlyForCapitalKAndY) {
    struct Case {
        const char* name;
        const char* stockType;
        const char* sizeItem;
        int kitRows;
        int sizeRows;
    } cases[] = {
        {"kit", "K", "N", 1, 0},
        {"lower-case k", "k", "N", 0, 0},
        {"sized item", "S", "Y", 0, 1},
        {"lower-case y", "S", "y", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new site for every case, so the counts below start from nothing.
        TestSite site;
        const Values key{{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}};
        Values item = key;
        item.insert({{"LinkCode", ""},
                     {"Description1", "Tea"},
                     {"Units", "1"},
                     {"Status", "A"},
                     {"StockType", c.stockType},
                     {"SizeItem", c.sizeItem}});
        // Head office holds a kit row and a size row in every case, so the item's own type and
        // size flag decide what comes along.
        site.insertRow(Role::HQ, "STKMaster", item);
        Values kit = key;
        kit.insert({{"KitStockCode", "C1"}, {"KitLinkCode", ""}, {"KitQty", "2"}});
        site.insertRow(Role::HQ, "STKKitMaster", kit);
        Values size = key;
        size.insert({{"LinkCode", ""}, {"SizeCode", "M"}, {"Quantity", "1"}});
        site.insertRow(Role::HQ, "STKMstSizes", size);
        const qint64 id = site.addTrigger("STKMS", {{"StockCode", "A1"}, {"LinkCode", ""}});
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
        // The item arrives whatever the letter case; just its companion rows depend on it.
        EXPECT_EQ(site.count(Role::Branch, "STKMaster"), 1);
        EXPECT_EQ(site.count(Role::Branch, "STKKitMaster"), c.kitRows);
        EXPECT_EQ(site.count(Role::Branch, "STKMstSizes"), c.sizeRows);
    }
}

TEST_F(Companions, SizesReplaceRowsWithQuantityAndKeepEmptyOnesHeadOfficeDropped) {
    const Values key{{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"LinkCode", ""}};
    // S is empty at the branch but listed at head office, so it takes head office's quantity and
    // price without becoming a second row.
    insert(Role::Branch, "STKMstSizes", {{"SizeCode", "S"}, {"Quantity", "0"}, {"SellIncl", "1"}},
           key);
    insert(Role::Branch, "STKMstSizes", {{"SizeCode", "M"}, {"Quantity", "3"}, {"SellIncl", "2"}},
           key);
    // XL is empty and not listed at head office, so it stays as it is.
    insert(Role::Branch, "STKMstSizes", {{"SizeCode", "XL"}, {"Quantity", "0"}, {"SellIncl", "3"}},
           key);
    // XXL has a quantity but is not listed at head office, so it goes.
    insert(Role::Branch, "STKMstSizes", {{"SizeCode", "XXL"}, {"Quantity", "5"}, {"SellIncl", "4"}},
           key);
    insert(Role::HQ, "STKMstSizes",
           {{"Seq", "1"}, {"SizeCode", "S"}, {"Quantity", "2"}, {"SellIncl", "10.5"}}, key);
    // A quantity of 0 at head office is sent like any other: M drops from 3 to 0 instead of being
    // skipped.
    insert(Role::HQ, "STKMstSizes",
           {{"Seq", "2"}, {"SizeCode", "M"}, {"Quantity", "0"}, {"SellIncl", "11"}}, key);
    insert(Role::HQ, "STKMstSizes",
           {{"Seq", "3"}, {"SizeCode", "L"}, {"Quantity", "1"}, {"SellIncl", "12"}}, key);
    item(Role::HQ, "A1", {{"SizeItem", "Y"}});
    const qint64 id = trigger("A1");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT SizeCode, Seq, Quantity, SellIncl FROM STKMstSizes ORDER BY SizeCode"),
              (QStringList{"L|3|1|12", "M|2|0|11", "S|1|2|10.5", "XL|0|0|3"}));
}

TEST_F(Companions, FailedItemBatchKeepsTheBranchSizes) {
    const Values key{{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"LinkCode", ""}};
    // Handled on its own, this row would be replaced by head office's L. Finding M and no L
    // afterwards shows that neither the delete nor the insert took effect.
    insert(Role::Branch, "STKMstSizes", {{"SizeCode", "M"}, {"Quantity", "3"}}, key);
    insert(Role::HQ, "STKMstSizes", {{"SizeCode", "L"}, {"Quantity", "1"}}, key);
    // The item's own insert is refused (units blank), so nothing of its batch may land.
    item(Role::HQ, "A1", {{"SizeItem", "Y"}, {"Units", ""}});
    const qint64 id = trigger("A1");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(rows(Role::Branch, "SELECT SizeCode FROM STKMstSizes"), QStringList{"M"});
}

TEST_F(Companions, RefusedItemBatchKeepsTheBranchKitAndSizeRows) {
    const Values key{{"CO", "01"}, {"Branch", "002"}, {"StockCode", "K1"}, {"LinkCode", ""}};
    site.insertRow(Role::Branch, "STKKitMaster",
                   {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "K1"}, {"KitStockCode", "OLD"}});
    insert(Role::Branch, "STKMstSizes", {{"SizeCode", "M"}, {"Quantity", "3"}}, key);
    insert(Role::HQ, "STKMstSizes", {{"SizeCode", "L"}, {"Quantity", "1"}}, key);
    component("K1", "C1", "2");
    item(Role::HQ, "K1", {{"StockType", "K"}, {"SizeItem", "Y"}});
    // The item's own statement is refused by the branch, after its companions were queued.
    site.exec(Role::Branch,
              "CREATE TRIGGER RefuseItem BEFORE INSERT ON STKMaster WHEN NEW.StockCode = 'K1' "
              "BEGIN SELECT RAISE(ABORT, 'item refused'); END");
    const qint64 id = trigger("K1");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).contains("item refused"))
        << site.triggerMessage(id).toStdString();
    // RAISE(ABORT) in SQLite undoes the refused statement but not earlier ones in the same
    // transaction. The old rows are therefore back just if the whole batch was rolled back.
    EXPECT_EQ(rows(Role::Branch, "SELECT KitStockCode FROM STKKitMaster"), QStringList{"OLD"});
    EXPECT_EQ(rows(Role::Branch, "SELECT SizeCode FROM STKMstSizes"), QStringList{"M"});
}

// A kit of standard-rated components keeps the standard rate and class "S"; one whose
// components carry no VAT gets rate 0 and class "Z". Neither touches the selling prices.
TEST_F(Companions, KitVATClassesStandardAndZero) {
    site.shareAreasOf(QString::fromLatin1(TestSite::kBranch));  // costed where the copy wrote it
    param("1", "15");
    struct Case {
        const char* label;
        const char* vat;
        const char* incl;
        // Class, rate, last cost exclusive and inclusive. For the standard case 2x10 = 20 and
        // 2x11.5 = 23, and 3 / 20 is the standard 15%, so no rate of its own is needed.
        const char* kit;
    } cases[] = {
        {"standard", "S", "11.5", "S|15|20|23"},
        {"zero", "Z", "10", "Z|0|20|20"},
    };
    for (const auto& c : cases) {
        for (const char* t : {"STKMaster", "STKPrice"})
            site.exec(Role::Branch, QString("DELETE FROM ") + t);
        site.exec(Role::HQ, "DELETE FROM STKMaster");
        site.exec(Role::HQ, "DELETE FROM STKKitMaster");
        item(Role::Branch, "C1",
             {{"VATCode", c.vat},
              {"LastCostExcl", "10"},
              {"LastCostIncl", c.incl},
              {"AvgCostExcl", "10"},
              {"AvgCostIncl", c.incl}});
        item(Role::HQ, "K1", {{"StockType", "K"}});
        component("K1", "C1", "2");
        price("K1", "P1", "110.33");
        const qint64 id = trigger("K1");
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << c.label;
        EXPECT_EQ(rows(Role::Branch,
                       "SELECT VATCode, CustomVATRate, LastCostExcl, LastCostIncl FROM STKMaster "
                       "WHERE StockCode = 'K1'"),
                  QStringList{c.kit})
            << c.label;
        EXPECT_EQ(rows(Role::Branch, "SELECT Excl, MUP, GP FROM STKPrice"), QStringList{"1|1|1"})
            << c.label;
    }
}

TEST_F(Companions, BalanceRowIsCreatedOnceForTheDefaultWarehouseAndThenOnlyStamped) {
    // Given for branch 002, so it names the warehouse W1 in which the balance row is opened.
    param("1", "W1", "002");
    item(Role::HQ, "A1", {});
    trigger("A1");
    site.runQueue();
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT WH, LinkCode, Onhand, LastSupplier, Onhand31, DTODate FROM STKBalance"),
              QStringList{"W1||0| |0|2026/12/15"});
    // Both columns are moved away from what the first run wrote, so the second run shows which it
    // writes: the stamp comes back while the stock of 7 stays.
    site.exec(Role::Branch, "UPDATE STKBalance SET Onhand = 7, DTODate = '2026/01/01'");
    trigger("A1");
    site.runQueue();
    EXPECT_EQ(rows(Role::Branch, "SELECT WH, Onhand, DTODate FROM STKBalance"),
              QStringList{"W1|7|2026/12/15"});
}

TEST_F(Companions, PictureWithZeroBytesArrivesByteIdenticalAndKeepsItsDataOnUpdate) {
    // The first seven bytes are zero and the first other value is 7 at index 7. Code that took the
    // data for zero-terminated text would see an empty picture. Values run up to 250, so bytes
    // above 127 are covered too.
    QByteArray picture(6000, '\0');
    for (int i = 0; i < picture.size(); i += 7) picture[i] = char(i % 251);
    auto addPicture = [&](const QString& name, const QByteArray& data, const QString& alt) {
        db::DbQuery ins(&site.conn(Role::HQ));
        // Values are bound as parameters, so the apostrophe in the description and the zero bytes
        // need no escaping.
        ins.SQL = QStringList{
            "INSERT INTO STKMstImages (CO, StockCode, LinkCode, ImageType, ImageNo, Uploaded, Src, "
            "Name, Alt, "
            "ImageData) VALUES ('01','A1','','jpg',2,'N','x/a.jpg',:n,:a,:d)"};
        ins.setParam(":n", name);
        ins.setParam(":a", alt);
        ins.setParamBlob(":d", data);
        ins.execSQL();
    };
    addPicture("front", picture, "Front's view");
    // A picture without data is not sent: the branch ends up with the front picture alone.
    addPicture("empty", QByteArray(), "none");
    item(Role::HQ, "A1", {});
    trigger("A1");
    site.runQueue();
    // Runs its query anew on each call, so the second comparison sees the branch as it is after
    // the update.
    auto branchData = [&] {
        db::DbQuery sel(&site.conn(Role::Branch));
        sel.SQL = QStringList{"SELECT ImageData FROM STKMstImages WHERE Name = 'front'"};
        sel.open();
        return sel.fieldByName("ImageData").asBytes();
    };
    EXPECT_EQ(branchData(), picture);
    EXPECT_EQ(rows(Role::Branch, "SELECT Name, Alt, ImageNo FROM STKMstImages"),
              QStringList{"front|Front's view|2"});

    // The data changes together with the text fields. The branch takes the new description and
    // source but keeps the bytes it received first.
    site.exec(Role::HQ,
              "UPDATE STKMstImages SET Alt = 'Side', Src = 'y/b.jpg', ImageData = X'0102' WHERE "
              "Name = 'front'");
    trigger("A1");
    site.runQueue();
    EXPECT_EQ(branchData(), picture);
    EXPECT_EQ(rows(Role::Branch, "SELECT Name, Alt, Src FROM STKMstImages"),
              QStringList{"front|Side|y/b.jpg"});
}

// Price 114.50 with rule "1" is 115.00, at 15% 100.00 exclusive: from cost 80 markup 25, gross
// profit 20. A price of 0 has gross profit 0 and markup -100.
TEST_F(Companions, MarginsFollowTheNewCost) {
    struct Case {
        const char* label;
        const char* hqAvg;
        const char* hqLast;
        // A null pointer writes no parameter 3 at all, while an empty string writes it with a
        // blank value. When both costs change, rule A works from the average and a blank rule
        // leaves the margins alone.
        const char* rule;
        QStringList margins;
    } cases[] = {
        {"last changed", "60", "80", nullptr, {"P1|25|20", "P2|-100|0"}},
        {"both, rule A", "80", "50", "A", {"P1|25|20", "P2|-100|0"}},
        {"both, no rule", "80", "50", "", {"P1|1|1", "P2|1|1"}},
    };
    for (const auto& c : cases) {
        // Parameters are cleared as well, or the rule of one case would still apply in the next.
        for (const char* t : {"STKMaster", "STKPrice", "SYSParameter"})
            site.exec(Role::Branch, QString("DELETE FROM ") + t);
        site.exec(Role::HQ, "DELETE FROM STKMaster");
        site.exec(Role::Branch, "DELETE FROM SYSTAX");
        // The 15% comes from the tax table under the item's VAT code S here; parameter 1 is not
        // set in this test.
        insert(Role::Branch, "SYSTAX", {{"TAXCODE", "S"}, {"TAXRATE", "15"}});
        param("27", "Y");
        if (c.rule) param("3", c.rule);
        // Against these costs the first case changes the last cost alone, 70 to 80, and the other
        // two change both.
        item(Role::Branch, "A1",
             {{"AvgCostExcl", "60"}, {"LastCostExcl", "70"}, {"SellDecimal", "2"}});
        item(Role::HQ, "A1",
             {{"AvgCostExcl", c.hqAvg}, {"LastCostExcl", c.hqLast}, {"SellDecimal", "2"}});
        price("A1", "P1", "114.5", "1");
        price("A1", "P2", "0", "1");
        const qint64 id = trigger("A1");
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << c.label;
        EXPECT_EQ(rows(Role::Branch, "SELECT PriceCode, MUP, GP FROM STKPrice ORDER BY PriceCode"),
                  c.margins)
            << c.label;
        // The price rounded to 115.00 serves the calculation and is not stored: the row keeps its
        // 114.5 and its old exclusive price.
        EXPECT_EQ(rows(Role::Branch, "SELECT Excl, Incl FROM STKPrice WHERE PriceCode = 'P1'"),
                  QStringList{"1|114.5"})
            << c.label;
    }
}

// Price 116.15 at 15% is 101 exclusive; from cost 70 the markup is 31 / 70 = 44.2857% and the
// gross profit 31 / 101 = 30.6931%, each at the item's number of selling decimals.
struct SellDecimals {
    // The decimals are also the value printed for a failing case and the ending of the test's
    // name, so they must be unique.
    const char* decimals;
    const char* margins;  // MUP|GP
};
void PrintTo(const SellDecimals& c, std::ostream* os) { *os << c.decimals; }

class ItemMargins : public Companions, public ::testing::WithParamInterface<SellDecimals> {};

TEST_P(ItemMargins, AreRoundedToTheItemsSellingDecimals) {
    insert(Role::Branch, "SYSTAX", {{"TAXCODE", "S"}, {"TAXRATE", "15"}});
    param("27", "Y");
    const QString decimals = GetParam().decimals;
    item(Role::Branch, "A1",
         {{"AvgCostExcl", "60"}, {"LastCostExcl", "50"}, {"SellDecimal", decimals}});
    // Just the last cost changes, 50 to 70, so 70 is the cost the margins are worked from.
    item(Role::HQ, "A1",
         {{"AvgCostExcl", "60"}, {"LastCostExcl", "70"}, {"SellDecimal", decimals}});
    price("A1", "P1", "116.15");
    const qint64 id = trigger("A1");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // Joined within SQL, where SQLite writes a whole real number with a decimal, hence 44.0 and
    // 31.0 in the case without decimals.
    EXPECT_EQ(rows(Role::Branch, "SELECT MUP || '|' || GP FROM STKPrice"),
              QStringList{GetParam().margins});
}

INSTANTIATE_TEST_SUITE_P(
    Decimals, ItemMargins,
    ::testing::Values(SellDecimals{"0", "44.0|31.0"}, SellDecimals{"1", "44.3|30.7"},
                      SellDecimals{"2", "44.29|30.69"}, SellDecimals{"3", "44.286|30.693"}),
    [](const auto& info) { return std::string("SellDecimal") + info.param.decimals; });

}  // namespace
