/*
 * Checks how one day's documents at the branch are summed into a PosDailyStats row. A test plants
 * DOCHeader rows, then extract() opens the statistics connection, runs the extraction and closes
 * the connections again. Sales add to the figures and returns subtract from them, while other
 * document types and other keys are left out. The statistics row and a POSDST trigger row are
 * written in one batch, so a failure leaves neither.
 */
#include "SystemSite.h"
#include "support/TestHelpers.h"
#include "system/SysPosDailyStats.h"

namespace systemtest {
namespace {

using testsupport::with;

class PosDailyStatsTest : public SystemSite {
  protected:
    void SetUp() override {
        SystemSite::SetUp();
        // The interval is in seconds: 600 gives the "10 Minutes" that the log checks expect.
        SysVoz::sRunInterval1 = 600;
    }
    // The other amounts follow from excl and profit: 100 with profit 30 gives VAT 15, a total of
    // 115 and a cost of 70. Exempt, rebate and rounding are fixed per document, so two sales less
    // one return leave them at the value of one document.
    void document(const QString& txTp, const QString& excl, const QString& profit,
                  const QString& lines, const QString& date = QStringLiteral("2026/12/15")) {
        insertRow(Role::Branch, "DOCHeader",
                  {{"CO", "01"},
                   {"Branch", "002"},
                   {"TranDate", date},
                   {"TxTp", txTp},
                   {"TotalExcl", excl},
                   {"TotalIncl", QString::number(excl.toDouble() * 1.15)},
                   {"TotalVAT", QString::number(excl.toDouble() * 0.15)},
                   {"TotalExempt", "1"},
                   {"TotalCostExcl", QString::number(excl.toDouble() - profit.toDouble())},
                   {"Profit", profit},
                   {"DetailLines", lines},
                   {"TotalRebAmnt", "2"},
                   {"RoundingUp", "0.05"}});
    }
    // One run as the statistics tick makes it, on the statistics connection.
    void extract() {
        site.data.ConnectToPosDailyStats();
        // True is expected in the failure tests too, so a failed run can be told only from the
        // tables, the log and the error file.
        EXPECT_TRUE(SysPosDailyStats::posds_Extract());
        site.data.CloseALLDatabases(QStringLiteral("N"));
    }
    QString stat(const QString& col) { return column(Role::Branch, "PosDailyStats", col); }
};

TEST_F(PosDailyStatsTest, TwoSalesAndAReturn) {
    document("POSCSH", "100", "30", "3");
    document("POSASL", "50", "10", "2");
    document("POSCSR", "20", "5", "1");
    document("DEBPMT", "999", "999", "9");              // counts nowhere
    document("POSCSH", "777", "7", "7", "2026/12/14");  // another day
    // A handler's statements waiting in buffer 1 are none of the statistics' business.
    SysVoz::sg_AddSQL("UPDATE STKMaster SET Description1 = 'x'", "NEW");
    extract();

    EXPECT_EQ(stat("CO || Branch || ' ' || TranDate || ' ' || TranTime"),
              "01002 2026/12/15 10:30:00");
    // 100 + 50 - 20 = 130. The return lowers the sales but adds neither to the slips nor to their
    // lines, which stay at 2 and 3 + 2 = 5.
    EXPECT_EQ(stat("SalesExcl"), "130");
    EXPECT_EQ(stat("SlipCnt"), "2");
    EXPECT_EQ(stat("SlipLines"), "5");
    EXPECT_EQ(stat("AvgSlip"), "2");  // 2.5 to the even neighbour
    EXPECT_EQ(stat("Profit"), "35");
    // Profit is 30 + 10 - 5 = 35, over 2 slips 17.5; the margin is 35 / 130 = 26.92 percent.
    EXPECT_EQ(stat("AvgSlipPrft"), "17.5");
    EXPECT_EQ(stat("GP"), "26.92");
    EXPECT_EQ(stat("RetnExcl"), "-20");
    EXPECT_EQ(stat("RetnPrft"), "-5");
    EXPECT_EQ(stat("ExemptSales || ' ' || Discount"), "1 1");
    // The rebate of 2 raises profit from 35 to 37 and lowers cost from 95 (70 + 40 - 15) to 93.
    EXPECT_EQ(stat("Rebates || ' ' || NettProfit || ' ' || NettCostExcl"), "2 37 93");
    // 37 / 130 = 28.46 percent, the margin after rebates.
    EXPECT_EQ(stat("NettGP"), "28.46");
    EXPECT_EQ(stat("Charity"), "0.05");
    EXPECT_EQ(column(Role::Branch, "SvrTrig",
                     "CO || Branch || ' ' || TxTp || ' ' || Text1 || ' ' || Status"),
              "01002 POSDST 2026/12/15 0");
    // The waiting statement must still be there and alone: the extraction has neither run it,
    // cleared it nor added its own statements.
    EXPECT_EQ(SysVoz::SQLMemo1.lines(), QStringList{"UPDATE STKMaster SET Description1 = 'x' ;"});
    EXPECT_TRUE(logHas("[POSDailyStats] - Start...DONE"));
    EXPECT_TRUE(logHas("[POSDailyStats] - Next Extract in : 10 Minutes"));

    // A later run rebuilds the day into the same row.
    document("POSCSH", "70", "14", "4");
    // Only the clock moves; the date stays, so the run finds the existing row. The sums are built
    // anew from the documents: 130 + 70 = 200.
    site.setNow(QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0)));
    extract();
    EXPECT_EQ(site.count(Role::Branch, "PosDailyStats"), 1);
    EXPECT_EQ(stat("SalesExcl || ' ' || SlipCnt || ' ' || TranTime"), "200 3 11:00:00");
    // The statistics row is reused, but each run adds a trigger row of its own.
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig", "TxTp = 'POSDST'"), 2);
}

