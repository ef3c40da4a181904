/*
 * Checks that an error repeating on a run without a display is printed once and then once more
 * with its count. The first test feeds scripted posts to a reporter of its own and compares the
 * exact text. The second drives the real window's timer handler while a database name is wrong,
 * then checks the printed output, the log and the collected errors. That test changes the global
 * reporter and database names, so it puts them back as it goes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cstdio>
#include <memory>

#include "app/AppControl.h"
#include "app/AppTestSupport.h"
#include "app/ZULK000.h"
#include "data/SysVoz.h"
#include "platform/ui/Reporter.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

TEST(HeadlessReporter, ARepeatedErrorPrintsOnceThenOnceWithItsCount) {
    struct Case {
        const char* name;
        QStringList posted;  // "" : the work settled
        // Joined before the comparison, so the whole output must match and an extra line fails the
        // case.
        QStringList printed;
    };
    // In "another error comes", the second "lost link" prints nothing; the first "locked" brings
    // out "(repeated 2 times)" ahead of its own line, and settling brings out the 3 for "locked".
    // An error posted once gets no count line.
    const Case cases[] = {
        {"once", {"lost link", ""}, {"Error: lost link\n"}},
        {"ten times, then settled",
         {"lost link", "lost link", "lost link", "lost link", "lost link", "lost link", "lost link",
          "lost link", "lost link", "lost link", ""},
         {"Error: lost link\n", "Error: lost link (repeated 10 times)\n"}},
        {"another error comes",
         {"lost link", "lost link", "locked", "locked", "locked", ""},
         {"Error: lost link\n", "Error: lost link (repeated 2 times)\n", "Error: locked\n",
          "Error: locked (repeated 3 times)\n"}},
        {"again after it settled",
         {"lost link", "lost link", "", "lost link", ""},
         {"Error: lost link\n", "Error: lost link (repeated 2 times)\n", "Error: lost link\n"}},
        {"several parts",
         {"lost link\rat head office", "lost link\rat head office", ""},
         {"Error: lost link\n       at head office\n",
          "Error: lost link\n       at head office (repeated 2 times)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        {
            // A new reporter for each case, so no count carries over; it is gone before its file
            // is closed.
            ui::HeadlessReporter r(f);
            for (const QString& p : c.posted) {
                if (p.isEmpty())
                    r.settled();
                else
                    r.post(ui::BoxKind::Error, p);
            }
        }
        EXPECT_EQ(apptest::written(f), c.printed.join(QString()));
        std::fclose(f);
    }
}

// The real window's ticks without a display: head office out of reach for ten ticks, then the
// branch for two, then both back.
TEST(HeadlessTicks, TenFailedTicksPrintTheErrorOnceThenItsCount) {
    if (!apptest::widgetsApp()) GTEST_SKIP() << "no widgets application";
    TestSite site;
    AppControl::Reset();
    site.exec(Role::Branch,
              "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
              "VALUES ('01', '002', '002', '002', '002', '002', '002', '002')");
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ui::HeadlessReporter headless(f);
    ui::setReporter(&headless);
    {
        TfrmZULK000 window(QStringList{}, site.folder() + QStringLiteral("/vorDirodeDaz"));
        const QString hq = sRemDBDBase, branch = sLocDBDBase;
        sRemDBDBase = QStringLiteral("VORHQMissing");
        // The handler is called directly, so the ticks need neither an event loop nor waiting
        // time.
        for (int i = 0; i < 10; ++i) window.MainTimerTimer();
        // Head office comes back before the branch goes, so the two runs of errors follow each
        // other without mixing.
        sRemDBDBase = hq;
        sLocDBDBase = QStringLiteral("VORBranchMissing");
        for (int i = 0; i < 2; ++i) window.MainTimerTimer();
        sLocDBDBase = branch;
        // With both names right again this tick ends the branch's run of errors, which brings out
        // its count of 2.
        window.MainTimerTimer();
    }
    // The headless reporter is a local of this test, so the global one must change back before it
    // goes out of scope.
    ui::setReporter(&site.reporter);
    const QString out = apptest::written(f);
    std::fclose(f);
    const QString hqError = QStringLiteral(
        "Error: DataUMod.Connect_HQ_Vorelan - Failed to connect to database [VORHQMissing]");
    const QString branchError = QStringLiteral(
        "Error: DataUMod.Connect_Branch_Vorelan - Failed to connect to database "
        "[VORBranchMissing]");
    // Twelve failed ticks make four lines: a first line and a count line for each of the two
    // errors.
    EXPECT_EQ(out.count(QStringLiteral("Error: ")), 4) << out.toStdString();
    EXPECT_EQ(out.count(hqError), 2) << out.toStdString();
    EXPECT_EQ(out.count(branchError), 2) << out.toStdString();
    const qsizetype tenTimes = out.indexOf(QStringLiteral(" (repeated 10 times)\n"));
    const qsizetype twice = out.indexOf(QStringLiteral(" (repeated 2 times)\n"));
    // A missing count line gives -1 and fails here too.
    EXPECT_GT(tenTimes, out.indexOf(hqError));
    EXPECT_LT(tenTimes, out.indexOf(branchError));
    EXPECT_GT(twice, out.lastIndexOf(branchError));
    EXPECT_TRUE(out.endsWith(QStringLiteral(" (repeated 2 times)\n"))) << out.toStdString();
    // The log holds the same lines: each error once, then once with its count.
    EXPECT_EQ(logLines().filter("Connect_HQ_Vorelan - Failed").size(), 2);
    EXPECT_EQ(logLines().filter("(repeated 10 times)").size(), 1);
    // The collected errors count every repeat.
    EXPECT_EQ(ErrorList.filter("Connect_HQ_Vorelan - Failed").size(), 1);
    // Unlike the log's two lines, the list holds a single entry whose own text ends with the
    // count.
    EXPECT_TRUE(
        ErrorList.filter("Connect_HQ_Vorelan - Failed").first().endsWith(" (repeated 10 times)"));
    AppControl::Reset();
}

}  // namespace
