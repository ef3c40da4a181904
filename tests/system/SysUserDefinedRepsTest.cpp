/*
 * Covers the SYSUDR copy, which brings one user-defined report, found by the name in the trigger's
 * StockCode, from head office to the branch. Its template is binary and must arrive byte for byte.
 * Most tests go through the queue; the last sets the handler's shared state itself and calls it
 * directly. The failure tests check that a report is never left at the branch without its
 * template, nor with new text beside an old template.
 */
#include <sqlite3.h>

#include "SystemSite.h"
#include "system/SysUserDefinedReps.h"

namespace systemtest {
namespace {

// The apostrophe makes each statement that carries the name depend on correct quoting.
const QString kReport = QStringLiteral("Sales by Rep's Day");

class ReportsTest : public SystemSite {
  protected:
    // 31 is odd, so the sequence passes through all 256 byte values, zero and quote included,
    // before it repeats. The SQL text and the closing zero would expose a copy that builds the
    // template into a statement or stops at a zero byte. A different seed gives different content.
    static QByteArray templateBytes(char seed) {
        QByteArray b;
        for (int i = 0; i < 3000; ++i) b.append(char((i * 31 + seed) & 0xFF));
        b.append("'; DROP TABLE SysReports; --", 28);
        b.append('\0');
        return b;
    }
    void headOfficeReport(const QString& co, const QString& description, const QByteArray& tpl) {
        // Clears the company's earlier reports, so a second call acts as a change made at head
        // office.
        site.exec(Role::HQ, "DELETE FROM SysReports WHERE CO = " + q(co));
        // Only the template is bound as a parameter; the other values are written into the
        // statement as quoted text.
        site.conn(Role::HQ).execute(
            "INSERT INTO SysReports (CO, ModCode, RepName, Version, Description, SQL01, GroupBy03, "
            "DesignOrderBy05, "
            "ReportTemplate, DTODate, DTOTime, DTOUser, DTOMacID) VALUES (" +
                q(co) + ", 'POS', " + q(kReport) + ", '2', " + q(description) +
                ", 'SELECT * FROM DOCHeader WHERE TxTp = ''POSCSH'';\r\nELSE', 'RepCode', "
                "'TranDate DESC', :tpl, "
                "'2026/11/30', '16:45:00', 'HQUSER', 'HQ-PC')",
            {{QStringLiteral(":tpl"), db::DbValue::fromBlob(tpl)}});
    }
    // Searches by name without a company, so it suits tests where the branch holds one such
    // report. An empty result means no row or an empty template.
    QByteArray branchTemplate() {
        const db::DbResult r = site.query(
            Role::Branch, "SELECT ReportTemplate FROM SysReports WHERE RepName = " + q(kReport));
        return r.rows.isEmpty() ? QByteArray() : r.rows[0][0].bytes;
    }
};

TEST_F(ReportsTest, InsertedThenUpdatedWithTheTemplateBytesUnchanged) {
    const QByteArray first = templateBytes(1);
    headOfficeReport("01", "Daily sales", first);
    headOfficeReport("07", "Another company's", templateBytes(9));
    const qint64 insert = site.addTrigger("SYSUDR", {{"StockCode", kReport}});
    site.runQueue();

    ASSERT_EQ(site.triggerStatus(insert), "9");
    EXPECT_EQ(branchTemplate(), first);
    EXPECT_EQ(column(Role::Branch, "SysReports", "SQL01"),
              "SELECT * FROM DOCHeader WHERE TxTp = 'POSCSH';\r\nELSE");
    EXPECT_EQ(column(Role::Branch, "SysReports", "CO"), "01");
    EXPECT_EQ(column(Role::Branch, "SysReports", "DTOUser"), "HQUSER");
    // The user is taken over from head office, but the machine name HQ-PC is not.
    EXPECT_EQ(column(Role::Branch, "SysReports", "DTOMacID"), "");
    const QString recId = column(Role::Branch, "SysReports", "RecID");

    const QByteArray second = templateBytes(2);
    headOfficeReport("01", "Daily sales by rep", second);
    const qint64 update = site.addTrigger("SYSUDR", {{"StockCode", kReport}});
    site.runQueue();

    ASSERT_EQ(site.triggerStatus(update), "9");
    EXPECT_EQ(site.count(Role::Branch, "SysReports"), 1);
    // An unchanged RecID shows that the second copy updated the row and did not delete and insert
    // it again.
    EXPECT_EQ(column(Role::Branch, "SysReports", "RecID"), recId);
    EXPECT_EQ(column(Role::Branch, "SysReports", "Description"), "Daily sales by rep");
    EXPECT_EQ(branchTemplate(), second);
}

TEST_F(ReportsTest, ReportMissingAtHeadOffice) {
    const qint64 id = site.addTrigger("SYSUDR", {{"StockCode", kReport}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    // The name appears in its quoted SQL form, with the apostrophe doubled.
    EXPECT_EQ(site.triggerMessage(id),
              "Source User Defined Report NOT FUOUND : 'Sales by Rep''s Day'");
    EXPECT_EQ(site.count(Role::Branch, "SysReports"), 0);
}

TEST_F(ReportsTest, FailedTemplateWriteFailsTheRowAndKeepsTheBranchReport) {
    // The branch refuses any change of the template itself while the guard is in place.
    auto branchSql = [this](const char* sql) {
        // Uses a connection of its own, closed before the result is checked so that a failure does
        // not leave it open. A failed ASSERT leaves only this lambda, not the test.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(site.databasePath(Role::Branch).toUtf8().constData(), &h),
                  SQLITE_OK);
        const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
        sqlite3_close(h);
        ASSERT_EQ(rc, SQLITE_OK);
    };
    // The guard fires only on an UPDATE that sets ReportTemplate, not on an INSERT. That it stops
    // a new report too shows the template is written by an update after the row is inserted.
    const char* guard =
        "CREATE TRIGGER NoTemplate BEFORE UPDATE OF ReportTemplate ON SysReports "
        "BEGIN SELECT RAISE(ABORT, 'template refused'); END";
    const QByteArray first = templateBytes(1);
    headOfficeReport("01", "Daily sales", first);
    branchSql(guard);

    const qint64 fresh = site.addTrigger("SYSUDR", {{"StockCode", kReport}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(fresh), "2");
    EXPECT_TRUE(site.triggerMessage(fresh).startsWith(
        "SQL ERROR - Writing SysReports Template : Sales by Rep's Day\r"));
    EXPECT_TRUE(site.triggerMessage(fresh).contains("template refused"));
    EXPECT_EQ(site.count(Role::Branch, "SysReports"), 0) << "no report without its template";

    // Lifting the guard for one run gives the branch a complete report, the starting point for the
    // failed update below.
    branchSql("DROP TRIGGER NoTemplate");
    site.addTrigger("SYSUDR", {{"StockCode", kReport}});
    site.runQueue();
    ASSERT_EQ(branchTemplate(), first);

    branchSql(guard);
    headOfficeReport("01", "Daily sales by rep", templateBytes(2));
    const qint64 update = site.addTrigger("SYSUDR", {{"StockCode", kReport}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(update), "2");
    // The old description must return together with the old template, so both writes belong to one
    // unit.
    EXPECT_EQ(column(Role::Branch, "SysReports", "Description"), "Daily sales");
    EXPECT_EQ(branchTemplate(), first);
}

// A head-office row without the template column must fail by name and not reach the branch as a
// report with an empty template.
TEST_F(ReportsTest, HeadOfficeRowWithoutTemplateColumnFailsTheRow) {
    headOfficeReport("01", "Daily sales", templateBytes(1));
    site.exec(Role::HQ, "ALTER TABLE SysReports DROP COLUMN ReportTemplate");
    const qint64 id = site.addTrigger("SYSUDR", {{"StockCode", kReport}});
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "2");
    EXPECT_TRUE(site.triggerMessage(id).contains("ReportTemplate"))
        << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.count(Role::Branch, "SysReports"), 0);
}

// The share company names the report at both ends, not the server's own company nor the trigger
// row's. The server reads its share company from the share row found under its own company, so
// only a handler called alone holds one of its own.
TEST_F(ReportsTest, CopiedUnderAShareCompanyThatDiffersFromTheOwnCompany) {
    headOfficeReport("07", "Shared company's", templateBytes(7));
    headOfficeReport("01", "Own company's", templateBytes(1));
    insertRow(Role::Branch, "SysReports",
              {{"CO", "01"}, {"RepName", kReport}, {"Description", "Branch's own"}});
    // The handler reads these shared fields, so they must be set before the call. The trigger's
    // company is 01 on purpose: using it in place of the share company would copy "Own company's"
    // over the branch's row.
    SysVoz::sShareCO = "07";
    SysVoz::sTrigCO = "01";
    SysVoz::sTrigTxTp = "SYSUDR";
    SysVoz::sTrigStockCode = kReport;
    ASSERT_TRUE(runDirect(&SysUserDefinedReps::sysudr_Process)) << SysVoz::sErrorMsg.toStdString();
    EXPECT_EQ(column(Role::Branch, "SysReports", "Description", "CO = '07'"), "Shared company's");
    const db::DbResult shared =
        site.query(Role::Branch, "SELECT ReportTemplate FROM SysReports WHERE CO = '07'");
    ASSERT_EQ(shared.rows.size(), 1u);
    EXPECT_EQ(shared.rows[0][0].bytes, templateBytes(7));
    EXPECT_EQ(column(Role::Branch, "SysReports", "Description", "CO = '01'"), "Branch's own");
}

}  // namespace
}  // namespace systemtest
