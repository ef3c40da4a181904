/*
 * Runs price changes through the trigger queue of a test site holding a head office and a branch
 * database, and checks what reaches the branch. A test seeds rows at either end, queues one
 * trigger code, runs the queue and reads the branch tables back as text. STKXCA copies header and
 * lines before applying the due steps, STKXCH refreshes the header before them, STKXCU goes
 * straight to them and STKXCD deletes the branch copy. The cost step comes before the sell step,
 * and each is kept or taken back as a whole. A trigger row ends at status 9 when it succeeded and
 * at 2 when it failed.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "platform/db/DbConnection.h"
#include "stockdocs/SysStkPriceChanges.h"
#include "support/BesideKey.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using testsupport::with;
using Values = QMap<QString, QString>;

namespace {

// The expectations hold only while the run takes this date as its current day: a step dated kToday
// must be due, one dated kTomorrow must not, and a newly written deal price must start on kToday.
constexpr const char* kToday = "2026/12/15";
constexpr const char* kTomorrow = "2026/12/16";

// Seeds and reads one price change, PC1 of company 01 and branch 002. The seeding helpers write
// rows directly, so a test decides which end holds what before it calls run(), and the reading
// helpers look at the branch alone.
class PriceChange : public ::testing::Test {
  protected:
    // Both steps start open (O), so a C read back later was set by the run or by the test's own
    // values.
    void header(Role r, const QString& costDate, const QString& sellDate, Values extra = {}) {
        Values v{{"CO", "01"},        {"BRANCH", "002"},
                 {"PRCHGNO", "PC1"},  {"DESCRIPTION", "Summer"},
                 {"ACCOUNT", "SUP1"}, {"NAME", "Supplier"},
                 {"COSTSTATUS", "O"}, {"SELLSTATUS", "O"},
                 {"DTOUSER", "HQ"},   {"DEBCOMPANY", "01"}};
        // A blank date leaves its column out of the insert instead of storing an empty text. The
        // due cases rely on this for a header without dates.
        if (!costDate.isEmpty()) v.insert("DATECOSTUPD", costDate);
        if (!sellDate.isEmpty()) v.insert("DATESELLUPD", sellDate);
        // Inserted last, so the caller's values replace the defaults and the dates. The map's keys
        // are case-sensitive: an override must spell the column as above (PRCHGNO here, PRChgNo
        // for a line), or it stands beside the default instead of replacing it.
        v.insert(extra);
        site.insertRow(r, "STKPrChgHdr", v);
    }
    // One line of the price change: cost 10 (11.5 incl) in packs of 6, a default price of 15 and
    // a deal price of 12; no express price.
    void line(Role r, const QString& stockCode, const QString& linkCode, Values extra = {}) {
        // The old cost of 8 and old price of 14 differ from the new ones and from the item's
        // seeded cost of 1, so an audit row shows where its old value was taken from.
        Values v{{"CO", "01"},
                 {"Branch", "002"},
                 {"PRChgNo", "PC1"},
                 {"StockCode", stockCode},
                 {"LinkCode", linkCode},
                 {"Description1", "Beans " + stockCode},
                 {"OldCostExcl", "8"},
                 {"NewCostExcl", "10"},
                 {"NewCostIncl", "11.5"},
                 {"PRCode", "P1"},
                 {"OldSellExcl", "14"},
                 {"NewSellExcl", "15"},
                 {"NewsellIncl", "17.25"},
                 {"DealprCode", "D1"},
                 {"NewdealExcl", "12"},
                 {"NewdealIncl", "13.8"},
                 {"Units", "6"},
                 {"Purchaseitem", "Y"},
                 {"DTOUser", "HQBUYER"}};
        v.insert(extra);
        site.insertRow(r, "STKPrChgDet", v);
    }
    // Both costs start at 1, a value that none of the lines produces for these packs, so reading 1
    // afterwards means that the item was left alone.
    void item(const QString& stockCode, const QString& linkCode, const QString& units) {
        site.insertRow(Role::Branch, "STKMaster",
                       {{"CO", "01"},
                        {"Branch", "002"},
                        {"StockCode", stockCode},
                        {"LinkCode", linkCode},
                        {"Units", units},
                        {"BuyCostExcl", "1"},
                        {"BuyCostIncl", "1"}});
    }
    // The head office and branch copy of one price change of one line, with its item at the
    // branch.
    void oneLine(const QString& costDate = kToday, const QString& sellDate = kToday) {
        // Both ends get the same copy because STKXCU does not bring the header over: without the
        // branch header there would be no row in which to read the statuses afterwards.
        for (Role r : {Role::HQ, Role::Branch}) {
            header(r, costDate, sellDate);
            line(r, "A1", "L6");
        }
        item("A1", "L6", "6");
    }
    // Queues the code for PC1 and works the queue before returning, so the branch can be read at
    // once. The returned id is what the status and the message of the trigger row are looked up
    // by. A change with another number has to queue its own trigger.
    qint64 run(const QString& code) {
        const qint64 id = site.addTrigger(code, {{"DocNo", "PC1"}});
        site.runQueue();
        return id;
    }
    // Finds the item by link code alone, so it suits tests in which one stock code uses that link
    // code. The value comes back as text, which is why costs are compared with strings such as
    // 20.004.
    QString cost(const QString& linkCode, const char* column = "BuyCostExcl") {
        return site.scalar(Role::Branch,
                           QStringLiteral("SELECT %1 FROM STKMaster WHERE LinkCode = '%2'")
                               .arg(QString::fromLatin1(column), linkCode));
    }
    // The column is placed in the SQL as it stands, so it may also be an expression joining two
    // columns. Without a matching row the result equals an empty text, which is how a test sees
    // that no price was written.
    QString price(const QString& code, const char* column = "Excl") {
        return site.scalar(Role::Branch,
                           QStringLiteral("SELECT %1 FROM STKPrice WHERE PriceCode = '%2'")
                               .arg(QString::fromLatin1(column), code));
    }
    // Gives the cost status first and the sell status second: C/O means that costs were applied
    // and prices were not.
    QString statuses() {
        return site.scalar(Role::Branch,
                           "SELECT COSTSTATUS || '/' || SELLSTATUS FROM STKPrChgHdr WHERE "
                           "PRCHGNO = 'PC1'");
    }
    QString log() { return SysVoz::logLines().join(u'\n'); }

    // The test framework builds a new fixture object for each test, so rows, dropped tables and
    // SQL triggers of one test do not reach the next through this member.
    TestSite site;
};

// When each step is due: a date not after today, or a blank date.
struct DueCase {
    const char* name;
    const char* costDate;
    const char* sellDate;
    // Whether the cost step and the sell step are expected to run. The assertions derive costs,
    // prices, statuses and the audit count from these two flags.
    bool costs, prices;
};
// The test framework finds this overload through the argument's namespace and prints the case by
// its name in failure messages, instead of dumping the bytes of the struct. The other case types
// below do the same.
void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

class PriceChangeDue : public PriceChange, public ::testing::WithParamInterface<DueCase> {};

TEST_P(PriceChangeDue, EachStepRunsWhenItsDateIsDue) {
    const DueCase& d = GetParam();
    oneLine(d.costDate, d.sellDate);
    const qint64 id = run("STKXCU");
    // Status 9 is expected even when neither step is due: having nothing to apply yet counts as
    // success, not as a failed row.
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(cost("L6"), d.costs ? "10" : "1");
    EXPECT_EQ(cost("L6", "BuyCostIncl"), d.costs ? "11.5" : "1");
    EXPECT_EQ(price("P1"), d.prices ? "15" : "");
    EXPECT_EQ(statuses(), QString(d.costs ? "C" : "O") + "/" + (d.prices ? "C" : "O"));
    // One line writes one audit row in the cost step and three in the sell step, for the default,
    // deal and express prices. Both steps due give 1 + 3 = 4 rows, tomorrow's costs with today's
    // prices give 3, and both tomorrow give 0.
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), (d.costs ? 1 : 0) + (d.prices ? 3 : 0));
}

// The two mixed cases show that each date governs its own step: costs dated tomorrow do not hold
// back prices dated today, nor the other way round. Last month's dates show that a step stays due
// after its day has passed.
INSTANTIATE_TEST_SUITE_P(
    Dates, PriceChangeDue,
    ::testing::Values(DueCase{"BothToday", kToday, kToday, true, true},
                      DueCase{"BothBlank", "", "", true, true},
                      DueCase{"CostsTomorrow", kTomorrow, kToday, false, true},
                      DueCase{"PricesTomorrow", kToday, kTomorrow, true, false},
                      DueCase{"BothTomorrow", kTomorrow, kTomorrow, false, false},
                      DueCase{"BothLastMonth", "2026/11/15", "2026/11/15", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Markup on the line's cost and gross profit on the price, in percent at two decimals: cost 9
// under the default price of 15 is a markup of 66.67 and a gross profit of 40, under the deal
// price of 12 33.33 and 25.
struct MarginCase {
    const char* name;
    const char* cost;
    const char* priceMargins;  // MUP|GP of the default price
    const char* dealMargins;
};
void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }

class PriceChangeMargins : public PriceChange, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(PriceChangeMargins, AreKeptAtTwoDecimals) {
    for (Role r : {Role::HQ, Role::Branch}) {
        header(r, kToday, kToday);
        // Just the cost changes from case to case. The prices stay at 15 and 12, so both margins
        // of each price follow from this one value.
        line(r, "A1", "L6", {{"NewCostExcl", GetParam().cost}});
    }
    item("A1", "L6", "6");
    const qint64 id = run("STKXCU");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // Joining the numbers inside SQL turns them into text there, so a whole number keeps its
    // decimal and reads 40.0. Read as a plain column, as in the replace test below, a whole margin
    // comes back as 50.
    EXPECT_EQ(price("P1", "MUP || '|' || GP"), GetParam().priceMargins);
    EXPECT_EQ(price("D1", "MUP || '|' || GP"), GetParam().dealMargins);
}

// The second case rounds down: a cost of 11 under 15 leaves 4, which is 36.36 percent of the cost
// and 26.67 percent of the price. Under the deal price of 12 it leaves 1, giving 9.09 and 8.33.
INSTANTIATE_TEST_SUITE_P(Costs, PriceChangeMargins,
                         ::testing::Values(MarginCase{"RoundedUp", "9", "66.67|40.0", "33.33|25.0"},
                                           MarginCase{"RoundedDown", "11", "36.36|26.67",
                                                      "9.09|8.33"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PriceChange, ReplaceCopiesTheDocumentAndAppliesCostsPackSizesAndPrices) {
    // The branch's earlier copy: another description and a line head office has dropped.
    header(Role::Branch, kTomorrow, kTomorrow, {{"DESCRIPTION", "Old"}});
    // This line exists at the branch alone. It has to be gone after the run, which shows that the
    // copy replaces the branch's lines instead of adding to them.
    line(Role::Branch, "OLD", "");
    // Head office has costs due today and no sell date, while the branch copy says tomorrow for
    // both. The steps can run here only if they go by head office's dates.
    header(Role::HQ, kToday, "");
    // An express price of 0 under a blank code is still expected to produce a price row and an
    // audit row, so a blank code does not make the sell step skip that price.
    line(Role::HQ, "A1", "L6", {{"NewexpExcl", "0"}, {"ExpprCode", ""}});
    item("A1", "L6", "6");
    item("A1", "L12", "12");
    item("A1", "L1", "1");
    // An existing row for the default price with an older start date. It lets the test tell an
    // update in place, which keeps that date, from a delete followed by an insert.
    site.insertRow(Role::Branch, "STKPrice",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "A1"},
                    {"LinkCode", "L6"},
                    {"PriceCode", "P1"},
                    {"FromDate", "2026/01/01"},
                    {"Excl", "14"}});
    // One deal belongs to the change's own branch and one to another branch. Both have to go, so
    // the delete cannot be filtering on the branch.
    for (const char* branch : {"002", "009"})
        site.insertRow(Role::Branch, "DEBDeals",
                       {{"CO", "01"}, {"Branch", branch}, {"Account", "D1"}, {"StockCode", "A1"}});
    site.insertRow(Role::Branch, "DEBDeals",
                   {{"CO", "01"}, {"Branch", "002"}, {"Account", "D1"}, {"StockCode", "B2"}});

    const qint64 id = run("STKXCA");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // Still one header after the copy, now with head office's description: the earlier copy was
    // replaced and not joined by a second one.
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgHdr"), 1);
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DESCRIPTION FROM STKPrChgHdr"), "Summer");
    EXPECT_EQ(statuses(), "C/C");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT group_concat(StockCode) FROM STKPrChgDet"), "A1");

    // The item takes the line's cost; its other pack sizes the rounded cost per unit times
    // their units, rounded again.
    EXPECT_EQ(cost("L6"), "10");
    // The cost per unit is rounded to three decimals before it is multiplied: 10 / 6 gives 1.667,
    // and 1.667 x 12 gives 20.004. Multiplying the unrounded value would give 20 and fail here.
    // The inclusive cost goes the same way: 11.5 / 6 gives 1.917, and times 12 that is 23.004.
    EXPECT_EQ(cost("L12"), "20.004");
    EXPECT_EQ(cost("L1"), "1.667");
    EXPECT_EQ(cost("L12", "BuyCostIncl"), "23.004");
    EXPECT_EQ(cost("L1", "BuyCostIncl"), "1.917");

    // The default price updates the branch's row; the deal and the blank express code are new.
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 3);
    EXPECT_EQ(price("P1"), "15");
    EXPECT_EQ(price("P1", "Incl"), "17.25");
    // The start date of the existing row survives although its price, margins and user are
    // rewritten.
    EXPECT_EQ(price("P1", "FromDate"), "2026/01/01");
    // The markup divides by the cost and the gross profit by the price: (15 - 10) / 10 is 50
    // percent and 5 / 15 is 33.33 percent. For the deal price of 12 the same gain of 2 gives 20
    // and 16.67.
    EXPECT_EQ(price("P1", "MUP"), "50");
    EXPECT_EQ(price("P1", "GP"), "33.33");
    // The price row carries the user of the line (HQBUYER), not the header's user (HQ). The audit
    // rows below carry VORBRSVR instead.
    EXPECT_EQ(price("P1", "DTOUser"), "HQBUYER");
    EXPECT_EQ(price("D1"), "12");
    EXPECT_EQ(price("D1", "MUP"), "20");
    EXPECT_EQ(price("D1", "GP"), "16.67");
    EXPECT_EQ(price("D1", "Description"), "Deal SellExcl : PrChg : PC1[D1]");
    // A new price row starts on the day of the run, even though the header gives no sell date
    // here.
    EXPECT_EQ(price("D1", "FromDate"), kToday);
    // No express price: markup -100 on a cost that is not 0, gross profit 0.
    EXPECT_EQ(price("", "Excl"), "0");
    // (0 - 10) / 10 gives -100. The gross profit would have the price of 0 as its divisor, and the
    // row holds 0 for it.
    EXPECT_EQ(price("", "MUP"), "-100");
    EXPECT_EQ(price("", "GP"), "0");

    // Every debtor deal of the stock code goes, whatever its branch; other codes stay.
    EXPECT_EQ(site.count(Role::Branch, "DEBDeals"), 1);
    EXPECT_EQ(site.count(Role::Branch, "DEBDeals", "StockCode = 'B2'"), 1);

    // The inner ORDER BY puts the rows in the order they were written: the cost first, then the
    // default, deal and express prices. The cost's old value is the line's 8, not the item's
    // former cost of 1. A NULL in one of the joined columns would make that row's whole text NULL,
    // and group_concat would drop it, so a missing value shows up as a missing row.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT group_concat(FormCode || '|' || Account || '|' || FieldName || "
                          "'|' || Fielddesc || '|' || OldValue || '|' || NewValue || '|' || "
                          "DTOUser || '|' || DTOMacID, ';') FROM (SELECT * FROM SYSAUDIT ORDER "
                          "BY RecID)"),
              "STKMSU|P1|BUYCOSTEXCL|Buying Cost Excl : PrChg : PC1|8|10|VORBRSVR|SYSTEM;"
              ".|P1|SELLEXCL|Default SellExcl : PrChg : PC1[P1]|14|15|VORBRSVR|SYSTEM;"
              ".|D1|SELLEXCL|Deal SellExcl : PrChg : PC1[D1]|0|12|VORBRSVR|SYSTEM;"
              ".||SELLEXCL|Express Sell.Excl : PrChg : PC1[]|0|0|VORBRSVR|SYSTEM");
}

TEST_F(PriceChange, LinesAreAppliedByTheirItemPurchaseFlagAndLinkCode) {
    // Both ends have the header but the lines below go to head office alone, since the steps read
    // their lines there.
    for (Role r : {Role::HQ, Role::Branch}) header(r, kToday, kToday);
    line(Role::HQ, "GONE", "L6");                           // not on the branch
    line(Role::HQ, "SOLD", "L6", {{"Purchaseitem", "N"}});  // prices only
    line(Role::HQ, "PLAIN", "", {{"NewCostExcl", "30"}});   // no other pack size re-costed
    item("SOLD", "L6", "6");
    item("SOLD", "L12", "12");
    item("PLAIN", "", "1");
    // This pack shares its stock code with the PLAIN line, but that line has a blank link code. It
    // has to keep its cost of 1, while the item with the blank link code takes the line's 30.
    item("PLAIN", "L12", "12");
    const qint64 id = run("STKXCU");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // A line whose item the branch lacks is skipped without failing the row: no prices are written
    // for it and the trigger still ends at 9.
    EXPECT_EQ(site.count(Role::Branch, "STKPrice", "StockCode = 'GONE'"), 0);
    // Both packs of SOLD keep their cost because the purchase flag N switches off the costing of
    // the item and of its other pack sizes. The three prices are written all the same.
    EXPECT_EQ(site.count(Role::Branch, "STKMaster", "StockCode = 'SOLD' AND BuyCostExcl = 1"), 2);
    EXPECT_EQ(site.count(Role::Branch, "STKPrice", "StockCode = 'SOLD'"), 3);
    // Spelled out with the stock code because SOLD and PLAIN both have a pack L12, so the cost()
    // helper could not tell the two apart.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT BuyCostExcl FROM STKMaster WHERE StockCode = 'PLAIN' AND "
                          "LinkCode = ''"),
              "30");
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT BuyCostExcl FROM STKMaster WHERE StockCode = 'PLAIN' AND "
                          "LinkCode = 'L12'"),
              "1");
    // A cost of 30 over a price of 15 is a loss.
    for (const char* col : {"MUP", "GP"})
        EXPECT_EQ(site.scalar(Role::Branch, QStringLiteral("SELECT %1 FROM STKPrice WHERE "
                                                           "StockCode = 'PLAIN' AND PriceCode = "
                                                           "'P1'")
                                                .arg(col)),
                  std::string(col) == "MUP" ? "-50" : "-100");
}

// The piece size of the price change's steps for one test, restored after it.
struct PiecesOf {
    // The old size is saved in the initialiser, before the body overwrites it. The setting is
    // static and outlives the test, so the destructor has to put it back, also when a failed
    // ASSERT leaves the test early. The object needs a name: an unnamed temporary would restore
    // the size at the end of its own statement.
    explicit PiecesOf(int n) : m_was(SysStkPriceChanges::stkxc_PieceSize) {
        SysStkPriceChanges::stkxc_PieceSize = n;
    }
    ~PiecesOf() { SysStkPriceChanges::stkxc_PieceSize = m_was; }
    int m_was;
};

// The debtor-deal deletes sent to the branch while it lives.
struct DealDeletes {
    int count = 0;
    DealDeletes() {
        // The observer captures this, so the object must stay where it was created for as long as
        // the observer is set. The destructor sets an empty observer instead of an earlier one, so
        // two of these should not be nested: once the inner one ends, the outer one counts nothing
        // more.
        db::DbConnection::setCommandObserver(
            [this](const db::DbConnection& c, db::DbConnection::Command, const QString& sql) {
                // Counts occurrences in the text, not commands, because one command may carry
                // several statements. Commands on connections with another name are left out, and
                // the match is case-sensitive.
                if (c.name() == QLatin1String("Vorelan"))
                    count += int(sql.count(QLatin1String("DELETE FROM DEBDeals")));
            });
    }
    ~DealDeletes() { db::DbConnection::setCommandObserver({}); }
};

// Two pack sizes of one item in one change: each keeps the cost of its own line (and its audit
// row says so), the item's other pack sizes take the line of the fewest units, whichever line
// comes first, and the item's deals go once a step, in one piece or in pieces of one line.
struct PackCase {
    const char* name;
    bool smallFirst;
    // With 500 both lines fit in one piece. With 1 each line is read and sent alone, so what the
    // change lists for an item has to be known across pieces.
    int pieceSize;
};
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class TwoPackSizes : public PriceChange, public ::testing::WithParamInterface<PackCase> {};

TEST_P(TwoPackSizes, EachKeepsItsOwnLinesCost) {
    const PiecesOf pieces(GetParam().pieceSize);
    for (Role r : {Role::HQ, Role::Branch}) header(r, kToday, "");
    const bool smallFirst = GetParam().smallFirst;
    // The larger pack has its own cost of 19. Per unit that is 19 / 12 = 1.583, which differs from
    // the smaller pack's 1.667, so the costs of the unlisted packs reveal which line they came
    // from.
    const Values twelve{
        {"Units", "12"}, {"NewCostExcl", "19"}, {"NewCostIncl", "21.85"}, {"OldCostExcl", "18"}};
    // The two lines are inserted in either order, and the expectations below are the same for
    // both. The result must not depend on which line is met first.
    if (smallFirst) line(Role::HQ, "A1", "L6");
    line(Role::HQ, "A1", "L12", twelve);
    if (!smallFirst) line(Role::HQ, "A1", "L6");
    item("A1", "L6", "6");
    item("A1", "L12", "12");
    item("A1", "L1", "1");
    item("A1", "L24", "24");
    // Declared after the seeding and before the run, so that it is watching when the deletes are
    // sent.
    const DealDeletes deals;
    const qint64 id = run("STKXCU");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(cost("L6"), "10");
    EXPECT_EQ(cost("L12"), "19");
    EXPECT_EQ(cost("L12", "BuyCostIncl"), "21.85");
    // The packs without a line of their own follow the pack of 6: 1.667 x 1 = 1.667 and 1.667 x 24
    // = 40.008. From the pack of 12 they would have been 1.583 and 37.992.
    EXPECT_EQ(cost("L1"), "1.667");
    EXPECT_EQ(cost("L24"), "40.008");
    // Two audit rows and no more: the packs of 1 and 24, re-costed from another pack's line, leave
    // no audit row of their own.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT group_concat(LinkCode || ':' || NewValue, ',') FROM (SELECT * "
                          "FROM SYSAUDIT WHERE FieldName = 'BUYCOSTEXCL' ORDER BY LinkCode)"),
              "L12:19,L6:10");
    // One delete in the cost step and one in the sell step. Two lines of the same stock code do
    // not double it, not even when they travel in separate pieces.
    EXPECT_EQ(deals.count, 2);
}

INSTANTIATE_TEST_SUITE_P(Lines, TwoPackSizes,
                         ::testing::Values(PackCase{"SmallerPackFirst", true, 500},
                                           PackCase{"LargerPackFirst", false, 500},
                                           PackCase{"SmallerPackFirstInPiecesOfOne", true, 1},
                                           PackCase{"LargerPackFirstInPiecesOfOne", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines of one item written otherwise (a blank before the code, another letter case), each in
// a piece of its own: the pack sizes they list are left by the other line's re-costing.
struct SpellingCase {
    const char* name;
    const char* code;      // the second line's stock code
    const char* branch;    // the stock code of the branch's pack of 12
    // The pack of 1 shows whose re-costing had the last word: 10 / 6 = 1.667 is the first line's
    // cost per unit and 24 / 12 = 2 is the second line's.
    const char* lastCost;  // of the pack of 1, re-costed last
};
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

class CodeSpellings : public PriceChange, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(CodeSpellings, ListedPackSizesKeepTheirOwnCost) {
    const SpellingCase& sc = GetParam();
    // Pieces of one line keep the two spellings apart, so the first line is handled in a piece
    // that does not contain the second.
    const PiecesOf pieces(1);
    for (Role r : {Role::HQ, Role::Branch}) header(r, kToday, "");
    line(Role::HQ, "A1", "L6");
    line(Role::HQ, sc.code, "L12", {{"Units", "12"}, {"NewCostExcl", "24"}});
    item("A1", "L6", "6");
    item(sc.branch, "L12", "12");
    item("A1", "L1", "1");
    const qint64 id = run("STKXCU");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(cost("L6"), "10");
    EXPECT_EQ(cost("L1"), sc.lastCost);
    // 20.004 is 1.667 x 12, the first line's re-costing reaching a pack that the change lists
    // itself. Just that value is excluded, because the pack's final cost is not pinned down for
    // either spelling.
    EXPECT_NE(cost("L12"), "20.004");
}

INSTANTIATE_TEST_SUITE_P(Lines, CodeSpellings,
                         ::testing::Values(SpellingCase{"BlankBeforeTheCode", " A1", "A1", "1.667"},
                                           SpellingCase{"OtherLetterCase", "a1", "a1", "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PriceChange, EveryTriggerAppliesTheDueStepsAgainWithNewAuditRows) {
    oneLine();
    site.insertRow(Role::Branch, "DEBDeals",
                   {{"CO", "01"}, {"Account", "D1"}, {"StockCode", "A1"}});
    EXPECT_EQ(site.triggerStatus(run("STKXCU")), "9");
    // Moves the cost away from 10 so that the second run has something visible to do. The first
    // run has already set both statuses to C, and the steps are expected to run again regardless.
    site.exec(Role::Branch, "UPDATE STKMaster SET BuyCostExcl = 3");
    // The first run removed the deal, so it is put back to see the second run remove it too.
    site.insertRow(Role::Branch, "DEBDeals",
                   {{"CO", "01"}, {"Account", "D1"}, {"StockCode", "A1"}});
    EXPECT_EQ(site.triggerStatus(run("STKXCU")), "9");
    EXPECT_EQ(cost("L6"), "10");
    // Four audit rows a run, so eight after two. The prices stay at three because the second run
    // updates the rows that the first one inserted.
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 8);
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 3);
    EXPECT_EQ(site.count(Role::Branch, "DEBDeals"), 0);
}

TEST_F(PriceChange, HeaderCodeRefreshesTheHeaderAndKeepsTheBranchLines) {
    header(Role::HQ, kToday, kTomorrow, {{"DESCRIPTION", "Winter"}, {"NAME", "New name"}});
    line(Role::HQ, "A1", "L6", {{"NewCostExcl", "20"}});
    // The branch starts with both steps marked C and both dates tomorrow, so each value that the
    // refresh takes from head office can be seen to change.
    header(Role::Branch, kTomorrow, kTomorrow, {{"COSTSTATUS", "C"}, {"SELLSTATUS", "C"}});
    line(Role::Branch, "A1", "L6");
    item("A1", "L6", "6");
    const qint64 id = run("STKXCH");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // The description and both dates come from head office, while the name stays the branch's own:
    // the refresh copies chosen columns, not the whole row.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT DESCRIPTION || '|' || NAME || '|' || DATECOSTUPD || '|' || "
                          "DATESELLUPD FROM STKPrChgHdr"),
              "Winter|Supplier|2026/12/15|2026/12/16");
    // Head office's O replaced both of the branch's C marks. The cost step was due and set C
    // again, while the sell step is dated tomorrow and stays open.
    EXPECT_EQ(statuses(), "C/O");
    // The steps work from head office's lines; the branch copy of the lines stays as it was.
    EXPECT_EQ(cost("L6"), "20");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT NewCostExcl FROM STKPrChgDet"), "10");
}

TEST_F(PriceChange, HeaderCodeForAPriceChangeTheBranchLacksStillAppliesTheDueSteps) {
    header(Role::HQ, kToday, kToday);
    line(Role::HQ, "A1", "L6");
    item("A1", "L6", "6");
    const qint64 id = run("STKXCH");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    // The header refresh updates an existing row and does not insert one, so the branch still has
    // no header. That is no failure, and the due steps run from head office's header and lines.
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgHdr"), 0);
    EXPECT_EQ(cost("L6"), "10");
    EXPECT_EQ(price("P1"), "15");
}

TEST_F(PriceChange, HeadOfficeLineWithoutAColumnFailsTheRowBeforeAnythingChanges) {
    oneLine();
    // Takes away a column the run needs from head office's lines, while the branch table stays
    // complete. The error therefore arises on the reading side, and the message has to name the
    // missing column.
    site.exec(Role::HQ, "ALTER TABLE STKPrChgDet DROP COLUMN Units");
    const qint64 id = run("STKXCA");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).contains("Units")) << site.triggerMessage(id).toStdString();
    EXPECT_EQ(cost("L6"), "1");
    // The branch keeps its line, so the failed read did not leave the copy half done with the old
    // lines already deleted.
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgDet"), 1);
}

TEST_F(PriceChange, FailedSellBatchKeepsTheAppliedCostsAndFailsTheRow) {
    oneLine();
    // The cost step does not need this table, so it completes, and the sell step is the first to
    // fail.
    site.exec(Role::Branch, "DROP TABLE STKPrice");
    const qint64 id = run("STKXCU");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith("[SysVoz.sg_ExecSQL] Error Executing SQL."))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(cost("L6"), "10");
    // The cost step is kept with its status and its one audit row although the trigger row fails.
    // The steps are separate units, and a failing sell step does not take back the costs.
    EXPECT_EQ(statuses(), "C/O");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 1);
}

TEST_F(PriceChange, FailedCostBatchAppliesNoPricesAndFailsTheRow) {
    oneLine();
    // The cost step also deletes the debtor deals, so it fails without this table.
    site.exec(Role::Branch, "DROP TABLE DEBDeals");
    const qint64 id = run("STKXCU");
    EXPECT_EQ(site.triggerStatus(id), "2");
    // The item's new cost is taken back together with the failed delete. The sell step is then not
    // applied either, which leaves both statuses open.
    EXPECT_EQ(cost("L6"), "1");
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 0);
    EXPECT_EQ(statuses(), "O/O");
}

TEST_F(PriceChange, RefusedCopyKeepsTheBranchCopyAndFailsTheRow) {
    header(Role::Branch, kToday, kToday, {{"DESCRIPTION", "Old"}});
    line(Role::Branch, "OLD", "");
    header(Role::HQ, kToday, kToday);
    line(Role::HQ, "A1", "L6");
    // Created after the seeding, so the rows above are not affected. The WHEN clause refuses just
    // the line that has to come from head office, which makes the copy fail while the new lines
    // are going in.
    site.exec(Role::Branch,
              "CREATE TRIGGER RefuseLine BEFORE INSERT ON STKPrChgDet WHEN NEW.StockCode = 'A1' "
              "BEGIN SELECT RAISE(ABORT, 'line refused'); END");
    item("A1", "L6", "6");
    const qint64 id = run("STKXCA");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).contains("line refused"))
        << site.triggerMessage(id).toStdString();
    // The old header and the old line are both still there, so header and lines are replaced in
    // one transaction. The cost of 1 below shows that no step runs after a failed copy.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DESCRIPTION FROM STKPrChgHdr"), "Old");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT group_concat(StockCode) FROM STKPrChgDet"), "OLD");
    EXPECT_EQ(cost("L6"), "1");
}

TEST_F(PriceChange, RemovalDeletesTheBranchCopyEvenWhenHeadOfficeHasNone) {
    header(Role::Branch, kToday, kToday);
    line(Role::Branch, "A1", "L6");
    // A second change at the branch with the same item but another number. It has to survive the
    // removal of PC1.
    header(Role::Branch, kToday, kToday, {{"PRCHGNO", "PC2"}});
    line(Role::Branch, "A1", "L6", {{"PRChgNo", "PC2"}});
    item("A1", "L6", "6");
    const qint64 id = run("STKXCD");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgHdr"), 1);
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgDet", "PRChgNo = 'PC2'"), 1);
    // One line in total, and the count above showed that it belongs to PC2, so the line of PC1 is
    // gone.
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgDet"), 1);
    // Nothing is applied.
    EXPECT_EQ(cost("L6"), "1");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}

TEST_F(PriceChange, RefusedRemovalKeepsTheWholeBranchCopyAndFailsTheRow) {
    header(Role::Branch, kToday, kToday);
    line(Role::Branch, "A1", "L6");
    // Refuses the deletion of lines and leaves the header deletable. A header still present
    // afterwards therefore means that the two deletions succeed or fail together.
    site.exec(Role::Branch,
              "CREATE TRIGGER KeepLines BEFORE DELETE ON STKPrChgDet "
              "BEGIN SELECT RAISE(ABORT, 'lines kept'); END");
    const qint64 id = run("STKXCD");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).contains("lines kept"));
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgHdr"), 1);
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgDet"), 1);
}

TEST_F(PriceChange, RefusedHeaderUpdateFailsTheRowBeforeAnythingIsApplied) {
    header(Role::HQ, kToday, kToday, {{"DESCRIPTION", "Winter"}});
    line(Role::HQ, "A1", "L6");
    header(Role::Branch, kToday, kToday);
    item("A1", "L6", "6");
    // The WHEN clause matches just the refreshed description. A status update on the old header,
    // which still says Summer, would pass, so the unchanged cost shows that the run stopped and
    // not that this trigger held it back.
    site.exec(Role::Branch,
              "CREATE TRIGGER KeepHeader BEFORE UPDATE ON STKPrChgHdr WHEN NEW.DESCRIPTION = "
              "'Winter' BEGIN SELECT RAISE(ABORT, 'header kept'); END");
    const qint64 id = run("STKXCH");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).contains("header kept"));
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DESCRIPTION FROM STKPrChgHdr"), "Summer");
    EXPECT_EQ(cost("L6"), "1");
}

TEST_F(PriceChange, LineOfNoUnitsCostsTheItemAndLeavesItsPackSizes) {
    for (Role r : {Role::HQ, Role::Branch}) {
        header(r, kToday, "");
        // The cost per unit would divide by these units. With 0 the item still takes its own cost
        // of 10, the pack of 12 keeps its 1, a log line names the item, and the trigger row ends
        // at 9.
        line(r, "A1", "L6", {{"Units", "0"}});
    }
    item("A1", "L6", "6");
    item("A1", "L12", "12");
    const qint64 id = run("STKXCU");
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(cost("L6"), "10");
    EXPECT_EQ(cost("L12"), "1");
    EXPECT_TRUE(log().contains("[STKXCU] Units is 0, pack sizes not re-costed : PC1 - A1/L6"))
        << log().toStdString();
}

TEST_F(PriceChange, AuditTextsAreCutToTheAuditRowsWidths) {
    const QString longName = QString(60, u'd');
    // 30 characters: the four of PC1- and 26 nines. With the label in front and the price code
    // behind, the audit text comes out longer than its column.
    const QString longNumber = QStringLiteral("PC1-") + QString(26, u'9');
    for (Role r : {Role::HQ, Role::Branch}) {
        header(r, kToday, kToday, {{"PRCHGNO", longNumber}});
        line(r, "A1", "L6",
             {{"PRChgNo", longNumber}, {"Description1", longName}, {"PRCode", "PRICECODE-12"}});
    }
    item("A1", "L6", "6");
    // Queued by hand because run() is fixed to the number PC1.
    const qint64 id = site.addTrigger("STKXCU", {{"DocNo", longNumber}});
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 4);
    // The cuts are 50 characters for the description, 10 for the account and 50 for the field
    // text. The label takes 27 characters, so 23 of the number's 30 remain and the price code in
    // brackets falls away. The filter on PRICE picks the default price out of the three SELLEXCL
    // rows.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT Description1 || '|' || Account || '|' || Fielddesc FROM "
                          "SYSAUDIT WHERE FieldName = 'SELLEXCL' AND Account LIKE 'PRICE%'"),
              QString(50, u'd') + "|PRICECODE-|" +
                  ("Default SellExcl : PrChg : " + longNumber + "[PRICECODE-12]").left(50));
}

// A change of five lines (items A1..A5, each with a pack of 12 beside the line's pack of 6)
// read and sent in pieces of any size is applied as in one piece.
struct PieceCase {
    const char* name;
    int size;
};
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class PriceChangePieces : public PriceChange, public ::testing::WithParamInterface<PieceCase> {
  protected:
    // The branch gets items and deals but no copy of the change. STKXCA brings the copy over
    // itself, and STKXCU applies its steps without one.
    void fiveLines() {
        header(Role::HQ, kToday, kToday);
        for (int i = 1; i <= 5; ++i) {
            const QString code = QStringLiteral("A%1").arg(i);
            line(Role::HQ, code, "L6");
            item(code, "L6", "6");
            item(code, "L12", "12");
            site.insertRow(
                Role::Branch, "DEBDeals",
                {{"CO", "01"}, {"Branch", "002"}, {"Account", "D1"}, {"StockCode", code}});
        }
    }
};

TEST_P(PriceChangePieces, AreAppliedAsOneBatch) {
    const PiecesOf pieces(GetParam().size);
    fiveLines();
    qint64 id = 0;
    int dealDeletes = 0;
    {
        // The inner block ends the counting before the assertions below send their own SQL. The
        // count is saved first, because the object is gone after the block.
        const DealDeletes deals;
        id = run("STKXCA");
        dealDeletes = deals.count;
    }
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "STKPrChgDet"), 5);
    EXPECT_EQ(statuses(), "C/C");
    EXPECT_EQ(site.count(Role::Branch, "STKMaster", "LinkCode = 'L6' AND BuyCostExcl = 10"), 5);
    EXPECT_EQ(site.count(Role::Branch, "STKMaster", "LinkCode = 'L12' AND BuyCostExcl = 20.004"),
              5);
    // Five lines with three prices each make 15 price rows. Each line leaves one cost row and
    // three price rows in the audit, so 5 x 4 = 20; the re-costed packs of 12 add none.
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 15);
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 20);
    EXPECT_EQ(site.count(Role::Branch, "DEBDeals"), 0);
    // Each stock code's deals go once a step: in the cost step and in the sell step.
    EXPECT_EQ(dealDeletes, 10);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PriceChangePieces,
                         ::testing::Values(PieceCase{"OnePiece", 500}, PieceCase{"PiecesOfTwo", 2},
                                           PieceCase{"PiecesOfOne", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A statement refused in the last piece of a step takes back the pieces sent before it: the
// step applies nothing, the step before it stays applied.
TEST_F(PriceChangePieces, RefusedLastPieceTakesBackTheWholeStep) {
    // Five lines in pieces of two give pieces of 2, 2 and 1, so A5 stands alone in the last one,
    // after the prices of A1 to A4 have been sent.
    const PiecesOf pieces(2);
    fiveLines();
    site.exec(Role::Branch,
              "CREATE TRIGGER RefusePrice BEFORE INSERT ON STKPrice WHEN NEW.StockCode = 'A5' "
              "BEGIN SELECT RAISE(ABORT, 'price refused'); END");
    const qint64 id = run("STKXCU");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).contains("price refused"))
        << site.triggerMessage(id).toStdString();
    // The prices of the first four items are gone as well, so the pieces of a step share one
    // transaction. The cost step had finished before and keeps its five audit rows and costs.
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 0);
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 5);  // the costs' audit rows only
    EXPECT_EQ(site.count(Role::Branch, "STKMaster", "LinkCode = 'L6' AND BuyCostExcl = 10"), 5);
}

// A read that fails, or finds nothing, fails the row and changes nothing at the branch.
struct ReadCase {
    const char* name;
    // Called after the complete change has been seeded, so each case takes away or breaks exactly
    // one thing that would otherwise have been read.
    void (*arrange)(TestSite&);
    const char* message;  // the start of the row's message
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class PriceChangeRead : public PriceChange, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PriceChangeRead, FailsTheRowAndLeavesTheBranch) {
    const ReadCase& rc = GetParam();
    oneLine();
    rc.arrange(site);
    const qint64 id = run("STKXCU");
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(QString::fromLatin1(rc.message)))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 0);
    // That case renames the very table the statuses are read from, so they cannot be asked for
    // afterwards.
    if (std::string(rc.name) != "BranchHeaderUnreadable") {
        EXPECT_EQ(statuses(), "O/O");
    }
}

void noHeader(TestSite& s) { s.exec(Role::HQ, "DELETE FROM STKPrChgHdr"); }
void headerUnreadable(TestSite& s) { s.exec(Role::HQ, "DROP TABLE STKPrChgHdr"); }
void noLines(TestSite& s) { s.exec(Role::HQ, "DELETE FROM STKPrChgDet"); }
void linesUnreadable(TestSite& s) { s.exec(Role::HQ, "DROP TABLE STKPrChgDet"); }
// Renaming makes the table unreadable under its expected name while its rows stay in the database.
void branchHeaderUnreadable(TestSite& s) {
    s.exec(Role::Branch, "ALTER TABLE STKPrChgHdr RENAME TO Gone");
}
void itemUnreadable(TestSite& s) { s.exec(Role::Branch, "ALTER TABLE STKMaster RENAME TO Gone"); }
// The item can be found, but its pack sizes cannot be read.
void packSizesUnreadable(TestSite& s) {
    s.exec(Role::Branch, "DROP TABLE STKMaster");
    // The new table has no Units column. Looking up the item does not need it, but reading the
    // pack sizes does, so the run passes the first read and fails at the second.
    s.exec(Role::Branch,
           "CREATE TABLE STKMaster (RecID INTEGER PRIMARY KEY, CO TEXT, Branch TEXT, StockCode "
           "TEXT, LinkCode TEXT, BuyCostExcl FLOAT, BuyCostIncl FLOAT)");
    // The values are given by position and must follow the column order of the table above. The
    // row matches the A1/L6 line, so the item is found.
    s.exec(Role::Branch, "INSERT INTO STKMaster VALUES (1, '01', '002', 'A1', 'L6', 1, 1)");
}

// The messages tell apart reads of like-named tables: the branch header has a colon after Reading
// where head office's has none, and the item lookup writes STKMASTER where the pack sizes write
// STKMaster. The comparison is case-sensitive, so a failure at the wrong read does not pass.
INSTANTIATE_TEST_SUITE_P(
    Failures, PriceChangeRead,
    ::testing::Values(
        ReadCase{"NoHeadOfficeHeader", &noHeader, "Source Price Change Header NOT Found : PC1"},
        ReadCase{"HeadOfficeHeaderUnreadable", &headerUnreadable,
                 "SQL Error Reading STKPrChgHdr : "},
        ReadCase{"NoHeadOfficeLines", &noLines, "No Detail Lines found for Price Change : PC1"},
        ReadCase{"HeadOfficeLinesUnreadable", &linesUnreadable, "SQL Error Reading STKPrChgDet : "},
        ReadCase{"BranchHeaderUnreadable", &branchHeaderUnreadable,
                 "SQL Error Reading : STKPrChgHdr : "},
        ReadCase{"ItemUnreadable", &itemUnreadable, "SQL Error Reading STKMASTER : "},
        ReadCase{"PackSizesUnreadable", &packSizesUnreadable, "SQL Error Reading STKMaster : "}),
    [](const auto& info) { return std::string(info.param.name); });

// Each code of the price change keeps to the rows its keys name: beside the change at both ends
// stands another change, and beside each of its items at the branch another stock code and
// link code (of the item, its prices and, by stock code, its debtor deals) and another price
// code. The change has two lines; each line's cost and price show on its own item.
class PriceChangeKeys : public ::testing::TestWithParam<testsupport::KeyedDocument> {
  protected:
    // A site of its own, since this class does not build on the PriceChange fixture. The rows come
    // from the case table below instead of the header(), line() and item() helpers.
    TestSite site;
};

// The whole check is driven by data: the case names the trigger code, the rows at both ends and
// what the branch must hold afterwards.
TEST_P(PriceChangeKeys, RowsBesideTheKeysStay) { checkKeyedDocument(site, GetParam()); }

// One argument sets both dates. Left blank, both steps are due; with 2026/12/16 neither is.
Values changeHeader(const char* description, const char* dates = "") {
    return {{"CO", "01"},           {"BRANCH", "002"},
            {"PRCHGNO", "PC1"},     {"DESCRIPTION", description},
            {"COSTSTATUS", "O"},    {"SELLSTATUS", "O"},
            {"DATECOSTUPD", dates}, {"DATESELLUPD", dates}};
}
// A line of the change: cost 10 or 20 by the item's number, a default price 15 or 25.
Values changeLine(const char* stockCode, const char* units = "0") {
    // A code ending in 2 gets the second set of values, and other codes, B3 and OLD among them,
    // get the first. Mixing up the lines of A1 and A2 would therefore show in both costs and
    // prices. Units of 0 by default leave the other pack sizes alone.
    const bool second = QString::fromLatin1(stockCode).endsWith(u'2');
    return {{"CO", "01"},
            {"Branch", "002"},
            {"PRChgNo", "PC1"},
            {"StockCode", stockCode},
            {"LinkCode", "L6"},
            {"NewCostExcl", second ? "20" : "10"},
            {"NewCostIncl", second ? "23" : "11.5"},
            {"PRCode", "P1"},
            {"NewSellExcl", second ? "25" : "15"},
            {"NewsellIncl", second ? "28.75" : "17.25"},
            {"Units", units},
            {"Purchaseitem", "Y"}};
}
Values branchItem(const char* stockCode, const char* linkCode = "L6", Values more = {}) {
    // Inserting the key columns into the caller's values lets the keys win, the reverse of
    // header() and line(): more can add columns but cannot change these four. The same rows also
    // serve for prices and debtor deals.
    more.insert(
        {{"CO", "01"}, {"Branch", "002"}, {"StockCode", stockCode}, {"LinkCode", linkCode}});
    return more;
}

// The column is spelled as in changeHeader, and in the next constant as in changeLine, because the
// maps compare their keys with regard to letter case.
const Values kChangeKey = {{"PRCHGNO", "PC0"}};
const Values kLineKey = {{"PRChgNo", "PC0"}};
const Values kItemKeys = {{"StockCode", ""}, {"LinkCode", ""}};
const char* kItems = "StockCode IN ('A1', 'A2') AND LinkCode = 'L6'";

// Each table entry gives head office's rows, the branch's rows, the key values of the neighbouring
// rows, the columns to read, a filter and the expected rows. In HeaderUpdate the branch's C turns
// to O since head office's status is taken and nothing is due. In PackSizes A2 shows the rounding
// going down: 20 / 6 is 3.333, and 3.333 x 12 is 39.996, while A1 gives 20.004.
INSTANTIATE_TEST_SUITE_P(
    Codes, PriceChangeKeys,
    ::testing::Values(
        testsupport::KeyedDocument{"Removal",
                                   "STKXCD",
                                   {{"DocNo", "PC1"}},
                                   {{"STKPrChgHdr",
                                     {},
                                     {changeHeader("BR")},
                                     kChangeKey,
                                     "DESCRIPTION",
                                     "PRCHGNO = 'PC1'",
                                     {}},
                                    {"STKPrChgDet",
                                     {},
                                     {changeLine("A1"), changeLine("A2")},
                                     kLineKey,
                                     "StockCode",
                                     "PRChgNo = 'PC1'",
                                     {}}}},
        // Copied and applied: without units on the lines, no other pack size is re-costed; a
        // line of an item the branch lacks is passed over.
        testsupport::KeyedDocument{
            "CopyAndApply",
            "STKXCA",
            {{"DocNo", "PC1"}},
            {{"STKPrChgHdr",
              {changeHeader("HQ")},
              {changeHeader("BR", "2026/12/16")},
              kChangeKey,
              "DESCRIPTION, COSTSTATUS, SELLSTATUS",
              "PRCHGNO = 'PC1'",
              {"HQ|C|C"}},
             {"STKPrChgDet",
              {changeLine("A1"), changeLine("A2"), changeLine("B3")},
              {changeLine("OLD")},
              kLineKey,
              "StockCode",
              "PRChgNo = 'PC1'",
              {"A1", "A2", "B3"}},
             // The branch lacks B3 (and holds another stock code): its line writes nothing.
             {"STKMaster",
              {},
              {},
              {{"StockCode", ""}},
              "StockCode",
              "StockCode = 'B3'",
              {},
              {},
              {},
              {branchItem("B3")}},
             {"STKPrice", {}, {}, {}, "StockCode", "StockCode = 'B3'", {}},
             {"STKMaster",
              {},
              {branchItem("A1", "L6", {{"BuyCostExcl", "1"}}),
               branchItem("A2", "L6", {{"BuyCostExcl", "1"}})},
              kItemKeys,
              "StockCode, BuyCostExcl",
              kItems,
              {"A1|10", "A2|20"}},
             {"STKPrice",
              {},
              {branchItem("A1", "L6", {{"PriceCode", "P1"}, {"Excl", "1"}}),
               branchItem("A2", "L6", {{"PriceCode", "P1"}, {"Excl", "1"}})},
              with(kItemKeys, "PriceCode", ""),
              "StockCode, Excl",
              "StockCode IN ('A1', 'A2') AND LinkCode = 'L6' AND PriceCode = 'P1'",
              {"A1|15", "A2|25"}},
             {"DEBDeals",
              {},
              {branchItem("A1", "", {{"Account", "D1"}}),
               branchItem("A2", "", {{"Account", "D1"}})},
              {{"StockCode", ""}},
              "StockCode",
              "StockCode IN ('A1', 'A2')",
              {}}}},
        // The header alone takes head office's values; the steps are not yet due.
        testsupport::KeyedDocument{"HeaderUpdate",
                                   "STKXCH",
                                   {{"DocNo", "PC1"}},
                                   {{"STKPrChgHdr",
                                     {changeHeader("HQ", "2026/12/16")},
                                     {with(changeHeader("BR", "2026/12/16"), "COSTSTATUS", "C")},
                                     kChangeKey,
                                     "DESCRIPTION, COSTSTATUS",
                                     "PRCHGNO = 'PC1'",
                                     {"HQ|O"}},
                                    {"STKPrChgDet",
                                     {changeLine("A1"), changeLine("A2")},
                                     {changeLine("A1"), changeLine("A2")},
                                     kLineKey,
                                     "StockCode",
                                     "PRChgNo = 'PC1'",
                                     {"A1", "A2"}}}},
        // The item's other pack sizes of the stock code take the cost per unit; another stock
        // code's stay.
        testsupport::KeyedDocument{
            "PackSizes",
            "STKXCU",
            {{"DocNo", "PC1"}},
            {{"STKPrChgHdr",
              {changeHeader("HQ")},
              {changeHeader("BR")},
              kChangeKey,
              "COSTSTATUS",
              "PRCHGNO = 'PC1'",
              {"C"}},
             {"STKPrChgDet",
              {changeLine("A1", "6"), changeLine("A2", "6")},
              {changeLine("A1", "6"), changeLine("A2", "6")},
              kLineKey,
              "StockCode",
              "PRChgNo = 'PC1'",
              {"A1", "A2"}},
             {"STKMaster",
              {},
              {branchItem("A1", "L6", {{"Units", "6"}}), branchItem("A1", "L12", {{"Units", "12"}}),
               branchItem("A2", "L6", {{"Units", "6"}}),
               branchItem("A2", "L12", {{"Units", "12"}})},
              {{"StockCode", ""}},
              "StockCode, LinkCode, BuyCostExcl",
              "StockCode IN ('A1', 'A2')",
              {"A1|L6|10", "A1|L12|20.004", "A2|L6|20", "A2|L12|39.996"}}}}),
    testsupport::documentName);

}  // namespace
