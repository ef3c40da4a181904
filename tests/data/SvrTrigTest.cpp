/*
 * Builds INSERT statements for SvrTrig with TSvrTrig and runs them on the branch database to see
 * which rows they leave. A test calls Prepare, fills the z fields and then calls GenerateSQL,
 * which returns "0" or a numbered error text and puts the statement in zReturnSQL. GenerateSQL
 * does not insert the rows itself; the tests hand zReturnSQL to site.exec.
 */
#include <gtest/gtest.h>

#include "data/DataUMod.h"
#include "data/vtSvrTrig.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;
using vtSvrTrig::TSvrTrig;

namespace {

class SvrTrigSite : public ::testing::Test {
  protected:
    void SetUp() override { site.data.Connect_Branch_Vorelan(); }

    // The default condition matches every row, so a test that leaves it out should have just one
    // row in the table.
    QString col(const QString& column, const QString& where = QStringLiteral("1=1")) {
        return site.scalar(Role::Branch, QStringLiteral("SELECT ") + column +
                                             QStringLiteral(" FROM SvrTrig WHERE ") + where);
    }
    // RecID order gives the list a fixed order, so it can be compared with the expected branches
    // position by position.
    QStringList branchesWritten() {
        QStringList out;
        for (const auto& row :
             site.query(Role::Branch, "SELECT Branch FROM SvrTrig ORDER BY RecID").rows)
            out << db::DbField({}, row[0], false).asString();
        return out;
    }

    TestSite site;
};

TEST_F(SvrTrigSite, OneBranchRowGetsDefaultsAndKeepsQuotes) {
    TSvrTrig t(&site.data.Vorelan);
    t.Prepare();
    t.zCO = "01";
    t.zBranch = "02";
    t.zTxTp = "POSDST";
    t.zText1 = "O'Brien's; -- note";
    ASSERT_EQ(t.GenerateSQL(), "0");
    EXPECT_TRUE(t.zReturnSQL.startsWith("INSERT INTO SvrTrig ( [Status], [CO], [Branch]"));
    // A single insert carries no closing semicolon, unlike the statements of the all-branches
    // mode.
    EXPECT_FALSE(t.zReturnSQL.endsWith(";"));
    site.exec(Role::Branch, t.zReturnSQL);

    ASSERT_EQ(site.count(Role::Branch, "SvrTrig"), 1);
    // Pairs of column and expected text. The fields the test did not set follow the ones it did,
    // and the date and time are constants, so the test needs a site whose clock stands still.
    const QStringList expect[] = {
        {"Status", "0"},
        {"CO", "01"},
        {"Branch", "02"},
        {"TxTp", "POSDST"},
        {"Text1", "O'Brien's; -- note"},
        {"CreateDate", "2026/12/15"},
        {"CreateTime", "10:30:00"},
        {"CreateUser", "ruZARiZid"},
        {"CreateMacID", "00-00-00-00"},
        {"RetryCnt", "0"},
        {"ReturnMsg", ""},
        {"APIRequest", ""},
        {"APIResponse", ""},
        {"TillNo", ""},
    };
    for (const auto& e : expect) EXPECT_EQ(col(e[0]), e[1]) << e[0].toStdString();
}

TEST_F(SvrTrigSite, ValidationTheLastFailingCheckWins) {
    // Company is check 1, branch check 2 and type check 3, and a later failure replaces an earlier
    // one. The first case fails all but the branch check and reports 3; the last fails checks 1
    // and 2 and reports 2.
    struct Case {
        const char *co, *branch, *txtp, *all, *result;
    } cases[] = {
        {"", "02", "", "N", "3 - [vtSvrTrig]-Transaction Type is Blank"},
        {" ", "02", "POSDST", "N", "1 - [vtSvrTrig]-Company Code is Blank"},
        {"01", "  ", "POSDST", "Y", "2 - [vtSvrTrig]-Branch Code is Blank"},  // all branches too
        {"", "", "POSDST", "N", "2 - [vtSvrTrig]-Branch Code is Blank"},
    };
    TSvrTrig t(&site.data.Vorelan);
    for (const auto& c : cases) {
        // One object serves all the cases, so Prepare runs again before each of them is filled in.
        t.Prepare();
        t.zCO = c.co;
        t.zBranch = c.branch;
        t.zTxTp = c.txtp;
        t.zAllBranches = c.all;
        EXPECT_EQ(t.GenerateSQL().toStdString(), c.result);
        EXPECT_TRUE(t.zReturnSQL.isEmpty());
        EXPECT_EQ(t.zCreateUser, "ruZARiZid");  // defaults are in place even after a failure
    }
}

TEST_F(SvrTrigSite, AllBranchesModeWritesOneRowPerTradingBranch) {
    // For company 01 only 05 and 01 qualify: 02 has category H, 03 is not trading and 04 belongs
    // to company 02. 05 is stored before 01 but expected after it, so the rows must come out in
    // branch order.
    site.exec(Role::Branch,
              "INSERT INTO SysBranch (CO, Branch, TradingBranch, BranchCategory) VALUES "
              "('01','05','Y','B'), ('01','01','Y','B'), ('01','02','Y','H'), ('01','03','N','B'), "
              "('02','04','Y','B')");
    struct Case {
        const char *all, *exclude;
        QStringList branches;
    } cases[] = {
        {"Y", "01", {"05"}},
        {"Y", "", {"01", "05"}},
        {"n", " ", {"01", "05"}},  // only an exact "N" means one branch
        {"N", "02", {"02"}},       // one branch: the exclusion does not apply
    };
    for (const auto& c : cases) {
        // branchesWritten reads the whole table, so rows of the case before would be counted too.
        site.exec(Role::Branch, "DELETE FROM SvrTrig");
        TSvrTrig t(&site.data.Vorelan);
        t.Prepare();
        t.zCO = "01";
        t.zBranch = "02";
        t.zTxTp = "STKMS";
        t.zAllBranches = c.all;
        t.zExcludeBranch = c.exclude;
        ASSERT_EQ(t.GenerateSQL(), "0") << c.all;
        if (QString(c.all) != "N") {
            // One INSERT for each branch, all in one string, so each needs its own closing
            // semicolon.
            EXPECT_EQ(t.zReturnSQL.count("INSERT INTO"), c.branches.size());
            EXPECT_TRUE(t.zReturnSQL.endsWith(") ;"));
        }
        site.exec(Role::Branch, t.zReturnSQL);
        EXPECT_EQ(branchesWritten(), c.branches) << c.all << "/" << c.exclude;
    }
}

TEST_F(SvrTrigSite, BranchReadErrorIsReportedAndQueuesNothing) {
    // This connection was never opened, so the read of the branch list fails.
    db::DbConnection closed(QStringLiteral("closed"));
    TSvrTrig t(&closed);
    t.Prepare();
    t.zCO = "01";
    t.zBranch = "02";
    t.zTxTp = "STKMS";
    t.zAllBranches = "Y";
    // Only the start is compared; the rest is the text of the database error.
    EXPECT_TRUE(t.GenerateSQL().startsWith("9 - SQL Error on Table: SYSBranch:-\r"));
    EXPECT_TRUE(t.zReturnSQL.isEmpty());

    // A company without trading branches is not an error: nothing to queue.
    TSvrTrig none(&site.data.Vorelan);
    none.Prepare();
    none.zCO = "09";
    none.zBranch = "01";
    none.zTxTp = "STKMS";
    none.zAllBranches = "Y";
    EXPECT_EQ(none.GenerateSQL(), "0");
    EXPECT_TRUE(none.zReturnSQL.isEmpty());
}

}  // namespace
