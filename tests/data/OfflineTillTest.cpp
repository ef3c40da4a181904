/*
 * Runs otltrig_WriteTriggers against a seeded branch database and reads back the SvrTrig rows it
 * leaves. Its input and its error text live in globals, so the fixture connects, resets them with
 * otltrig_Init and sets company and sub-account; a test then picks one branch or all branches and
 * makes the call. Outcomes are judged from the return value, otltrig_ErrorMsg, the SysVoz log and
 * the rows themselves.
 */
#include <gtest/gtest.h>

#include "data/DataUMod.h"
#include "data/SysOTLTriggers.h"
#include "data/SysVoz.h"
#include "support/TestSite.h"

using namespace SysOTLTriggers;
using testsupport::Role;
using testsupport::TestSite;

namespace {

class OfflineTillSite : public ::testing::Test {
  protected:
    void SetUp() override {
        // Branch 001 is the head office, 003 has TradingBranch 'N', 004 owns no till, and 002
        // exists under two companies, so a lookup that ignored CO would show.
        site.exec(
            Role::Branch,
            "INSERT INTO SysBranch (CO, Branch, TradingBranch, BranchCategory, BranchType) VALUES "
            "('01','001','Y','H',''), ('01','002','Y','B',''), ('01','003','N','B',''), "
            "('01','004','Y','B',''), ('02','002','Y','B','')");
        // Tills of 002 go in as 3, 1, 2, so an ascending result has to come from the writer. Till
        // 9 is not offline and till 7 belongs to company 02; neither may appear.
        site.exec(Role::Branch,
                  "INSERT INTO POSTillMaster (CO, Branch, TillNo, OfflineTill) VALUES "
                  "('01','002','3','Y'), ('01','002','1','Y'), ('01','002','2','Y'), "
                  "('01','002','9','N'), ('01','003','1','Y'), ('01','001','1','Y'), "
                  "('02','002','7','Y')");
        site.data.Connect_Branch_Vorelan();
        // Only the refused-parameters test sets otltrig_TxTp, yet the rows written carry OTLSVR,
        // so that value has to stand after this reset.
        otltrig_Init();
        otltrig_CO = "01";
        otltrig_SubAccount = "STKMST";
    }
    QStringList rows(const QString& cols) {
        return site.rows(Role::Branch, "SELECT " + cols + " FROM SvrTrig ORDER BY RecID");
    }
    TestSite site;
};

TEST_F(OfflineTillSite, OneRowPerOfflineTillInTillOrder) {
    otltrig_Branch = "002";
    // The apostrophe and the semicolon must arrive as data, neither ending the literal nor
    // splitting the batch.
    otltrig_StockCode = "A'1";
    otltrig_Description1 = "Tea; 100's";
    EXPECT_TRUE(otltrig_WriteTriggers());
    EXPECT_EQ(rows("CO, Branch, TxTp, SubAccount, TillNo, Text3, StockCode, Description1"),
              (QStringList{"01|002|OTLSVR|STKMST|1|1|A'1|Tea; 100's",
                           "01|002|OTLSVR|STKMST|2|2|A'1|Tea; 100's",
                           "01|002|OTLSVR|STKMST|3|3|A'1|Tea; 100's"}));
    EXPECT_EQ(
        rows("Status, RetryCnt, CreateDate, CreateTime, CreateUser, CreateMacID, ReturnMsg, SAPKey")
            .first(),
        "0|0|2026/12/15|10:30:00|ZUZUZ|BRANCHPC||");
}

TEST_F(OfflineTillSite, AllBranchesVisitsEveryBranchButHeadOffice) {
    otltrig_AllBranches = "Y";
    EXPECT_TRUE(otltrig_WriteTriggers());
    // 001 is missing although it has an offline till, and 003 is present although its
    // TradingBranch is 'N'.
    EXPECT_EQ(rows("Branch, TillNo"), (QStringList{"002|1", "002|2", "002|3", "003|1"}));
    EXPECT_TRUE(SysVoz::logLines().last().endsWith("NO Offline TILLS FOUND "));  // branch 004
}

TEST_F(OfflineTillSite, NothingToWriteIsLoggedAndNotAFailure) {
    struct Case {
        const char *all, *branch;
    } cases[] = {{"N", "004"}, {"", ""}};
    for (const auto& c : cases) {
        otltrig_AllBranches = c.all;
        otltrig_Branch = c.branch;
        EXPECT_TRUE(otltrig_WriteTriggers()) << c.branch;
        // The text is set although the call returned true, so a filled otltrig_ErrorMsg alone does
        // not mean failure.
        EXPECT_EQ(otltrig_ErrorMsg, "NO Offline TILLS FOUND ");
        EXPECT_TRUE(SysVoz::logLines().last().endsWith("NO Offline TILLS FOUND "));
    }
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig"), 0);
}

TEST_F(OfflineTillSite, RefusedParametersWriteNothing) {
    struct Case {
        const char *co, *branch, *all, *txtp, *sub, *msg;
    } cases[] = {
        {" ", "002", "N", "OTLSVR", "STKMST", "Company Code is Blank"},
        {"01", " ", "N", "OTLSVR", "STKMST", "Branch Code is Blank"},
        {"01", "002", "N", "", "STKMST", "Transaction Type is Blank"},
        {"01", "", "Y", "OTLSVR", "  ", "Sub-Account Transaction Action CANNOT be Blank"},
    };
    for (const auto& c : cases) {
        otltrig_Init();
        otltrig_CO = c.co;
        otltrig_Branch = c.branch;
        otltrig_AllBranches = c.all;
        otltrig_TxTp = c.txtp;
        otltrig_SubAccount = c.sub;
        // Left uncleared, the text of the previous case could still be there and hide a missing
        // message.
        SysVoz::sReturnMsg.clear();
        EXPECT_FALSE(otltrig_WriteTriggers()) << c.msg;
        EXPECT_EQ(SysVoz::sReturnMsg, c.msg);
        EXPECT_EQ(otltrig_ErrorMsg, c.msg);
    }
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig"), 0);
}

// A read that fails is the failure, told with its table and the database's message.
TEST_F(OfflineTillSite, AFailedReadFailsAndWritesNothing) {
    struct Case {
        const char* label;
        const char* all;
        const char* table;
        const char* message;  // the start of the failure's text
    } cases[] = {
        {"tills unreadable", "N", "POSTillMaster",
         "[otltrig_Read_Offline_Tills] SQL Error on Table: POSTillMaster :-\rno such table: "
         "POSTillMaster"},
        {"branches unreadable", "Y", "SysBranch",
         "[otltrig_Read_Branches] SQL Error on Table: SYSBranch :-no such table: SYSBranch"},
    };
    for (const auto& c : cases) {
        otltrig_AllBranches = c.all;
        otltrig_Branch = "002";
        site.exec(Role::Branch, QString("ALTER TABLE %1 RENAME TO Unread").arg(c.table));
        EXPECT_FALSE(otltrig_WriteTriggers()) << c.label;
        EXPECT_TRUE(otltrig_ErrorMsg.startsWith(c.message))
            << c.label << ": " << otltrig_ErrorMsg.toStdString();
        // Log lines begin with a time stamp, so only a tail as long as the error text is compared.
        EXPECT_EQ(SysVoz::logLines().last().right(otltrig_ErrorMsg.size()), otltrig_ErrorMsg)
            << c.label;
        // The name comes back before the next case, whose own rename to Unread would otherwise
        // collide.
        site.exec(Role::Branch, QString("ALTER TABLE Unread RENAME TO %1").arg(c.table));
    }
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig"), 0);
}

TEST_F(OfflineTillSite, ABranchsRowsAreWrittenTogetherOrNotAtAll) {
    // A row already holding till 3's key makes the third insert fail.
    site.exec(Role::Branch, "CREATE UNIQUE INDEX OneRowPerTill ON SvrTrig (TillNo)");
    site.exec(Role::Branch, "INSERT INTO SvrTrig (CO, Branch, TillNo) VALUES ('99', '999', '3')");
    SysVoz::sg_AddSQL("DELETE FROM SvrTrig", "NEW");  // a caller's leftover is not run here
    otltrig_Branch = "002";
    EXPECT_FALSE(otltrig_WriteTriggers());
    // Tills 1 and 2 are inserted before 3 collides; the single remaining row, the '999' one, shows
    // that both were rolled back. Had the leftover DELETE run, that row would be gone and all
    // three inserts would succeed.
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig"), 1);
    EXPECT_FALSE(otltrig_ErrorMsg.isEmpty());
    EXPECT_EQ(otltrig_ErrorMsg, SysVoz::sErrorMsg);
}

}  // namespace
