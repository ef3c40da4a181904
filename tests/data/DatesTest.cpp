/*
 * Pins down the date, time, padding and accounting period functions by comparing their results
 * with fixed expectations under a clock the test sets. Tests that need no database create a
 * LocalClock, while the others use a fixture that connects a test branch, and the period tests add
 * rows to SysAP on top of that. Many results come back twice, as a return value and in global work
 * variables such as sWorkInt1 and sWorkStr1, so both are checked. Because those globals, the
 * current period and the share company outlive a call, the order of statements within a test
 * matters.
 */
#include <gtest/gtest.h>

#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/SysVozDates.h"
#include "platform/db/DbError.h"
#include "platform/host/Clock.h"
#include "support/TestSite.h"

using namespace SysVoz;
using testsupport::Role;

namespace {

// Clock and globals of one test that needs no database.
struct LocalClock {
    explicit LocalClock(const QDateTime& t) {
        resetGlobals();
        host::setFixedNow(t);
    }
    // The fixed time is global, so it has to be released here or later tests would keep running at
    // this test's time.
    ~LocalClock() { host::clearFixedNow(); }
};

}  // namespace

// ---- Time and text helpers -------------------------------------------------------------------

TEST(Dates, LocalTimeHasTwoDigitsInEveryPart) {
    // Hour, minute and second are all below ten, so a missing leading zero would show in any of
    // them.
    LocalClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    EXPECT_EQ(sg_GetTime(), "09:05:07");
    host::setFixedNow(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59)));
    EXPECT_EQ(sg_GetTime(), "23:59:59");
}

TEST(Dates, WithoutTheBranchServerTheLocalClockStandsIn) {
    LocalClock clock(QDateTime(QDate(2026, 1, 5), QTime(8, 1, 2)));
    // vData is a global pointer, so the test puts it back at the end. The checks between are
    // EXPECT, which carry on after a failure and so still reach the restore.
    TvData* saved = vData;
    vData = nullptr;
    EXPECT_EQ(sg_GetServerDate(), "2026/01/05");
    EXPECT_EQ(sg_GetServerTime(), "08:01:02");
    EXPECT_EQ(sg_GetDate(0), "2026/01/05");
    // 5 January plus 30 days is day 35, and less the 31 days of January that is 4 February.
    EXPECT_EQ(sg_GetDate(30), "2026/02/04");
    vData = saved;
}

// Blank text counts as zero seconds, but text without colons or without digits throws. An hour of
// one digit is accepted: 9:05:07 is 32400 + 300 + 7 = 32707.
TEST(Dates, TimeToSeconds) {
    struct Case {
        const char* text;
        int seconds;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"00:00:00", 0},
        {"01:01:01", 3661},
        {"9:05:07", 32707},
        {"23:59:59", 86399},
    };
    for (const auto& c : cases) EXPECT_EQ(sg_TimeToSeconds(c.text), c.seconds) << c.text;
    EXPECT_THROW(sg_TimeToSeconds("0930"), db::EConvertError);
    EXPECT_THROW(sg_TimeToSeconds("aa:bb:cc"), db::EConvertError);
}

// Only empty text in a column not marked kPlainTextColumn becomes "0". A single blank is not empty
// here and comes back unchanged.
TEST(Dates, ZeroIfBlankOnlyForColumnsThatAreNotPlainText) {
    EXPECT_EQ(sg_ZeroIfBlank("", "Qty", 6), "0");
    EXPECT_EQ(sg_ZeroIfBlank("", "Descr", kPlainTextColumn), "");
    EXPECT_EQ(sg_ZeroIfBlank(" ", "Qty", 6), " ");
    EXPECT_EQ(sg_ZeroIfBlank("12.5", "Qty", 6), "12.5");
}

// The width is a minimum: "7" grows to three characters, while "12345" is already longer than
// three and keeps all its digits.
TEST(Dates, PadLeftNeverCuts) {
    EXPECT_EQ(sg_PadLeft("7", u'0', 3), "007");
    EXPECT_EQ(sg_PadLeft("123", u'0', 3), "123");
    EXPECT_EQ(sg_PadLeft("12345", u'0', 3), "12345");
    EXPECT_EQ(sg_PadLeft("", u' ', 2), "  ");
}

