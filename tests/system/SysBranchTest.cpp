/*
 * Runs the copies behind the SYSBR and SYSREP triggers, which replace the branch's rows of one
 * company with those held at head office. The tests plant rows in both databases, queue a trigger
 * row, run the queue and then read the trigger's status and the branch table. Status 9 goes with
 * replaced rows, status 2 with old rows left in place. Rows of a second company show that the copy
 * neither brings in nor removes what belongs to others.
 */
#include "SystemSite.h"

namespace systemtest {
namespace {

class BranchesTest : public SystemSite {
  protected:
    void headOfficeBranch(const QString& co, const QString& br, const QString& name) {
        insertRow(Role::HQ, "SysBranch",
                  {{"CO", co}, {"Branch", br}, {"BRName", name}, {"DisplaySeq", "4"}});
    }
    // The "old " prefix tells a row planted before the copy from one that arrived from head office
    // under the same code, as with 002.
    void branchRow(const QString& co, const QString& br) {
        insertRow(Role::Branch, "SysBranch", {{"CO", co}, {"Branch", br}, {"BRName", "old " + br}});
    }
};

TEST_F(BranchesTest, CompanysBranchesReplacedOthersUntouched) {
    headOfficeBranch("01", "002", "Mthatha's Store");
    headOfficeBranch("01", "001", "Head Office");
    // The NULLs are given outright so that the copy has to turn them into empty text and 0 on its
    // way to the branch.
    site.exec(Role::HQ,
              "INSERT INTO SysBranch (CO, Branch, BRName, DisplaySeq, BRTel) VALUES "
              "('01','003',NULL,NULL,NULL)");
    headOfficeBranch("09", "001", "Other company");
    branchRow("01", "002");
    branchRow("01", "005");
    branchRow("09", "007");
    const qint64 id = site.addTrigger("SYSBRX");  // any code beginning SYSBR
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    // 002 is kept as a code but takes head office's name, and 005 goes because head office has no
    // such branch.
    EXPECT_EQ(column(Role::Branch, "SysBranch", "Branch", "CO = '01'"), "001|002|003");
    EXPECT_EQ(column(Role::Branch, "SysBranch", "BRName", "CO = '01'"),
              "Head Office|Mthatha's Store|");
    // In SQL a NULL never equals '', so a count of 1 proves that empty strings were stored.
    EXPECT_EQ(site.count(Role::Branch, "SysBranch",
                         "CO = '01' AND Branch = '003' AND BRName = '' AND BRTel = ''"),
              1);
    EXPECT_EQ(column(Role::Branch, "SysBranch", "DisplaySeq", "CO = '01'"), "4|4|0");
    EXPECT_EQ(column(Role::Branch, "SysBranch", "BRName", "CO = '09'"), "old 007");
}

TEST_F(BranchesTest, FailuresLeaveTheOldBranchesInPlace) {
    struct Case {
        const char* name;
        const char* setUp;  // on the branch, or on head office when hq
        bool hq;
        const char* message;  // what the row's message holds
    };
    // The cases share one site, so their order matters: the last one drops a head-office column
    // that is not put back.
    const Case cases[] = {
        {"no rows at head office", "DELETE FROM SysBranch", true,
         "[SYSBR] - Source Data not Found : Company - 01"},
        {"insert refused", "CREATE UNIQUE INDEX OneBranch ON SysBranch (CO, Branch)", false,
         "ERROR Writing New Branch Records"},
        {"head-office table lacks a column", "ALTER TABLE SysBranch DROP COLUMN DCBranch", true,
         "DCBranch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.exec(Role::HQ, "DELETE FROM SysBranch");
        site.exec(Role::Branch, "DELETE FROM SysBranch");
        // Removes what the second case leaves behind; otherwise the third could fail on the index
        // and not on its missing column.
        site.exec(Role::Branch, "DROP INDEX IF EXISTS OneBranch");
        headOfficeBranch("01", "003", "New one");
        // Two head-office rows with one code pass unless the index exists, and then the second
        // insert fails after the delete and the first insert.
        headOfficeBranch("01", "003", "Same code again");
        branchRow("01", "002");
        branchRow("01", "005");
        site.exec(c.hq ? Role::HQ : Role::Branch, QString::fromLatin1(c.setUp));
        const qint64 id = site.addTrigger("SYSBR");
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "2");
        EXPECT_TRUE(site.triggerMessage(id).contains(QString::fromLatin1(c.message)))
            << site.triggerMessage(id).toStdString();
        EXPECT_EQ(column(Role::Branch, "SysBranch", "BRName", "CO = '01'"), "old 002|old 005");
    }
}

TEST_F(BranchesTest, SalesRepsOfTheCompanyWithTheirFigures) {
    insertRow(Role::HQ, "SysSalesReps",
              {{"CO", "01"},
               {"Branch", "004"},
               {"RepCode", "R1"},
               {"RepName", "Lindiwe"},
               {"CommPerWeight", "0.125"},
               {"TargetPerc", "97.5"}});
    site.exec(Role::HQ,
              "INSERT INTO SysSalesReps (CO, Branch, RepCode, BaseGP, EMail) VALUES "
              "('01','002','R2',NULL,NULL)");
    // X1 must not reach the branch and KEEP must not leave it, since the trigger runs for company
    // 01.
    insertRow(Role::HQ, "SysSalesReps", {{"CO", "07"}, {"RepCode", "X1"}});
    insertRow(Role::Branch, "SysSalesReps", {{"CO", "01"}, {"RepCode", "OLD"}});
    insertRow(Role::Branch, "SysSalesReps", {{"CO", "07"}, {"RepCode", "KEEP"}});
    const qint64 id = site.addTrigger("SYSREP");
    site.runQueue();

    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(column(Role::Branch, "SysSalesReps", "RepCode", "CO = '01'"), "R1|R2");
    EXPECT_EQ(column(Role::Branch, "SysSalesReps", "CommPerWeight", "CO = '01'"), "0.125|0");
    EXPECT_EQ(column(Role::Branch, "SysSalesReps", "TargetPerc", "CO = '01'"), "97.5|0");
    EXPECT_EQ(column(Role::Branch, "SysSalesReps", "BaseGP", "CO = '01'"), "0|0");
    EXPECT_EQ(
        site.count(Role::Branch, "SysSalesReps", "CO = '01' AND RepCode = 'R2' AND EMail = ''"), 1);
    EXPECT_EQ(column(Role::Branch, "SysSalesReps", "RepCode", "CO = '07'"), "KEEP");

    // With nothing to copy, the run must fail before the delete takes effect, so R1 and R2 from
    // the first run remain.
    site.exec(Role::HQ, "DELETE FROM SysSalesReps");
    const qint64 none = site.addTrigger("SYSREP");
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(none), "2");
    EXPECT_EQ(site.triggerMessage(none), "[SYSREP] - Source Salesrep Data not Found");
    EXPECT_EQ(column(Role::Branch, "SysSalesReps", "RepCode", "CO = '01'"), "R1|R2");
}

}  // namespace
}  // namespace systemtest
