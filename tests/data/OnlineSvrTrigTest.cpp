/*
 * Checks the SQL text TOnlineSvrTrig builds, without running it. A test connects the branch, calls
 * Prepare, fills the z fields and calls GenerateSQL, which returns "0" or a numbered message. The
 * statements, one per active application, are left in zReturnSQL, which is empty in the failures
 * tested here.
 */
#include <gtest/gtest.h>

#include "data/vtOnlineSvrTrig.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using vtOnlineSvrTrig::TOnlineSvrTrig;

namespace {

TEST(OnlineSvrTrig, LastFailingCheckWinsAndStampsAreFilledAnyway) {
    TestSite site;
    site.data.Connect_Branch_Vorelan();
    TOnlineSvrTrig t(&site.data.Vorelan);
    t.Prepare();
    t.zBranch = "002";
    // zCO is not set either; the text is about the transaction type because a later failing check
    // replaces an earlier one.
    EXPECT_EQ(t.GenerateSQL(), "3 - [vTOnlineSvrTrig]-Transaction Type is Blank");
    EXPECT_EQ(t.zReturnSQL, "");
    EXPECT_EQ(QStringList({t.zCreateDate, t.zCreateTime, t.zCreateUser, t.zCreateMacID}).join('|'),
              "2026/12/15|10:30:00|ruZARiZid|00-00-00-00");
}

TEST(OnlineSvrTrig, OneStatementPerActiveApplicationOrNone) {
    TestSite site;
    site.data.Connect_Branch_Vorelan();
    TOnlineSvrTrig t(&site.data.Vorelan);
    t.Prepare();
    t.zCO = "01";
    t.zBranch = "002";
    t.zTxTp = "STKMS";
    // Status and application number get values the statements must not carry: the insert holds '0'
    // for the status and ends with 4 or 5, read from SysAppSettings.
    t.zStatus = "1";
    t.zAppID = 99;
    EXPECT_EQ(t.GenerateSQL(), "0");
    EXPECT_EQ(t.zReturnSQL, "");  // no application yet

    site.exec(Role::Branch,
              "INSERT INTO SysAppSettings (AppID, Platform, AppActive) VALUES (4,'WC','Y'), "
              "(5,'WC','Y')");
    ASSERT_EQ(t.GenerateSQL(), "0");
    const QString head = "INSERT INTO OnlineSvrTrig ( [Status], [CO], [Branch], [TxTp], ";
    EXPECT_EQ(t.zReturnSQL.count(head), 2);
    EXPECT_TRUE(t.zReturnSQL.contains(" ) VALUES ( '0','01','002','STKMS',"));
    EXPECT_TRUE(
        t.zReturnSQL.contains("'4') ;INSERT INTO OnlineSvrTrig"));  // joined without a line break
    EXPECT_TRUE(t.zReturnSQL.endsWith("'5') ;"));
}

// An unreadable application table fails the record with the table named and the reason after it.
TEST(OnlineSvrTrig, UnreadableApplicationTableFailsNamingIt) {
    TestSite site;
    site.data.Connect_Branch_Vorelan();
    site.exec(Role::Branch, "DROP TABLE SysAppSettings");
    TOnlineSvrTrig t(&site.data.Vorelan);
    t.Prepare();
    t.zCO = "01";
    t.zBranch = "002";
    t.zTxTp = "STKMS";
    const QString result = t.GenerateSQL();
    EXPECT_TRUE(
        result.startsWith("9 - [ReadSysAppSettings]-SQL Error on Table: SysAppSettings:-\r"))
        << result.toStdString();
    // A longer result proves that the database's reason follows the prefix.
    EXPECT_GT(result.size(),
              QString("9 - [ReadSysAppSettings]-SQL Error on Table: SysAppSettings:-\r").size());
    EXPECT_EQ(t.zReturnSQL, "");
}

}  // namespace
