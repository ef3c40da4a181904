/*
 * Drives the stock item triggers from end to end: rows are placed at head office and the branch, a
 * trigger is queued, the queue is run, and the tests read the trigger's status and message and the
 * branch's tables. Status 9 stands for a finished row and 2 for a failed one. The cases cover new
 * items, updates, removals, the web shop tables, the offline tills and the pictures. The Stock
 * helper wraps a TestSite for both fixture tests and loops that need a new site per case. Rows,
 * settings and deliberate damage must be in place before runQueue(), since the work happens there.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/SysVoz.h"
#include "platform/db/DbField.h"
#include "stock/SysStkMaster.h"
#include "stock/vtSTKMaster.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using Values = QMap<QString, QString>;

namespace {

// A site with helpers for stock items on either side.
class Stock {
  public:
    // One STKMaster row of company 01, branch 002 (stock code A1, link code '' unless given).
    void item(Role r, Values v) {
        // Enough for an item to pass the record's checks: code, description and non-zero units.
        // Values the caller gives win, because a default is added where its key is missing.
        const Values defaults{{"CO", "01"},     {"Branch", "002"},       {"StockCode", "A1"},
                              {"LinkCode", ""}, {"Description1", "Tea"}, {"Units", "1"},
                              {"Status", "A"}};
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (!v.contains(it.key())) v.insert(it.key(), it.value());
        insert(r, "STKMaster", v);
    }
    void insert(Role r, const QString& table, const Values& v) { site.insertRow(r, table, v); }
    // Tests of parameter 27 name their own branch in the last argument, while 134 and 222 are
    // stored under the default 002.
    void param(const QString& mod, const QString& no, const QString& value,
               const QString& branch = "002") {
        insert(Role::Branch, "SYSParameter",
               {{"CO", "01"},
                {"Branch", branch},
                {"ModCode", mod},
                {"ParamNo", no},
                {"ParamValue", value}});
    }
    // The column text goes into the SELECT as it stands, so an expression such as ItemID || '|' ||
    // LeadTimeDays works as well as a name.
    QString branch(const QString& column, const QString& where = "StockCode = 'A1'") {
        return site.scalar(Role::Branch, "SELECT " + column + " FROM STKMaster WHERE " + where);
    }
    // The rows of a select, each as its values joined by "|".
    QStringList rows(Role r, const QString& sql) { return site.rows(r, sql); }
    // Ordered by RecID, hence in the order written. Texts and numbers have separate column pairs:
    // a changed description fills Oldtext and Newtext, a changed cost OldValue and NewValue.
    QStringList audit() {
        return rows(Role::Branch,
                    "SELECT FieldName, Fielddesc, Oldtext, Newtext, OldValue, NewValue FROM "
                    "SYSAUDIT ORDER BY RecID");
    }
    // Queues the trigger without running it and returns its id, with which the status and message
    // are read after runQueue(). Several may be queued first and then run together.
    qint64 trigger(const QString& code = "STKMS", const QString& stockCode = "A1",
                   const QString& description = "") {
        return site.addTrigger(
            code, {{"StockCode", stockCode}, {"LinkCode", ""}, {"Description1", description}});
    }

    // Public, because the loops that build a Stock per case reach the site directly.
    TestSite site;
};

// Joins the helpers to a GoogleTest fixture, so tests of one scenario call item() and trigger()
// unqualified; tests that loop over cases create their own Stock in the loop.
class StkMaster : public ::testing::Test, public Stock {};

// Covers the insert path, as the branch has no row yet. The copy is compared column by column, and
// the audit must hold one row for the insert instead of one per field.
TEST_F(StkMaster, NewItemIsHeadOfficeRowButFourBranchColumnsWithOneAuditRow) {
    // A distinct value in every column, so a column copied to the wrong place shows.
    Values hq;
    int n = 0;
    for (const auto& c : vtSTKMaster::stkMasterColumns()) {
        ++n;
        // The running number makes values differ between columns: Units, the 19th, gets 19, and
        // Weight, the 23rd, gets 23.25. The fraction also shows a real that passed through an
        // integer on its way.
        if (c.text) hq[c.column.name] = "t" + QString::number(n);
        if (c.integer) hq[c.column.name] = QString::number(n);
        if (c.real) hq[c.column.name] = QString::number(n) + ".25";
    }
    // The key has to be put back to what the trigger names, or the item would not be found. The
    // apostrophe in the description tests the quoting on the way through the batch.
    hq["CO"] = "01";
    hq["Branch"] = "002";
    hq["StockCode"] = "A1";
    hq["LinkCode"] = "";
    hq["StockType"] = "S";
    hq["SizeItem"] = "N";
    hq["Description1"] = "Kid's shoe";
    hq["DTODate"] = "2026/11/02";
    hq["CreateDate"] = "2025/01/03";
    item(Role::HQ, hq);
    const qint64 id = trigger();
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.triggerMessage(id), "Transaction Successful");
    const auto hqRow = site.query(Role::HQ, "SELECT * FROM STKMaster");
    const auto brRow = site.query(Role::Branch, "SELECT * FROM STKMaster");
    ASSERT_EQ(brRow.rows.size(), 1);
    // Expected at the branch in place of head office's values: a new row starts with these, not
    // with head office's bin location, bin minimum and two flags.
    const Values kept{
        {"GRVBinLocation", ""}, {"BinlocMin", "0"}, {"MiscBuyoutItem", "N"}, {"DeliveryItem", "N"}};
    // Both results come from SELECT *, so one index serves both rows as long as the two sides
    // declare the columns in the same order.
    for (int i = 1; i < hqRow.columns.size(); ++i) {  // RecID aside
        const QString name = hqRow.columns[i].name;
        const QString there = db::DbField({}, hqRow.rows[0][i], false).asString();
        const QString here = db::DbField({}, brRow.rows[0][i], false).asString();
        // Falls back to head office's value for a column that is not in the short list, so one
        // line checks both rules.
        EXPECT_EQ(here, kept.value(name, there)) << name.toStdString();
    }
    // Date, time and user of the audit row are those of head office's item. DTOTime and DTOUser
    // still hold their generated texts, so values taken from the branch's clock or user would not
    // match.
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT ModCode, FormCode, StockCode, FieldName, Fielddesc, DTODate, DTOTime, "
                   "DTOUser FROM SYSAUDIT"),
              QStringList{"STK|STKMST|A1|INSERT|INSERT NEW STOCK ITEM|2026/11/02|" + hq["DTOTime"] +
                          "|" + hq["DTOUser"]});
}

// The update writes every column of head office's row but those the branch keeps: a distinct
// value in every column on each side shows any column written that should not be, or missed.
TEST_F(StkMaster, UpdateWritesEveryColumnButThoseTheBranchKeeps) {
    // Two rows with no generated value in common: Units is 19 at head office and 1019 at the
    // branch, Weight 23.25 and 1023.5.
    Values hq, br;
    int n = 0;
    for (const auto& c : vtSTKMaster::stkMasterColumns()) {
        ++n;
        const QString name = c.column.name;
        if (c.text) hq[name] = "t" + QString::number(n), br[name] = "b" + QString::number(n);
        if (c.integer) hq[name] = QString::number(n), br[name] = QString::number(1000 + n);
        if (c.real)
            hq[name] = QString::number(n) + ".25", br[name] = QString::number(1000 + n) + ".5";
    }
    // Both rows need the same key, or the item would be inserted beside the branch's row and not
    // update it.
    for (Values* v : {&hq, &br}) {
        (*v)["CO"] = "01";
        (*v)["Branch"] = "002";
        (*v)["StockCode"] = "A1";
        (*v)["LinkCode"] = "";
        (*v)["StockType"] = "S";
        (*v)["SizeItem"] = "N";
    }
    hq["DTODate"] = "2026/11/02", br["DTODate"] = "2025/01/01";
    hq["CreateDate"] = "2025/01/03", br["CreateDate"] = "2024/02/04";
    item(Role::Branch, br);
    item(Role::HQ, hq);
    const qint64 id = trigger();
    site.runQueue();
    // Stops here on failure with the trigger's own message, which says more than a long list of
    // column differences.
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();

    // Without parameter 27 the branch keeps its last and average costs too.
    const QStringList kept = {"CO",
                              "Branch",
                              "StockType",
                              "StockCode",
                              "LinkCode",
                              "Binlocation",
                              "GRVBinLocation",
                              "BinlocMin",
                              "BinlocRate",
                              "RebateAvgExcl",
                              "RebateLastExcl",
                              "CostCode",
                              "MinQty",
                              "MaxQty",
                              "LastCountedDate",
                              "LastSaleDate",
                              "AverageSTK",
                              "AvgSalesQty",
                              "ItemID",
                              "WooID",
                              "MiscBuyoutItem",
                              "DeliveryItem",
                              "LastCostExcl",
                              "LastCostIncl",
                              "AvgCostExcl",
                              "AvgCostIncl"};
    // Of the 26 names above, 22 are the columns missing from the update's list of 195 (217 less
    // 195). The other four, the last and average costs, belong to that list but are held back
    // while parameter 27 is not set.
    const auto hqRow = site.query(Role::HQ, "SELECT * FROM STKMaster");
    const auto brRow = site.query(Role::Branch, "SELECT * FROM STKMaster WHERE StockCode = 'A1'");
    ASSERT_EQ(brRow.rows.size(), 1);
    for (const auto& c : vtSTKMaster::stkMasterColumns()) {
        const QString name = c.column.name;
        int i = 0;
        // Finds the column's position by name and ignores case, so the check does not hang on how
        // the schema spells it. The assertion after the loop stops an unmatched name from indexing
        // past the row's end.
        while (i < hqRow.columns.size() &&
               hqRow.columns[i].name.compare(name, Qt::CaseInsensitive) != 0)
            ++i;
        ASSERT_LT(i, hqRow.columns.size()) << name.toStdString();
        const QString there = db::DbField({}, hqRow.rows[0][i], false).asString();
        const QString here = db::DbField({}, brRow.rows[0][i], false).asString();
        // A kept column must still show the branch's generated value, any other head office's. A
        // column wrongly written and a column missed thus both fail, under their own name.
        EXPECT_EQ(here, kept.contains(name, Qt::CaseInsensitive) ? br[name] : there)
            << name.toStdString();
    }
}

// Head office's integers past 32 bits arrive whole, on the insert as on the update, where both
// sides declare the columns 64-bit.
TEST_F(StkMaster, LargeIntegersArriveWholeOnInsertAndUpdate) {
    // The column is dropped and added again because SQLite cannot change a column's declared type
    // in place. Both sides get the same treatment, so their columns still agree.
    for (Role r : {Role::HQ, Role::Branch})
        for (const char* c : {"ItemID", "LeadTimeDays"})
            site.exec(r, QString("ALTER TABLE STKMaster DROP COLUMN %1 ; "
                                 "ALTER TABLE STKMaster ADD COLUMN %1 BIGINT DEFAULT 0")
                             .arg(c));
    // Values chosen to change visibly if cut to 32 bits: 4294967296 would become 0 and 5000000001
    // would become 705032705.
    item(Role::HQ, {{"ItemID", "5000000001"}, {"LeadTimeDays", "4294967296"}});
    qint64 id = trigger();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("ItemID || '|' || LeadTimeDays"), "5000000001|4294967296");
    // Raises LeadTimeDays by one, and again a 32-bit cut would show, as 1. ItemID is among the
    // columns an update leaves to the branch, so it is expected to stay at the value the insert
    // brought.
    site.exec(Role::HQ, "UPDATE STKMaster SET LeadTimeDays = 4294967297");
    id = trigger();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branch("ItemID || '|' || LeadTimeDays"), "5000000001|4294967297");
}

// Units of zero fail the record's own check, whose text becomes the trigger's message unchanged.
// The refusal comes before anything is written, so there is no audit row either.
TEST_F(StkMaster, RefusedNewItemWritesNothing) {
    item(Role::HQ, {{"Units", "0"}});
    const qint64 id = trigger();
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "5 - Units/Pack is Blank");
    EXPECT_EQ(site.count(Role::Branch, "STKMaster"), 0);
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}

TEST_F(StkMaster, UpdateAuditsTheSixWatchedFieldsAndKeepsBranchColumns) {
    // With parameter 27 set to Y the average and last costs are copied, so their new values are
    // expected below.
    param("", "27", "Y", "");
    item(Role::Branch, {{"Description1", "Tea"},
                        {"Description2", "Box"},
                        {"BuyCostExcl", "5"},
                        {"AvgCostExcl", "6"},
                        {"LastCostExcl", "10"},
                        {"Units", "1"},
                        {"Binlocation", "B-7"},
                        {"MinQty", "3"},
                        {"StockType", "S"}});
    // All nine values differ from the branch's. Binlocation, MinQty and StockType belong to the
    // columns the branch keeps, so B-7, 3 and S must survive.
    item(Role::HQ, {{"Description1", "Green tea"},
                    {"Description2", "Big box"},
                    {"BuyCostExcl", "5.5"},
                    {"AvgCostExcl", "6.5"},
                    {"LastCostExcl", "11"},
                    {"Units", "12"},
                    {"Binlocation", "HQ"},
                    {"MinQty", "9"},
                    {"StockType", "K"}});
    const qint64 id = trigger();
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(
        rows(Role::Branch,
             "SELECT Description1, Description2, BuyCostExcl, AvgCostExcl, LastCostExcl, Units, "
             "Binlocation, MinQty, StockType FROM STKMaster"),
        QStringList{"Green tea|Big box|5.5|6.5|11|12|B-7|3|S"});
    // The rows come in a fixed order, descriptions first and units last. The three kept columns
    // leave no audit row although head office's values differ.
    EXPECT_EQ(audit(), (QStringList{"Description1|Description LINE 1|Tea|Green tea|0|0",
                                    "Description2|Description LINE 2|Box|Big box|0|0",
                                    "BUYCOSTEXCL|BUYING COST EXCLUSIVE|||5|5.5",
                                    "AVGCOSTEXCL|AVERAGE COST EXCLUSIVE|||6|6.5",
                                    "LASTCOSTEXCL|LAST COST EXCLUSIVE|||10|11",
                                    "UNITS|UNITS PER PACK|||1|12"}));
    // Tells, after the run, which of the two cost groups the last item copied; both differ here
    // and the parameter allows it.
    EXPECT_TRUE(SysStkMaster::stkms_CostsCopied().average);
    EXPECT_TRUE(SysStkMaster::stkms_CostsCopied().last);
}

// Covers the two conditions together. The parameter is trimmed but case counts: " Y " switches the
// copy on and "y" does not. Under it the average cost is copied because 6 and 6.5 differ, while 10
// and 10.000000000001 count as the same.
TEST(StkMasterCostRule, CostsAreCopiedOnlyUnderParameter27AndBeyondTolerance) {
    struct Case {
        const char* param;
        bool copies;
    } cases[] = {
        {nullptr, false}, {"N", false}, {"y", false}, {"Y", true}, {" Y ", true},
    };
    for (const auto& c : cases) {
        // A new site per case, so the parameter row and the item of one case do not reach the
        // next.
        Stock s;
        if (c.param) s.param("", "27", c.param, "");
        // Average cost differs; last cost differs only within the tolerance.
        s.item(Role::Branch, {{"Description1", "Tea"},
                              {"AvgCostExcl", "6"},
                              {"AvgCostIncl", "6.9"},
                              {"LastCostExcl", "10"},
                              {"LastCostIncl", "11.5"}});
        // The inclusive last cost differs plainly, 11.6 against 11.5, yet must not be copied: the
        // exclusive cost decides for the pair. The description differs in case alone, which is
        // enough to be written but not to be audited.
        s.item(Role::HQ, {{"Description1", "TEA"},
                          {"AvgCostExcl", "6.5"},
                          {"AvgCostIncl", "7.475"},
                          {"LastCostExcl", "10.000000000001"},
                          {"LastCostIncl", "11.6"}});
        const qint64 id = s.trigger();
        s.site.runQueue();
        const std::string label = c.param ? c.param : "(none)";
        EXPECT_EQ(s.site.triggerStatus(id), "9") << label;
        // In the copying cases the average pair moves to 6.5 and 7.475 together, and the last pair
        // stays at 10 and 11.5. The description becomes TEA whatever the parameter says.
        EXPECT_EQ(s.rows(Role::Branch,
                         "SELECT Description1, AvgCostExcl, AvgCostIncl, LastCostExcl, "
                         "LastCostIncl FROM STKMaster"),
                  QStringList{c.copies ? "TEA|6.5|7.475|10|11.5" : "TEA|6|6.9|10|11.5"})
            << label;
        // The audit compares exactly and ignores letter case of descriptions.
        EXPECT_EQ(s.rows(Role::Branch, "SELECT FieldName FROM SYSAUDIT ORDER BY RecID"),
                  (QStringList{"AVGCOSTEXCL", "LASTCOSTEXCL"}))
            << label;
        // The flags follow what was copied, not what was audited: last stays false even under Y,
        // because its difference lies within the tolerance.
        EXPECT_EQ(SysStkMaster::stkms_CostsCopied().average, c.copies) << label;
        EXPECT_FALSE(SysStkMaster::stkms_CostsCopied().last) << label;
    }
}

TEST(StkMasterCostRule, SameCostAllowsARelativeTolerance) {
    using SysStkMaster::stkms_SameCost;
    // The difference is 1E-12 on a cost of 10, far below what a price can express; such a
    // remainder comes from floating-point arithmetic.
    EXPECT_TRUE(stkms_SameCost(10.000000000001, 10));
    EXPECT_TRUE(stkms_SameCost(0, 1E-12));
    // Near zero a purely relative tolerance would shrink to nothing, so a small fixed allowance
    // holds there: 1E-12 still counts as equal and 2E-12 does not.
    EXPECT_FALSE(stkms_SameCost(0, 2E-12));
    // A difference of 1E-8 on 10 is beyond the tolerance, which marks its upper side for ordinary
    // amounts.
    EXPECT_FALSE(stkms_SameCost(10.00000001, 10));
    EXPECT_TRUE(stkms_SameCost(-5, -5));
}

// The audit row and the balance row are in the item's batch: either refused, nothing of the item
// is written.
TEST(StkMasterBatch, FailedBatchLeavesTheBranchAsItWas) {
    // Two ways to make a late statement of the batch fail: the audit table is gone, or a database
    // trigger aborts the insert of the balance row. The item's own statement would succeed in
    // both, so the test shows that it is rolled back.
    struct Cause {
        const char* name;
        const char* branchChange;
    } causes[] = {
        {"audit row", "DROP TABLE SYSAUDIT"},
        {"balance row",
         "CREATE TRIGGER Refuse BEFORE INSERT ON STKBalance BEGIN SELECT RAISE(ABORT, "
         "'refused'); END"},
    };
    // Runs each cause against an update and an insert, since the batch opens with a different
    // statement in the two.
    for (const Cause& cause : causes)
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(cause.name);
            Stock s;
            // Makes application 7 an active web shop, so the batch also carries the web shop
            // tables and the test can see them rolled back with the item.
            SysVoz::sAppType = "WC";
            SysVoz::sAppActive = "Y";
            SysVoz::sAppID = 7;
            if (existing) s.item(Role::Branch, {{"Description1", "Tea"}});
            s.item(Role::HQ, {{"Description1", "Green tea"}});
            // The branch holds tag 1 and head office tag 2. Had the batch been kept in part, the
            // old tag would be gone or the new one present.
            s.insert(Role::Branch, "WooProductTags",
                     {{"AppId", "7"}, {"StockCode", "A1"}, {"TagId", "1"}, {"Name", "old"}});
            s.insert(Role::HQ, "WooProductTags",
                     {{"AppId", "7"}, {"StockCode", "A1"}, {"TagId", "2"}, {"Name", "new"}});
            // Comes after the rows are in place; the damage must hit the batch and not the test's
            // own inserts.
            s.site.exec(Role::Branch, cause.branchChange);
            const qint64 id = s.trigger();
            s.site.runQueue();

            EXPECT_EQ(s.site.triggerStatus(id), "2");
            // Compares the start alone, because the text after it is the database's and differs by
            // cause.
            EXPECT_TRUE(s.site.triggerMessage(id).startsWith(
                "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "))
                << s.site.triggerMessage(id).toStdString();
            EXPECT_EQ(s.rows(Role::Branch, "SELECT Description1 FROM STKMaster"),
                      existing ? QStringList{"Tea"} : QStringList{});
            EXPECT_EQ(s.rows(Role::Branch, "SELECT TagId, Name FROM WooProductTags"),
                      QStringList{"1|old"});
            // The refused batch is written to this file, which lets the test check that the item,
            // the tags and the balance row were sent as one piece.
            QFile f(s.site.folder() + "/SQLError.TXT");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray batch = f.readAll();
            // An existing item is updated by its RecID, which is 1 as the first row of a new
            // table; a missing one is inserted with the column list.
            EXPECT_TRUE(batch.contains(existing ? "' WHERE [RecID] = '1' ;"
                                                : "INSERT INTO STKMaster ( [CO], [Branch], "));
            EXPECT_TRUE(batch.contains(
                "DELETE FROM WooProductTags WHERE [AppId] = '7'   AND [StockCode] = 'A1' ;"));
            EXPECT_TRUE(batch.contains("IF EXISTS ( SELECT [RecID] FROM STKBalance WITH (NOLOCK)"));
            // Holds for both causes: with the audit table gone, too, no balance row may stay
            // behind.
            EXPECT_EQ(s.site.count(Role::Branch, "STKBalance"), 0);
        }
}

// A column head office lacks must fail the item and not be copied as an empty value, on the update
// as on the insert.
TEST(StkMasterBatch, HeadOfficeRowWithoutAListedColumnFailsTheRowByName) {
    for (const bool existing : {true, false}) {
        Stock s;
        if (existing) s.item(Role::Branch, {{"Description1", "Tea"}});
        s.item(Role::HQ, {{"Description1", "Green tea"}});
        s.site.exec(Role::HQ, "ALTER TABLE STKMaster DROP COLUMN KitPrint");
        const qint64 id = s.trigger();
        // Queued behind the failing row to show that one failure does not stop the run. Removing
        // an item the branch does not have is enough for a trigger that succeeds.
        const qint64 next = s.trigger("STKMSD", "ZZ");
        s.site.runQueue();

        EXPECT_EQ(s.site.triggerStatus(id), "2");
        // Names the table and the missing column, so the message alone tells which schema lags
        // behind.
        EXPECT_EQ(s.site.triggerMessage(id),
                  "[stkms_Process] Table STKMaster has no column KitPrint");
        EXPECT_EQ(s.rows(Role::Branch, "SELECT Description1 FROM STKMaster"),
                  existing ? QStringList{"Tea"} : QStringList{});
        EXPECT_EQ(s.site.count(Role::Branch, "SYSAUDIT"), 0);
        EXPECT_EQ(s.site.triggerStatus(next), "9");  // the queue goes on
    }
}

// A missing item means different things to the two triggers. For a removal the goal is already
// reached, so it ends as done; a copy has no source and fails with the code in its message.
TEST_F(StkMaster, ItemThatEitherSideLacks) {
    const qint64 removal = trigger("STKMSD", "NOPE");
    const qint64 copy = trigger("STKMS", "NOPE");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(removal), "9");
    EXPECT_EQ(site.triggerStatus(copy), "2");
    EXPECT_EQ(site.triggerMessage(copy),
              "[stkms_GetSourceData] \"STKMS\" - Stock item data not found for code \"NOPE\"");
    // Counts cannot be negative, so a sum of zero proves both tables empty, and the removal of an
    // unknown item leaves no audit row.
    EXPECT_EQ(site.count(Role::Branch, "STKMaster") + site.count(Role::Branch, "SYSAUDIT"), 0);
}

// A branch read of the item that fails, or whose row lacks a column the item needs, fails the
// row with the read's text; the branch's item stays as it was.
TEST(StkMasterBranchReads, AFailedReadFailsTheRowAndChangesNothing) {
    // Each case damages one thing the branch must read. The first two hit the item itself during a
    // copy, by making the table or one cost column unreadable; the last two hit the transactions
    // and the stock a removal asks about. A read that fails must not pass for "no stock" or "no
    // transactions", or the item would be deleted.
    struct Case {
        const char* label;
        const char* code;
        const char* breakSql;
        const char* itemTable;  // where the branch's item is left
        const char* message;    // the start of the row's message
    } cases[] = {
        {"item unreadable", "STKMS", "ALTER TABLE STKMaster RENAME TO STKMasterOld", "STKMasterOld",
         "[stkms_FindTargetData] SQL Error Reading local object \"STKMaster\". Details: "},
        {"item without its cost", "STKMS", "ALTER TABLE STKMaster DROP COLUMN AvgCostExcl",
         "STKMaster",
         "[stkms_FindTargetData] SQL Error Reading local object \"STKMaster\". Details: Field "
         "'AvgCostExcl' not found"},
        {"transactions unreadable", "STKMSD", "DROP TABLE STKTxan", "STKMaster",
         "[stkms_FindTxans] SQL Error Reading object \"STKTxan\". Details: "},
        {"stock unreadable", "STKMSD", "DROP TABLE STKBalance", "STKMaster",
         "[stkms_GetOnhand] SQL Error Reading object \"STKBalance\". Details: "},
    };
    for (const auto& c : cases) {
        Stock s;
        s.item(Role::Branch, {{"Description1", "Tea"}});
        s.item(Role::HQ, {{"Description1", "Green tea"}});
        // Applied after the inserts, which need the tables whole.
        s.site.exec(Role::Branch, c.breakSql);
        const qint64 id = s.trigger(c.code);
        s.site.runQueue();

        EXPECT_EQ(s.site.triggerStatus(id), "2") << c.label;
        EXPECT_TRUE(s.site.triggerMessage(id).startsWith(c.message))
            << c.label << ": " << s.site.triggerMessage(id).toStdString();
        // Read from the table's new name where the case renamed it. Tea shows that no copy took
        // place, and status A that the removal neither deleted nor marked the item.
        EXPECT_EQ(
            s.rows(Role::Branch, QString("SELECT Description1, Status FROM %1").arg(c.itemTable)),
            QStringList{"Tea|A"})
            << c.label;
        EXPECT_EQ(s.site.count(Role::Branch, "SYSAUDIT"), 0) << c.label;
    }
}

// Stock is judged by the sum over the warehouses: 5 and -5 cancel out and the item is deleted,
// while 3 or -2 alone keeps it. One transaction keeps it even without stock. That last case also
// spells the trigger code STKMSd, which must be taken as a removal too.
TEST(StkMasterRemoval, DeletedWithoutStockOrTransactionsElseMarked) {
    struct Case {
        QStringList onhand;
        bool txan;
        const char* code;
        bool deleted;
    } cases[] = {
        {{}, false, "STKMSD", true},      {{"3"}, false, "STKMSD", false},
        {{"-2"}, false, "STKMSD", false}, {{"5", "-5"}, false, "STKMSD", true},
        {{}, true, "STKMSd", false},
    };
    for (const auto& c : cases) {
        Stock s;
        // Two link codes of A1 are removed by one trigger, so the removal goes by stock code; B9
        // is the bystander that must remain.
        s.item(Role::Branch, {{"LinkCode", ""}});
        s.item(Role::Branch, {{"LinkCode", "L2"}});
        s.item(Role::Branch, {{"StockCode", "B9"}});
        s.insert(Role::Branch, "STKPrice",
                 {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"PriceCode", "P1"}});
        // A1 as a component of KIT1. This row is deleted with the item, unlike the next one, where
        // A1 is the kit itself.
        s.insert(Role::Branch, "STKKitMaster",
                 {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "KIT1"}, {"KitStockCode", "A1"}});
        s.insert(Role::Branch, "STKKitMaster",
                 {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"KitStockCode", "C3"}});
        // A1 as the alternative code of another item, which would point to nothing once A1 is
        // gone.
        s.insert(Role::Branch, "STKAltStockCodes",
                 {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "X5"}, {"AltStockCode", "A1"}});
        s.insert(Role::Branch, "STKAltBarcodes",
                 {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"BarCode", "600"}});
        int wh = 0;
        // The warehouse number counts up from 1, so two quantities become rows of two warehouses
        // and can be added up.
        for (const auto& qty : c.onhand)
            s.insert(Role::Branch, "STKBalance",
                     {{"CO", "01"},
                      {"Branch", "002"},
                      {"StockCode", "A1"},
                      {"WH", QString::number(++wh)},
                      {"Onhand", qty}});
        if (c.txan)
            s.insert(Role::Branch, "STKTxan",
                     {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "A1"}, {"TxTp", "STKGRV"}});
        const qint64 id = s.trigger(c.code);
        s.site.runQueue();

        const std::string label = c.onhand.join(',').toStdString() + (c.txan ? " txan" : "");
        EXPECT_EQ(s.site.triggerStatus(id), "9") << label;
        EXPECT_EQ(s.site.count(Role::Branch, "STKMaster", "StockCode = 'B9'"), 1) << label;
        if (c.deleted) {
            EXPECT_EQ(s.site.count(Role::Branch, "STKMaster", "StockCode = 'A1'"), 0) << label;
            for (const char* t : {"STKPrice", "STKBalance", "STKAltBarcodes"})
                EXPECT_EQ(s.site.count(Role::Branch, t, "StockCode = 'A1'"), 0) << label << t;
            EXPECT_EQ(s.site.count(Role::Branch, "STKKitMaster", "KitStockCode = 'A1'"), 0)
                << label;
            EXPECT_EQ(s.site.count(Role::Branch, "STKAltStockCodes", "AltStockCode = 'A1'"), 0)
                << label;
            EXPECT_EQ(s.site.count(Role::Branch, "STKKitMaster", "StockCode = 'A1'"), 1)
                << label;  // its own kit rows
        } else {
            // Both link codes carry the mark D, and the rows that hang on the item stay, as the
            // price row checked next shows.
            EXPECT_EQ(s.rows(Role::Branch, "SELECT Status FROM STKMaster WHERE StockCode = 'A1'"),
                      (QStringList{"D", "D"}))
                << label;
            EXPECT_EQ(s.site.count(Role::Branch, "STKPrice", "StockCode = 'A1'"), 1) << label;
        }
        // One audit row covers both link codes, and its text tells a deletion from a mark.
        EXPECT_EQ(
            s.rows(Role::Branch, "SELECT FieldName, Fielddesc, StockCode, DTOUser FROM SYSAUDIT"),
            QStringList{
                QString("DELETE|") +
                (c.deleted ? "ITEM DELETED FROM STOCK FILE" : "ITEM MARKED AS PENDING DELETE") +
                "|A1|ruZARiZid"})
            << label;
    }
}

// An item removed for good takes its rows of all twelve tables with it; another item's rows stay.
TEST_F(StkMaster, RemovalDeletesTheItemFromEveryTableThatHoldsIt) {
    // Pairs of a table and the column through which it refers to the item. STKAltStockCodes
    // appears twice because an item may stand on either side, and STKKitMaster is matched by
    // component.
    const char* const tables[][2] = {
        {"STKMaster", "StockCode"},           {"STKPrice", "StockCode"},
        {"STKBalance", "StockCode"},          {"STKBalHist", "StockCode"},
        {"STKBalBins", "StockCode"},          {"STKBalHistBins", "StockCode"},
        {"STKKitMaster", "KitStockCode"},     {"STKMstSizes", "StockCode"},
        {"STKAltBarcodes", "StockCode"},      {"STKAltStockCodes", "StockCode"},
        {"STKAltStockCodes", "AltStockCode"}, {"STKAltSuppliers", "StockCode"},
    };
    // A row for A1 and its twin for B9 per pair, holding little more than the key. The balance
    // rows give no quantity and no transaction is added, so nothing stands against the deletion.
    for (const auto& t : tables)
        for (const char* code : {"A1", "B9"})
            insert(Role::Branch, t[0], {{"CO", "01"}, {"Branch", "002"}, {t[1], code}});
    const qint64 id = trigger("STKMSD");
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    for (const auto& t : tables) {
        EXPECT_EQ(site.count(Role::Branch, t[0], QString(t[1]) + " = 'A1'"), 0)
            << t[0] << "." << t[1];
        // Deleting by the wrong column, or without a condition, would take B9's rows too.
        EXPECT_GE(site.count(Role::Branch, t[0], QString(t[1]) + " = 'B9'"), 1)
            << t[0] << "." << t[1];
    }
}

// Separates two things: web shop rows are copied for the site's own application, 7, whereas
// notifications go to the applications that are active on the platform. The branch's rows for
// application 9 must therefore stay untouched although 9 is notified.
TEST_F(StkMaster, WebShopTablesAndNotificationsForEveryActiveApplication) {
    // Lower case and surrounding blanks are deliberate; type and switch must be recognised in
    // spite of them.
    SysVoz::sAppType = "wc";
    SysVoz::sAppActive = " Y ";
    SysVoz::sAppID = 7;
    param("SYS", "222", "y");
    // Of the four applications 11 is inactive and 12 is on another platform, so 9 and 7 remain.
    // They stand in this order to make the order of the notifications visible.
    for (const auto& app : {Values{{"AppID", "9"}, {"Platform", "WC"}, {"AppActive", "Y"}},
                            Values{{"AppID", "11"}, {"Platform", "WC"}, {"AppActive", "N"}},
                            Values{{"AppID", "12"}, {"Platform", "XX"}, {"AppActive", "Y"}},
                            Values{{"AppID", "7"}, {"Platform", "WC"}, {"AppActive", "Y"}}})
        insert(Role::Branch, "SysAppSettings", app);
    item(Role::HQ, {});
    // Shared columns of the attribute rows; AppId is added for each insert. The apostrophe and the
    // bar in Options must pass unchanged.
    const Values attr{{"StockCode", "A1"},      {"ProductId", "100"}, {"AttributeId", "5"},
                      {"Position", "2"},        {"Visible", "1"},     {"Variation", "0"},
                      {"Options", "Red|Blue's"}};
    Values hqAttr = attr;
    hqAttr["AppId"] = "7";
    insert(Role::HQ, "WooProductAttributes", hqAttr);
    // The same map is reused for application 9 with attribute 6, which must not arrive at the
    // branch.
    hqAttr["AppId"] = "9";
    hqAttr["AttributeId"] = "6";
    insert(Role::HQ, "WooProductAttributes", hqAttr);
    insert(Role::HQ, "WooProductAttributeTerms",
           {{"AppID", "7"}, {"StockCode", "A1"}, {"TermID", "3"}, {"IsDefault", "1"}});
    insert(Role::Branch, "WooProductAttributes",
           {{"AppId", "7"}, {"StockCode", "A1"}, {"AttributeId", "99"}});
    insert(Role::Branch, "WooProductAttributes",
           {{"AppId", "9"}, {"StockCode", "A1"}, {"AttributeId", "98"}});
    // Head office has no tag for the item, so the replacement amounts to a deletion and the
    // branch's tag must go.
    insert(Role::Branch, "WooProductTags", {{"AppId", "7"}, {"StockCode", "A1"}, {"TagId", "4"}});
    const qint64 id = trigger();
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    // Attribute 99 gives way to head office's 5, and 98 of application 9 stays. Visible is 1 at
    // head office and -1 at the branch, the way this table stores true, while false stays 0.
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT AppId, ProductId, AttributeId, Position, Visible, Variation, Options "
                   "FROM WooProductAttributes ORDER BY AppId"),
              (QStringList{"7|100|5|2|-1|0|Red|Blue's", "9|0|98|0|0|0|"}));
    // IsDefault arrives as the plain 1, unlike the flags of the attribute table above.
    EXPECT_EQ(rows(Role::Branch, "SELECT AppID, TermID, IsDefault FROM WooProductAttributeTerms"),
              QStringList{"7|3|1"});
    EXPECT_EQ(site.count(Role::Branch, "WooProductTags"), 0);
    // Sorted by RecID, so 9 comes before 7 as the applications were entered, not by number. Date
    // and time come from the test site's fixed clock.
    EXPECT_EQ(
        rows(Role::Branch,
             "SELECT AppID, Status, CO, Branch, TxTp, StockCode, LinkCode, CreateDate, CreateTime, "
             "CreateUser, CreateMacID FROM OnlineSvrTrig ORDER BY RecID"),
        (QStringList{"9|0|01|002|STKMS|A1||2026/12/15|10:30:00|ZUZUZ|BRANCHPC",
                     "7|0|01|002|STKMS|A1||2026/12/15|10:30:00|ZUZUZ|BRANCHPC"}));

    // A removal announces itself too, with "y" as the switch.
    SysVoz::sAppActive = "y";
    // The first run put A1 at the branch, so this removal finds an item to delete.
    const qint64 removal = trigger("STKMSD");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(removal), "9");
    EXPECT_EQ(rows(Role::Branch,
                   "SELECT AppID, TxTp FROM OnlineSvrTrig WHERE TxTp = 'STKMSD' ORDER BY RecID"),
              (QStringList{"9|STKMSD", "7|STKMSD"}));
}

// The fault sits in one of the web shop tables, yet the item and the other tables must not change
// either, because head office's rows are read before the branch's are deleted.
TEST_F(StkMaster, UnreadableWebShopTableFailsTheRowAndDeletesNothing) {
    SysVoz::sAppType = "WC";
    SysVoz::sAppActive = "Y";
    SysVoz::sAppID = 7;
    item(Role::Branch, {{"Description1", "Tea"}});
    item(Role::HQ, {{"Description1", "Green tea"}});
    insert(Role::Branch, "WooProductAttributes",
           {{"AppId", "7"}, {"StockCode", "A1"}, {"AttributeId", "99"}});
    // Dropped at head office, the side the rows are read from.
    site.exec(Role::HQ, "DROP TABLE WooUpSellProducts");
    const qint64 id = trigger();
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(
        "[stkms_WooUpSellProducts] SQL Error Reading : WooUpSellProducts\r"))
        << site.triggerMessage(id).toStdString();
    // Attribute 99 would be gone if the deletes had been sent as the tables were read one after
    // another.
    EXPECT_EQ(site.count(Role::Branch, "WooProductAttributes"), 1);
    EXPECT_EQ(branch("Description1"), "Tea");
}

// Parameter 134 is compared as it stands, without trimming or folding case, unlike parameter 27,
// for which " Y " is enough.
TEST(StkMasterOfflineTills, TriggerRowsOnlyForParameter134ExactlyY) {
    struct Case {
        const char* value;
        int rows;
    } cases[] = {{"Y", 1}, {"y", 0}, {" Y", 0}};
    for (const auto& c : cases) {
        Stock s;
        s.param("", "134", c.value);
        // The trading branch and its offline till are the same in the three cases, so the
        // parameter's value alone explains the different counts.
        s.insert(
            Role::Branch, "SysBranch",
            {{"CO", "01"}, {"Branch", "002"}, {"TradingBranch", "Y"}, {"BranchCategory", "B"}});
        s.insert(Role::Branch, "POSTillMaster",
                 {{"CO", "01"}, {"Branch", "002"}, {"TillNo", "1"}, {"OfflineTill", "Y"}});
        s.item(Role::HQ, {});
        // The description differs from the item's own Tea, so the check below shows that the till
        // row takes it from the trigger.
        const qint64 id = s.trigger("STKMS", "A1", "Tea 100s");
        s.site.runQueue();
        EXPECT_EQ(s.site.triggerStatus(id), "9") << c.value;
        EXPECT_EQ(s.site.count(Role::Branch, "SvrTrig",
                               "TxTp = 'OTLSVR' AND SubAccount = 'STKMST' AND StockCode = 'A1' AND "
                               "Description1 = 'Tea 100s'"),
                  c.rows)
            << c.value;
    }
}

}  // namespace

// The steps after the item's batch: their failure is logged and the row, whose item committed,
// stays done. A picture the branch refuses, or cannot look up, is logged and the offline-till
// rows still follow.
TEST(StkMasterFollowUps, FailuresAreLoggedAndTheCommittedItemStaysDone) {
    // Builds a database trigger that aborts inserts into the given table while leaving it
    // readable, so the lookup works and the write fails.
    auto refused = [](const char* table) {
        return QString(
                   "CREATE TRIGGER Refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, "
                   "'refused'); END")
            .arg(table);
    };
    // The first case fails when the picture is written, the second when it is looked up, because
    // the renamed column breaks the query. Both expect no picture and still one till row, so the
    // later step does not depend on the earlier one.
    struct Case {
        const char* label;
        QString branchChange;
        const char* logged;
        int pictures, tillRows;
    } cases[] = {
        {"picture refused", refused("STKMstImages"),
         "[stkms_UploadImage] SQL Error Reading/Editing local object \"STKMstImages\". Details: ",
         0, 1},
        {"picture unreadable", "ALTER TABLE STKMstImages RENAME COLUMN Name TO PictureName",
         "[stkms_UploadImage] SQL Error Reading/Editing local object \"STKMstImages\". Details: "
         "no such column: Name",
         0, 1},
    };
    for (const auto& c : cases) {
        Stock s;
        s.param("", "134", "Y");
        s.insert(
            Role::Branch, "SysBranch",
            {{"CO", "01"}, {"Branch", "002"}, {"TradingBranch", "Y"}, {"BranchCategory", "B"}});
        s.insert(Role::Branch, "POSTillMaster",
                 {{"CO", "01"}, {"Branch", "002"}, {"TillNo", "1"}, {"OfflineTill", "Y"}});
        // Written as plain SQL because the picture is a blob literal, X'0102', while insertRow()
        // takes its values as strings.
        s.site.exec(Role::HQ,
                    "INSERT INTO STKMstImages (CO, StockCode, LinkCode, ImageType, ImageNo, "
                    "Uploaded, Src, Name, "
                    "Alt, ImageData) VALUES ('01', 'A1', '', 'jpg', 1, 'N', 'x/a.jpg', 'front', "
                    "'Front', X'0102')");
        // Done at the branch alone, so head office's picture is still read and the failure falls
        // on the branch's side.
        s.site.exec(Role::Branch, c.branchChange);
        s.item(Role::HQ, {});
        const qint64 id = s.trigger();
        s.site.runQueue();
        EXPECT_EQ(s.site.triggerStatus(id), "9") << c.label;
        EXPECT_EQ(s.site.count(Role::Branch, "STKMaster", "StockCode = 'A1'"), 1) << c.label;
        // The failure shows in the log and not in the trigger's status, which stays 9. The lines
        // are joined because the entry may stand anywhere among them.
        EXPECT_TRUE(SysVoz::logLines().join('\n').contains(c.logged)) << c.label;
        EXPECT_EQ(s.site.count(Role::Branch, "STKMstImages"), c.pictures) << c.label;
        EXPECT_EQ(s.site.count(Role::Branch, "SvrTrig", "TxTp = 'OTLSVR'"), c.tillRows) << c.label;
    }
}