// One letter clears one kind of work variable and an empty kind clears them all. The kind is
// compared whole and by case, so "s" and "SID" clear nothing.
TEST(Dates, ClearWorkAreaByKind) {
    auto fill = [] {
        sWorkStr1 = sWorkStr5 = "x";
        sWorkInt1 = sWorkInt5 = 4;
        sWorkDbl1 = sWorkDbl10 = 2.5;
    };
    resetGlobals();
    struct Case {
        const char* kind;
        bool strs, ints, dbls;
    } cases[] = {
        {"S", true, false, false}, {"I", false, true, false},  {"D", false, false, true},
        {"", true, true, true},    {"s", false, false, false}, {"SID", false, false, false},
    };
    for (const auto& c : cases) {
        // Refilled for every case, since otherwise values cleared by the case before would look
        // like the work of this one.
        fill();
        sg_ClearWorkArea(c.kind);
        EXPECT_EQ(sWorkStr1.isEmpty() && sWorkStr5.isEmpty(), c.strs) << c.kind;
        EXPECT_EQ(sWorkInt1 == 0 && sWorkInt5 == 0, c.ints) << c.kind;
        EXPECT_EQ(sWorkDbl1 == 0 && sWorkDbl10 == 0, c.dbls) << c.kind;
    }
}

// ---- The branch server's clock and the stamps ------------------------------------------------

class DatesOnBranch : public ::testing::Test {
  protected:
    void SetUp() override { site.data.Connect_Branch_Vorelan(); }
    testsupport::TestSite site;
};

TEST_F(DatesOnBranch, ServerDateAndTime) {
    site.setNow(QDateTime(QDate(2026, 1, 31), QTime(7, 8, 9)));
    EXPECT_EQ(sg_GetServerDate(), "2026/01/31");
    EXPECT_EQ(sg_GetDate(0), "2026/01/31");
    // The offset runs over the month end: 31 January plus 3 days is 3 February.
    EXPECT_EQ(sg_GetDate(3), "2026/02/03");
    // A negative offset is not applied, so the result is the server's date itself.
    EXPECT_EQ(sg_GetDate(-2), "2026/01/31");
    EXPECT_EQ(sg_GetServerTime(), "07:08:09");
}

TEST_F(DatesOnBranch, ServerDateAtMidnight) {
    site.setNow(QDateTime(QDate(2026, 2, 28), QTime(0, 0, 0)));
    EXPECT_EQ(sg_GetServerDate(), "2026/02/28");
    // 2026 is no leap year, so the day after 28 February is 1 March.
    EXPECT_EQ(sg_GetDate(1), "2026/03/01");
    EXPECT_EQ(sg_GetServerTime(), "00:00:00");
}

// setNow also governs the local clock, which is why the same date and time are expected once the
// branch connection is gone.
TEST_F(DatesOnBranch, ServerUnreachableGivesTheLocalClock) {
    site.setNow(QDateTime(QDate(2026, 5, 6), QTime(11, 12, 13)));
    site.data.Vorelan.disconnect();
    // Counted after the disconnect, so that only lines written by the two calls below could change
    // the number.
    const auto logged = logLines().size();
    EXPECT_EQ(sg_GetDate(0), "2026/05/06");
    EXPECT_EQ(sg_GetServerTime(), "11:12:13");
    EXPECT_EQ(logLines().size(), logged);  // the fallback is silent
}

TEST_F(DatesOnBranch, StampsCloseAnInsertAndAnUpdate) {
    site.setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5)));
    // The apostrophe tests the quoting: it must be doubled inside the SQL literals and read back
    // from the table as a single one.
    sMachineName = "TILL'S PC";
    // The text ends with the closing parenthesis of the VALUES list, so an INSERT built with it
    // must leave that parenthesis open, as the statement below does.
    EXPECT_EQ(sg_DTOValues(), "'2026/12/15','10:30:05','ZUZUZ','TILL''S PC')");
    EXPECT_EQ(sg_DTOUpdate(),
              "[DTODate]  = '2026/12/15',[DTOTime]  = '10:30:05',[DTOUser]  = 'ZUZUZ',"
              "[DTOMacID] = 'TILL''S PC'");

    sg_AddSQL(
        "INSERT INTO SysAP ([CO], [AP], [FromDate], [ToDate], [DTODate], [DTOTime], "
        "[DTOUser], [DTOMacID]) VALUES ('09', 1, '2026/01/01', '2026/01/31', " +
        sg_DTOValues());
    ASSERT_TRUE(sg_ExecSQL(1)) << sErrorMsg.toStdString();
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DTOMacID FROM SysAP WHERE CO = '09'"), "TILL'S PC");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DTOTime FROM SysAP WHERE CO = '09'"), "10:30:05");

    // A new time and machine name tell the values of the update from those the insert left in the
    // row.
    site.setNow(QDateTime(QDate(2026, 12, 16), QTime(6, 0, 0)));
    sMachineName = "OTHER";
    // sg_DTOUpdate brings no comma of its own at either end, so the caller writes the one after
    // the last column.
    sg_AddSQL("UPDATE SysAP SET [AP] = 2, " + sg_DTOUpdate() + " WHERE CO = '09'");
    ASSERT_TRUE(sg_ExecSQL(1)) << sErrorMsg.toStdString();
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DTODate FROM SysAP WHERE CO = '09'"), "2026/12/16");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DTOUser FROM SysAP WHERE CO = '09'"), "ZUZUZ");
    EXPECT_EQ(site.scalar(Role::Branch, "SELECT DTOMacID FROM SysAP WHERE CO = '09'"), "OTHER");
}

