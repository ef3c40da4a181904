/*
 * Runs the DEBBUD and DEBBUDX triggers, which replace one budget year at the branch with the
 * headers and detail lines of head office. A test fills both databases, calls run with the year as
 * DocNo and then reads the trigger's status, the branch tables and the log. Status 9 stands for a
 * finished trigger, even one that found nothing to copy; status 2 stands for a failure, after
 * which the branch must hold its old budgets unchanged.
 */
#include "debtors/DebRefSite.h"

using namespace debreftest;

namespace {

class DebBudgets : public DebRefSite {
  protected:
    // `n` head-office headers (accounts A001...) and `lines` detail rows of a budget year.
    void headOffice(int n, int lines, const QString& year = "2027") {
        // The recursive query counts i from 1 to n. Account and BudValue follow from i, so a test
        // can work out the expected row: for i = 250 they are A250 and 250 * 1000.5 = 250125.
        site.exec(
            Role::HQ,
            QString("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                    "INSERT INTO DEBBudgetHdr (CO, Account, BudYear, Status, BudValue, CYSales, "
                    "CreateUser, DTOUser) SELECT '01', printf('A%03d', i), %2, 'O', i * 1000.5, "
                    "0.1, 'O''Brien', 'HQUSER' FROM k")
                .arg(n)
                .arg(year));
        // The count starts with an unconditional 1, so a limit of 0 would still insert one line;
        // no lines at all needs this check. The headers have no such check, so n must be at least
        // 1.
        if (lines > 0)
            site.exec(
                Role::HQ,
                QString(
                    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                    "INSERT INTO DEBBudgetDetl (CO, Branch, Account, BudYear, Period, BDSales) "
                    "SELECT '01', '002', 'A001', %2, i, i * 2.25 FROM k")
                    .arg(lines)
                    .arg(year));
    }
    // The branch's old copy of 2027 and its copy of another year.
    void branchBudgets() {
        // The account OLD does not occur at head office, so a row bearing it can only be the
        // branch's old copy.
        row(Role::Branch, "DEBBudgetHdr", {{"CO", "01"}, {"Account", "OLD"}, {"BudYear", "2027"}});
        row(Role::Branch, "DEBBudgetDetl",
            {{"CO", "01"}, {"Account", "OLD"}, {"BudYear", "2027"}, {"Period", "1"}});
        row(Role::Branch, "DEBBudgetHdr", {{"CO", "01"}, {"Account", "OLD"}, {"BudYear", "2026"}});
    }
    void expectBranchUnchanged() {
        // Two headers, one for 2027 and one for 2026; any copied header would raise the count.
        EXPECT_EQ(site.count(Role::Branch, "DEBBudgetHdr"), 2);
        EXPECT_EQ(site.count(Role::Branch, "DEBBudgetHdr", "BudYear = 2027 AND Account = 'OLD'"),
                  1);
        EXPECT_EQ(site.count(Role::Branch, "DEBBudgetDetl"), 1);
    }
};

}  // namespace

TEST_F(DebBudgets, YearIsReplacedWhole) {
    branchBudgets();
    // 280 rows do not fit into one command of 100, so the year is replaced by several commands
    // that must succeed or fail together.
    headOffice(250, 30);
    const qint64 id = run("DEBBUD", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "9");
    EXPECT_EQ(site.count(Role::Branch, "DEBBudgetHdr", "BudYear = 2027"), 250);
    EXPECT_EQ(site.count(Role::Branch, "DEBBudgetDetl", "BudYear = 2027"), 30);
    EXPECT_EQ(site.count(Role::Branch, "DEBBudgetHdr", "Account = 'OLD' AND BudYear = 2027"), 0);
    EXPECT_EQ(site.count(Role::Branch, "DEBBudgetHdr", "BudYear = 2026"), 1);  // other years stay
    // Joins four columns into one text to check them at once: a large amount, a small fraction, a
    // name with a quote and a user name.
    EXPECT_EQ(
        site.scalar(Role::Branch,
                    "SELECT BudValue || '|' || CYSales || '|' || CreateUser || '|' || DTOUser "
                    "FROM DEBBudgetHdr WHERE Account = 'A250'"),
        "250125|0.1|O'Brien|HQUSER");
    // Period 3 carries 3 * 2.25.
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT BDSales FROM DEBBudgetDetl WHERE Period = 3"),
              "6.75");
    EXPECT_TRUE(
        SysVoz::logLines().join(u'\n').contains("[DEBBUD] - Budget : 2027 - Data Refreshed"));
}

