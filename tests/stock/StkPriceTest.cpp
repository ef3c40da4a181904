/*
 * Runs queued price triggers against a test site with a head-office and a branch database, then
 * checks what became of the branch's STKPrice row. A test seeds rows on either side, queues a
 * trigger, calls runQueue, and reads back the trigger's status and message along with the branch
 * tables. Status "9" goes with the runs expected to succeed and "2" with those expected to fail.
 * Seeding has to come before runQueue, since the assertions look at what that call leaves behind.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "platform/db/DbField.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using Values = QMap<QString, QString>;

namespace {

class StkPrice : public ::testing::Test {
  protected:
    void insert(Role r, const QString& table, const Values& v) { site.insertRow(r, table, v); }
    // The same CO, Branch, StockCode and LinkCode go into each row, so a head-office row and a
    // branch row differ only in the arguments given. Incl stays at 115 whatever excl is, so tests
    // tell the two sides apart by Excl.
    void price(Role r, const QString& excl, const QString& priceCode = "P1") {
        insert(r, "STKPrice",
               {{"CO", "01"},
                {"Branch", "002"},
                {"StockCode", "A1"},
                {"LinkCode", ""},
                {"PriceCode", priceCode},
                {"Description", "Retail"},
                {"Excl", excl},
                {"Incl", "115"},
                {"MUP", "25"},
                {"Rounding", "1"},
                {"DTOUser", "HQUSER"}});
    }
    // The key fields must match those written by price(), or the trigger would name a different
    // row. This only queues the work; the returned id is what the tests use to look up the
    // outcome.
    qint64 trigger(const QString& code, const QString& priceCode = "P1") {
        return site.addTrigger(code,
                               {{"StockCode", "A1"}, {"LinkCode", ""}, {"PriceCode", priceCode}});
    }
    QString branchExcl() {
        return site.scalar(Role::Branch, "SELECT Excl FROM STKPrice WHERE PriceCode = 'P1'");
    }
    // Sets the web shop up for app 7, with the same id in SysVoz and in SysAppSettings. It leaves
    // WooProducts alone, so each test decides whether item A1 is listed. The parameter holds "p1"
    // in lower case while prices use "P1", so the copy test also shows that the match ignores
    // case.
    void webShop() {
        SysVoz::sAppType = "wc";
        SysVoz::sAppActive = "Y";
        SysVoz::sAppID = 7;
        insert(Role::Branch, "SysAppSettings",
               {{"AppID", "7"}, {"Platform", "WC"}, {"AppActive", "Y"}});
        insert(Role::Branch, "SYSParameter",
               {{"CO", "01"},
                {"Branch", ""},
                {"ModCode", ""},
                {"ParamNo", "62"},
                {"ParamValue", "p1"}});
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own TestSite.
    TestSite site;
};

TEST_F(StkPrice, RemovalOfAPriceTheBranchLacksSucceedsWithoutAudit) {
    price(Role::Branch, "50", "P2");
    const qint64 id = trigger("stkspd");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    // The surviving row is P2: a removal for P1 must not touch other price codes of the same item.
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 1);
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}

// The removal code in each letter case that reaches the price handler: its sixth letter in either
// case removes the price.
class StkPriceRemoval : public StkPrice, public ::testing::WithParamInterface<const char*> {};

TEST_P(StkPriceRemoval, DeletesTheBranchPriceEvenWhenHeadOfficeHasIt) {
    price(Role::Branch, "50");
    price(Role::HQ, "100");
    const qint64 id = trigger(QString::fromLatin1(GetParam()));
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 0);
}

// The two codes differ only in the case of their last letter, so the name generator spells the
// case out to give each instance a readable, distinct name.
INSTANTIATE_TEST_SUITE_P(Codes, StkPriceRemoval, ::testing::Values("STKSPD", "STKSPd"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param[5] == 'D' ? "UpperCase" : "LowerCaseD");
                         });

TEST_F(StkPrice, CopyReplacesThePriceWithAuditRowAndWebShopNotification) {
    webShop();
    insert(Role::Branch, "WooProducts", {{"AppID", "7"}, {"StockCode", "A1"}, {"LinkCode", ""}});
    price(Role::Branch, "50");
    price(Role::HQ, "100.25");
    const qint64 id = trigger("STKSP");
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 1);
    EXPECT_EQ(branchExcl(), "100.25");
    // DTOUser must be the server name, not the "HQUSER" seeded at head office, while the other two
    // columns are copied unchanged.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT Description || '|' || Rounding || '|' || DTOUser FROM STKPrice"),
              "Retail|1|" + SysVoz::sSvrName);
    EXPECT_EQ(
        site.scalar(
            Role::Branch,
            "SELECT FormCode || '|' || Account || '|' || FieldName || '|' || FieldDesc || '|' || "
            "OldValue || '|' || NewValue FROM SYSAUDIT"),
        "STKPRC|P1|Price|Add/Update Selling Price : P1|50|100.25");
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT TxTp || '|' || StockCode || '|' || PriceCode || '|' || AppID "
                          "FROM OnlineSvrTrig"),
              "STKSP|A1|P1|7");
}

TEST_F(StkPrice, NoNotificationWhenTheItemIsNotInTheWebShopOrThePriceCodeDiffers) {
    webShop();
    price(Role::HQ, "100", "P1");
    price(Role::HQ, "90", "P2");
    // Listed for app 8 while the active app is 7, so the first trigger has the right price code
    // but no matching listing. The second has the listing, but P2 differs from the configured p1.
    insert(Role::Branch, "WooProducts", {{"AppID", "8"}, {"StockCode", "A1"}, {"LinkCode", ""}});
    const qint64 unlisted = trigger("STKSP", "P1");
    site.runQueue();
    insert(Role::Branch, "WooProducts", {{"AppID", "7"}, {"StockCode", "A1"}, {"LinkCode", ""}});
    const qint64 otherCode = trigger("STKSP", "P2");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(unlisted), "9");
    EXPECT_EQ(site.triggerStatus(otherCode), "9");
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 2);
    // The branch had neither price beforehand, so both audit rows record an old value of 0.
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT", "OldValue = 0"), 2);
    EXPECT_EQ(site.count(Role::Branch, "OnlineSvrTrig"), 0);
}

TEST_F(StkPrice, PriceHeadOfficeNoLongerHasIsDeletedAndTheRowFails) {
    price(Role::Branch, "50");
    // Head office can be read but has no such row, which removes the branch price even though the
    // trigger ends in "2". A failed read, tested next, must leave the price alone.
    const qint64 id = trigger("STKSP");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id),
              "[stksp_GetSourceData] Stock price not found for price code \"P1\"");
    EXPECT_EQ(site.count(Role::Branch, "STKPrice"), 0);
}

TEST_F(StkPrice, FailedHeadOfficeReadOrInsertLeavesTheBranchPrice) {
    price(Role::Branch, "50");
    // The head-office row lacks a column the insert needs; then head office has no table at all.
    site.exec(Role::HQ, "DROP TABLE STKPrice");
    site.exec(Role::HQ,
              "CREATE TABLE STKPrice (CO TEXT, Branch TEXT, StockCode TEXT, LinkCode TEXT, "
              "PriceCode TEXT, Excl REAL)");
    site.exec(Role::HQ, "INSERT INTO STKPrice VALUES ('01','002','A1','','P1',100)");
    const qint64 missingColumn = trigger("STKSP");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(missingColumn), "2");
    EXPECT_TRUE(site.triggerMessage(missingColumn).contains("Description"))
        << site.triggerMessage(missingColumn).toStdString();
    // The old price of 50 must outlast the failed insert, so a replacement may not leave the
    // branch without a price.
    EXPECT_EQ(branchExcl(), "50");

    site.exec(Role::HQ, "DROP TABLE STKPrice");
    const qint64 unreadable = trigger("STKSP");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(unreadable), "2");
    EXPECT_TRUE(site.triggerMessage(unreadable)
                    .startsWith("[stksp_GetSourceData] SQL Error Reading remote database object "
                                "\"STKPrice\". Details: "));
    EXPECT_EQ(branchExcl(), "50");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
}

TEST_F(StkPrice, WebShopLookUpThatCannotBeReadFailsTheRowAndKeepsTheBranchPrice) {
    webShop();
    price(Role::Branch, "50");
    price(Role::HQ, "100.25");
    // The price itself could be copied here; only the listing lookup fails, and that alone must
    // keep 50 in place with no audit or notification row.
    site.exec(Role::Branch, "DROP TABLE WooProducts");
    const qint64 id = trigger("STKSP");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(
        site.triggerMessage(id).startsWith("[stksp_IsWooCoomerceItem] SQL Error Reading remote "
                                           "database object \"WooProducts\". Details: "))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(branchExcl(), "50");
    EXPECT_EQ(site.count(Role::Branch, "SYSAUDIT"), 0);
    EXPECT_EQ(site.count(Role::Branch, "OnlineSvrTrig"), 0);
}

}  // namespace