// ---- Accounting periods ----------------------------------------------------------------------

// Company 01 has the twelve months of 2026 as periods 1 to 12; company 02 has other numbers.
class PeriodsOnBranch : public DatesOnBranch {
  protected:
    void SetUp() override {
        DatesOnBranch::SetUp();
        QString sql;
        for (int m = 1; m <= 12; ++m) {
            const QDate from(2026, m, 1);
            // The last day is the first of the next month less one day, so February gets
            // 2026/03/01 - 1 = 2026/02/28 without a table of month lengths.
            sql +=
                QStringLiteral(
                    "INSERT INTO SysAP (CO, AP, FromDate, ToDate) VALUES ('01', %1, '%2', '%3');\n")
                    .arg(m)
                    .arg(from.toString("yyyy/MM/dd"),
                         from.addMonths(1).addDays(-1).toString("yyyy/MM/dd"));
        }
        // Period 500 covers the same December as period 12 of company 01, so a lookup that ignored
        // the company could pick the wrong row. The gap up to 700 shows that numbers need not
        // follow one another.
        sql +=
            "INSERT INTO SysAP (CO, AP, FromDate, ToDate) VALUES "
            "('02', 500, '2026/12/01', '2026/12/31'), ('02', 700, '2027/01/01', '2027/01/31');";
        site.exec(Role::Branch, sql);
        sCurAP = 12;
    }
};

// Both ends of a period belong to it. Besides the number it returns, sg_GetPeriod leaves the
// number in sWorkInt1 and the first and last day in sWorkStr1 and sWorkStr2.
TEST_F(PeriodsOnBranch, PeriodOfADate) {
    struct Case {
        const char* date;
        int ap;
        const char* from;
        const char* to;
    } cases[] = {
        {"2026/12/15", 12, "2026/12/01", "2026/12/31"},
        {"2026/03/01", 3, "2026/03/01", "2026/03/31"},  // first day
        {"2026/02/28", 2, "2026/02/01", "2026/02/28"},  // last day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sg_GetPeriod(c.date), c.ap) << c.date;
        EXPECT_EQ(sWorkInt1, c.ap) << c.date;
        EXPECT_EQ(sWorkStr1, c.from) << c.date;
        EXPECT_EQ(sWorkStr2, c.to) << c.date;
    }
}

TEST_F(PeriodsOnBranch, DateInNoPeriodLeavesNoPeriodBehind) {
    // A successful lookup first fills the work variables, so the checks below prove that the miss
    // cleared them and that they were not merely empty from the start.
    ASSERT_EQ(sg_GetPeriod("2026/06/10"), 6);
    sWorkStr3 = "kept";
    // 2027/01/10 lies only in a period of company 02.
    EXPECT_EQ(sg_GetPeriod("2027/01/10"), 0);
    EXPECT_EQ(sWorkInt1, 0);
    EXPECT_EQ(sWorkStr1, "");
    EXPECT_EQ(sWorkStr2, "");
    EXPECT_EQ(sWorkStr3, "kept");
}

// The next period is the one with the lowest number above the given one, so 0 leads to 1. When
// there is none, the result is 0 and the work variables keep their values, unlike after a miss in
// sg_GetPeriod.
TEST_F(PeriodsOnBranch, NextPeriod) {
    EXPECT_EQ(sg_GetNextPeriod(3), 4);
    EXPECT_EQ(sWorkStr3, "2026/04/01 - 2026/04/30");
    EXPECT_EQ(sg_GetNextPeriod(0), 1);

    sWorkInt1 = 99;
    sWorkStr1 = sWorkStr3 = "untouched";
    EXPECT_EQ(sg_GetNextPeriod(12), 0);
    EXPECT_EQ(sWorkInt1, 99);
    EXPECT_EQ(sWorkStr1, "untouched");
    EXPECT_EQ(sWorkStr3, "untouched");

    sShareCO = "02";  // next and prior periods are those of the share company
    EXPECT_EQ(sg_GetNextPeriod(12), 500);
    EXPECT_EQ(sWorkStr3, "2026/12/01 - 2026/12/31");
}

