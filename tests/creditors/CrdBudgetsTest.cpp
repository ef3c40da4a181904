/*
 * Checks the copy of one budget year from head office to the branch, headers and details together.
 * Each test lays down old branch rows and head-office rows, spoils one thing where a failure is
 * wanted, runs a trigger row and then reads its status, its message, the log and the branch
 * tables. Status 9 goes with a finished copy and 2 with a failed one. After a failure the branch
 * must hold exactly what branchBudgets put there, which expectBranchUnchanged verifies.
 */
#include "creditors/CrdSite.h"

using namespace crdtest;

namespace {

class CrdBudgets : public CrdSite {
  protected:
    // `n` head-office headers (accounts C001...) and `lines` details of the year.
    void headOffice(int n, int lines) {
        // The recursive query counts i from 1 to n, so the values can be worked out from the
        // account: C250 gets 250 * 1000.5 = 250125. The quote in O'Brien makes the copy prove that
        // it escapes text.
        site.exec(
            Role::HQ,
            QString("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                    "INSERT INTO CrdBudgetHdr (CO, Account, BudYear, Status, BudValue, PYIncome, "
                    "CreateUser, Account05) SELECT '01', printf('C%03d', i), 2027, 'O', "
                    "i * 1000.5, 0.1, 'O''Brien', 'ALT5' FROM k")
                .arg(n));
        // The guard is needed because the recursive query yields its first row before it tests the
        // limit: with 0 lines it would still insert period 1. The branch code is i % 3, so three
        // or more lines spread over 000, 001 and 002.
        if (lines > 0)
            site.exec(Role::HQ,
                      QString("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                              "WHERE i < %1) INSERT INTO CrdBudgetDetl (CO, Branch, Account, "
                              "BudYear, Period, AllocPerc, CYNetGP) SELECT '01', printf('%03d', "
                              "i % 3), 'C001', 2027, i, 8.25, i * 2.25 FROM k")
                          .arg(lines));
    }
    // The branch's old copy of 2027 and its copy of another year.
    void branchBudgets() {
        site.insertRow(Role::Branch, "CrdBudgetHdr",
                       {{"CO", "01"}, {"Account", "OLD"}, {"BudYear", "2027"}});
        site.insertRow(Role::Branch, "CrdBudgetDetl",
                       {{"CO", "01"}, {"Account", "OLD"}, {"BudYear", "2027"}, {"Period", "1"}});
        site.insertRow(Role::Branch, "CrdBudgetHdr",
                       {{"CO", "01"}, {"Account", "OLD"}, {"BudYear", "2026"}});
    }
    // Counts match branchBudgets: two headers (2027 and 2026) and one detail. The middle check
    // makes sure that the 2027 header is still the old one and not a copied one.
    void expectBranchUnchanged() {
        EXPECT_EQ(site.count(Role::Branch, "CrdBudgetHdr"), 2);
        EXPECT_EQ(site.count(Role::Branch, "CrdBudgetHdr", "BudYear = 2027 AND Account = 'OLD'"),
                  1);
        EXPECT_EQ(site.count(Role::Branch, "CrdBudgetDetl"), 1);
    }
};

}  // namespace

TEST_F(CrdBudgets, YearIsReplacedWholeWithEveryBranchsDetails) {
    branchBudgets();
    headOffice(250, 30);
    const qint64 id = run("CRDBUD", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "CrdBudgetHdr", "BudYear = 2027"), 250);
    EXPECT_EQ(site.count(Role::Branch, "CrdBudgetHdr", "Account = 'OLD' AND BudYear = 2027"), 0);
    EXPECT_EQ(site.count(Role::Branch, "CrdBudgetHdr", "BudYear = 2026"), 1);  // other years stay
    EXPECT_EQ(site.count(Role::Branch, "CrdBudgetDetl", "BudYear = 2027"), 30);
    // Details of 000, 001 and 002 all arrive, so the copy does not narrow them to one branch.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT count(DISTINCT Branch) FROM CrdBudgetDetl"), "3");
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT BudValue || '|' || PYIncome || '|' || CreateUser || '|' || "
                          "Account05 FROM CrdBudgetHdr WHERE Account = 'C250'"),
              "250125|0.1|O'Brien|ALT5");
    // Period 3 was made with i = 3, so CYNetGP is 3 * 2.25 = 6.75.
    EXPECT_EQ(site.scalar(Role::Branch,
                          "SELECT AllocPerc || '|' || CYNetGP FROM CrdBudgetDetl WHERE Period = 3"),
              "8.25|6.75");
}

TEST_F(CrdBudgets, RefusedLastRowKeepsTheYearWhole) {
    branchBudgets();
    headOffice(250, 30);
    // Period 30 is the last of the 30 details, so the refusal comes when the deletes, all headers
    // and 29 details have already gone through.
    refuseWhen("CrdBudgetDetl", "NEW.Period = 30");
    const qint64 id = run("CRDBUD", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(
        "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : \r\r"));
    expectBranchUnchanged();  // the deletes and the header commands before it are rolled back
    // Headers go in commands of 100, 100 and 50; the details in one command of their own.
    const QStringList failed = errorFile().split('\n', Qt::SkipEmptyParts);
    // The error file lists the whole failed command, one statement a line, and none of the header
    // commands that succeeded before it.
    EXPECT_EQ(failed.size(), 30);
    EXPECT_TRUE(failed.first().startsWith("INSERT INTO CrdBudgetDetl ( [CO], [Branch], "));
    EXPECT_TRUE(logged("[CRDBUD] - Error Writeing New Budgets : 2027"));
}

TEST_F(CrdBudgets, OldYearThatCannotBeClearedIsLoggedAsSuchAndStays) {
    branchBudgets();
    headOffice(3, 2);
    // The trigger fires once per deleted row, so it needs the old detail that branchBudgets
    // inserted; with an empty table the delete would succeed.
    site.exec(Role::Branch,
              "CREATE TRIGGER keep_lines BEFORE DELETE ON CrdBudgetDetl BEGIN SELECT "
              "RAISE(ABORT, 'delete refused'); END");
    const qint64 id = run("CRDBUD", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    expectBranchUnchanged();
    EXPECT_TRUE(logged("[CRDBUD] - Error Clearing Old Budgets : 2027"));
    EXPECT_FALSE(logged("Error Writeing New Budgets"));
}

TEST_F(CrdBudgets, HeadOfficeWithoutDetailsFailsAndChangesNothing) {
    branchBudgets();
    // Headers alone are not enough: a year without details counts as a failure, and the old year
    // is kept.
    headOffice(3, 0);
    const qint64 id = run("CRDBUD", {{"DocNo", "2027"}, {"StockCode", "SC1"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_EQ(site.triggerMessage(id), "NO Creditor Budget Detail Records Found for : 2027");
    expectBranchUnchanged();
    // The log line names the trigger's StockCode, while the message above names the year from
    // DocNo.
    EXPECT_TRUE(logged("[CRDBUD] - Source Data not Found : SC1"));
}

TEST_F(CrdBudgets, ReadErrorFailsTheRowAndChangesNothing) {
    branchBudgets();
    headOffice(3, 3);
    site.exec(Role::HQ, "DROP TABLE CrdBudgetHdr");
    const qint64 id = run("CRDBUDX", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith("SQL Error Reading CRDBudgetHdr: "));
    EXPECT_TRUE(logged("SQL ERROR - Reading CRDBudgetHdr : 2027"));
    expectBranchUnchanged();
}