TEST_F(DebBudgets, FailingCommandRollsBackTheWholeYear) {
    branchBudgets();
    headOffice(250, 30);
    // Only the lines are refused, so the headers in the earlier commands go in first and there is
    // something to roll back.
    refuseInserts("DEBBudgetDetl");
    const qint64 id = run("DEBBUD", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith(
        "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : \r\r"));
    expectBranchUnchanged();  // the two commands of headers before it are rolled back too
    // The 2 deletes alone, then 250 headers and 30 lines in commands of 100: the fourth (80)
    // failed.
    const QStringList failed = errorFile().split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(failed.size(), 80);
    // The failed command holds rows 201 to 280, which are the last 50 headers and then the 30
    // lines. It therefore opens with a header, although the refused table is that of the lines.
    EXPECT_TRUE(
        failed.first().startsWith("INSERT INTO DEBBudgetHdr ( [CO], [Account], [BudYear], "));
}

TEST_F(DebBudgets, OldYearThatCannotBeClearedIsLoggedAsSuchAndStays) {
    branchBudgets();
    headOffice(3, 2);
    // The trigger fires for each row deleted, so it needs the old line that branchBudgets put
    // there.
    site.exec(Role::Branch,
              "CREATE TRIGGER keep_lines BEFORE DELETE ON DEBBudgetDetl BEGIN SELECT "
              "RAISE(ABORT, 'delete refused'); END");
    const qint64 id = run("DEBBUD", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    expectBranchUnchanged();
    const QString log = SysVoz::logLines().join(u'\n');
    EXPECT_TRUE(log.contains("[DEBBUD] - Error Clearing Old Budgets : 2027"));
    // The log must blame the step that failed: the clearing, not the writing after it. Both texts
    // are matched letter for letter, odd spelling included.
    EXPECT_FALSE(log.contains("Error Writeing New Budgets"));
}

TEST_F(DebBudgets, HeadOfficeWithoutLinesChangesNothing) {
    branchBudgets();
    // Headers without lines count as no source data. The old year then stays, where clearing it
    // first would leave the branch without a budget.
    headOffice(250, 0);
    const qint64 id = run("DEBBUD", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "9");
    expectBranchUnchanged();
    EXPECT_TRUE(SysVoz::logLines().join('\n').contains("[DEBBUD] - Source Data not Found : 2027"));
}

TEST_F(DebBudgets, ReadErrorFailsTheRowAndChangesNothing) {
    branchBudgets();
    headOffice(3, 3);
    // The headers can still be read, so the failure comes at the second read, before anything at
    // the branch was changed.
    site.exec(Role::HQ, "DROP TABLE DEBBudgetDetl");
    const qint64 id = run("DEBBUDX", {{"DocNo", "2027"}});
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).startsWith("SQL ERROR - Reading DEBBudgetDetl : 2027\r"));
    expectBranchUnchanged();
}

// A read error's text is cut for the row's message without splitting a character that takes
// two UTF-16 units: such a character at the cut is left out whole.
TEST_F(DebBudgets, AReadErrorCutAtACharacterOfTwoUnitsLeavesItOutWhole) {
    branchBudgets();
    headOffice(3, 3);
    // Head office's header table is a view over a table that is gone: the engine's message
    // names that table, so its name decides where the message's characters fall.
    auto readWithMissingTable = [&](const QString& missing) {
        // The second call has to replace the view of the first. SQLite accepts a view over a table
        // that does not exist and reports the missing table only when the view is read.
        site.exec(Role::HQ, "DROP VIEW IF EXISTS DEBBudgetHdr");
        site.exec(Role::HQ, "CREATE VIEW DEBBudgetHdr AS SELECT * FROM \"" + missing + "\"");
        const qint64 id = run("DEBBUD", {{"DocNo", "2027"}});
        EXPECT_EQ(site.triggerStatus(id), "2");
        return site.triggerMessage(id);
    };
    // The view takes the table's name, so the table has to go first.
    site.exec(Role::HQ, "DROP TABLE DEBBudgetHdr");
    const QString probe = readWithMissingTable("Probe");
    // The number of characters that stand before the table name in the message.
    const qsizetype at = probe.indexOf("Probe");
    ASSERT_GE(at, 0) << probe.toStdString();
    // Leaves at least ten characters of padding and keeps its length from going negative.
    ASSERT_LT(at, 190);
    const QString face = QString::fromUcs4(U"\U0001F600");  // two UTF-16 units
    // Fills the message up to unit 199, so that the two-unit character lies across a cut at 200.
    // If the name began at 60, 139 x's would fill 60 to 198 and the character would take 199 and
    // 200.
    const QString padding(199 - at, u'x');
    const QString message = readWithMissingTable(padding + face + "tail");
    // 199 and not 200: the half that would still fit is dropped too.
    EXPECT_EQ(message.size(), 199);
    EXPECT_TRUE(message.endsWith(padding)) << message.toStdString();
    // The text before the name is the same in both runs, which confirms that the position measured
    // with the probe also held for the long name.
    EXPECT_EQ(message.left(at), probe.left(at));
}