// Counting starts at the newest period at or before the given one and goes n steps back. For
// period 100 and two steps that is 12, 11, 10.
TEST_F(PeriodsOnBranch, PriorPeriod) {
    struct Case {
        int ap, n, expected;
        const char* edge;
    } cases[] = {
        {12, 0, 12, "the period itself"},
        {12, 1, 11, "one back"},
        {12, 11, 1, "the oldest"},
        {12, 12, 0, "not enough periods"},
        {100, 0, 12, "missing period: the newest before it"},
        {100, 2, 10, "missing period: counted from the newest before it"},
        {0, 0, 0, "no period at or before it"},
        {12, -1, 0, "negative steps"},
        {12, -50, 0, "negative steps beyond the read size"},
    };
    for (const auto& c : cases) EXPECT_EQ(sg_GetPriorPeriod(c.ap, c.n), c.expected) << c.edge;
    // Called again because the last cases of the loop find no period, and the work variables are
    // to be checked after a hit.
    sg_GetPriorPeriod(12, 2);
    EXPECT_EQ(sWorkInt1, 10);
    EXPECT_EQ(sWorkStr3, "2026/10/01 - 2026/10/31");
}

// The age is the number of steps from the current period back to the wanted one, at most 7: with
// 12 current, June gives 6 and February, ten back, gives 7. If the wanted period is not among
// those up to the current one, the age is how many of those there are, again at most 7, so period
// 12 seen from 3 gives 3. A date in no period, or no periods to count, gives -1.
TEST_F(PeriodsOnBranch, PeriodAge) {
    struct Case {
        const char* date;
        int ap;
        int curAP;
        int age;
        const char* edge;
    } cases[] = {
        {"", 0, 12, -1, "blank date and no period"},
        {"  ", 0, 12, -1, "blank date and no period"},
        {"2026/12/15", 0, 12, 0, "current period"},
        {"2026/11/30", 0, 12, 1, "one back"},
        {"2026/06/01", 0, 12, 6, "six back"},
        {"2026/05/01", 0, 12, 7, "seven back"},
        {"2026/02/01", 0, 12, 7, "ten back"},
        {"2031/01/01", 0, 12, -1, "date in no period"},
        {"", 11, 12, 1, "period given, no date"},
        {"", 12, 12, 0, "current period given"},
        {"", -3, 12, 7, "negative period: no match, periods up to the current, at most 7"},
        {"", -3, 3, 3, "negative period: no match, periods up to the current"},
        {"2026/12/15", 0, 3, 3, "period after the current one"},
        {"", 5, 0, -1, "no periods up to the current one"},
    };
    for (const auto& c : cases) {
        // sg_GetPeriodAge takes the current period from this global and not as an argument.
        sCurAP = c.curAP;
        EXPECT_EQ(sg_GetPeriodAge(c.date, c.ap), c.age) << c.edge;
    }
}

TEST_F(PeriodsOnBranch, CurrentPeriodNeedsNoRead) {
    sCurAP = 12;
    // Without the table a read would throw, as the next test shows for period 5, so getting 0
    // proves that none took place.
    site.exec(Role::Branch, "DROP TABLE SysAP");
    EXPECT_EQ(sg_GetPeriodAge("", 12), 0);
}

// Zero already means that no period was found, so a failed read has to throw for callers to tell
// the two apart.
TEST_F(PeriodsOnBranch, UnreadablePeriodsAreAFailureNotNoPeriod) {
    site.exec(Role::Branch, "DROP TABLE SysAP");
    EXPECT_THROW(sg_GetPeriod("2026/12/15"), db::EDatabaseError);
    EXPECT_THROW(sg_GetNextPeriod(3), db::EDatabaseError);
    EXPECT_THROW(sg_GetPeriodAge("", 5), db::EDatabaseError);
    try {
        sg_GetPriorPeriod(12, 1);
        FAIL() << "a read error must not look like a missing period";
    } catch (const db::EDatabaseError& e) {
        // Only the start is compared, since the text after the break comes from the failure
        // itself.
        EXPECT_TRUE(e.message().startsWith("SQL Error on Table: SYSAP :-\r"));
    }
    EXPECT_TRUE(site.reporter.boxes.isEmpty());  // an unattended server shows no blocking box
}