// The day's row is found by company, branch and date: the rows of another day, branch or
// company before and after it stay as they were, and their documents count nowhere.
TEST_F(PosDailyStatsTest, TheDaysRowIsWrittenAloneBesideItsTwins) {
    // Each key column gets one value below and one above the day's own, so a range test or a
    // forgotten column in the WHERE clause would show.
    const struct {
        const char* column;
        const char* value;
    } twins[] = {{"TranDate", "2026/12/14"}, {"Branch", "001"}, {"CO", "00"},
                 {"TranDate", "2026/12/16"}, {"Branch", "003"}, {"CO", "02"}};
    const QMap<QString, QString> day = {
        {"CO", "01"}, {"Branch", "002"}, {"TranDate", "2026/12/15"}};
    for (const auto& t : twins) {
        insertRow(
            Role::Branch, "PosDailyStats",
            with(with(day, t.column, t.value), {{"SalesExcl", "5"}, {"TranTime", "08:00:00"}}));
        // Each twin also has a sale of 700, which would push the day's total above 100 if it were
        // counted.
        insertRow(Role::Branch, "DOCHeader",
                  with(with(day, t.column, t.value),
                       {{"TxTp", "POSCSH"}, {"TotalExcl", "700"}, {"DetailLines", "7"}}));
    }
    // The day's row already exists, so the run has to update it and may not touch the six others.
    insertRow(Role::Branch, "PosDailyStats",
              with(day, {{"SalesExcl", "1"}, {"TranTime", "08:00:00"}}));
    const QString beside = "NOT (CO = '01' AND Branch = '002' AND TranDate = '2026/12/15')";
    // Taken before the run, as the state the twins must still have afterwards.
    const QString before = column(Role::Branch, "PosDailyStats", "SalesExcl || TranTime", beside);
    document("POSCSH", "100", "30", "3");
    extract();
    EXPECT_EQ(column(Role::Branch, "PosDailyStats", "SalesExcl || ' ' || SlipCnt",
                     "CO = '01' AND Branch = '002' AND TranDate = '2026/12/15'"),
              "100 1");
    EXPECT_EQ(column(Role::Branch, "PosDailyStats", "SalesExcl || TranTime", beside), before);
}

TEST_F(PosDailyStatsTest, RatiosOverNoSlipsOrNoSalesAreZero) {
    document("POSART", "40", "8", "2");
    extract();
    EXPECT_EQ(stat("SlipCnt || ' ' || AvgSlip || ' ' || AvgSlipPrft"), "0 0 0");
    // Sales and profit are both negative, so the margin is positive: -8 / -40 = 20 percent. With
    // the rebate subtracted too it is -10 / -40 = 25 percent.
    EXPECT_EQ(stat("SalesExcl || ' ' || GP || ' ' || NettGP"), "-40 20 25");

    // There is one slip now, but the sales total is 40 - 40 = 0, so the margins must be set to 0
    // and not divided.
    document("POSCSH", "40", "8", "2");  // sales and returns cancel out
    extract();
    EXPECT_EQ(stat("SalesExcl || ' ' || GP || ' ' || NettGP"), "0 0 0");
}

TEST_F(PosDailyStatsTest, DayWithoutDocumentsWritesNothing) {
    document("POSCSH", "100", "30", "3", "2026/12/14");
    extract();
    EXPECT_EQ(site.count(Role::Branch, "PosDailyStats"), 0);
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig"), 0);
    EXPECT_TRUE(logHas("[POSDailyStats] - No Data Found... "));
    EXPECT_TRUE(logHas("[POSDailyStats] - Next Extract in : 10 Minutes"));
}

// The missing trigger table breaks the batch. The statistics insert must be undone with it, the
// statements kept in POSDSError.TXT and the transaction closed.
TEST_F(PosDailyStatsTest, FailedBatchWritesNeitherRowAndKeepsItInPosdsError) {
    document("POSCSH", "100", "30", "3");
    site.exec(Role::Branch, "DROP TABLE SvrTrig");
    extract();
    EXPECT_EQ(site.count(Role::Branch, "PosDailyStats"), 0);
    const QString saved = fileText("POSDSError.TXT");
    EXPECT_TRUE(saved.contains(
        "INSERT INTO PosDailyStats ( [CO], [Branch], [TranDate], [TranTime], [SalesExcl]"));
    EXPECT_TRUE(saved.contains("INSERT INTO SvrTrig"));
    EXPECT_TRUE(logHas("[PosDailyStats] Error Executing SQL. Check POSDSError.TXT\r"));
    EXPECT_FALSE(site.data.PosDailyStats.inTransaction());
}

// A read that fails, or a document without a column the figures need, is logged and the day
// is left as it was: no statistics row, no trigger row.
struct ReadBreak {
    // Used as the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* branchChange;
    const char* logged;
};

class PosDailyStatsReadFailure : public PosDailyStatsTest,
                                 public ::testing::WithParamInterface<ReadBreak> {};

TEST_P(PosDailyStatsReadFailure, IsLoggedAndWritesNothing) {
    document("POSCSH", "100", "30", "3");
    // Done after the document is planted, because the insert needs the table and its columns
    // intact.
    site.exec(Role::Branch, GetParam().branchChange);
    extract();
    EXPECT_TRUE(logHas(GetParam().logged));
    // Only the trigger table is counted, since one of the cases renames PosDailyStats away.
    EXPECT_EQ(site.count(Role::Branch, "SvrTrig"), 0);
}

// A renamed table makes the query itself fail, while a dropped column shows up later, when the
// field is looked up in the row that was read.
INSTANTIATE_TEST_SUITE_P(
    Reads, PosDailyStatsReadFailure,
    ::testing::Values(
        ReadBreak{"DocumentsUnreadable", "ALTER TABLE DOCHeader RENAME TO Unread",
                  "[POSDailyStats] SQL Error Readding : DOCHEADER : \rno such table: DOCHEADER"},
        ReadBreak{"DocumentWithoutItsLines", "ALTER TABLE DOCHeader DROP COLUMN DetailLines",
                  "[POSDailyStats] SQL Error Readding : DOCHEADER : \rField 'DETAILLINES' not "
                  "found"},
        ReadBreak{"StatisticsUnreadable", "ALTER TABLE PosDailyStats RENAME TO Unread",
                  "SQL Error Readding : PosDailyStats : \rno such table: PosDailyStats"}),
    [](const ::testing::TestParamInfo<ReadBreak>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace systemtest
