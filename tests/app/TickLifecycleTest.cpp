/*
 * Checks how a tick of the real window behaves when something happens in the middle of it: a
 * button, a second timeout, a close, a signal or a database out of reach. Tests queue trigger
 * rows, install a handler that acts while its row is in hand, and run the event loop until the
 * tick has ended. The outcome is read from the row's status, where "0" is still waiting, "9" is
 * done and "2" is failed, and from the collected errors. Handlers, settings and the error list are
 * shared by the process, so the fixture sets the handlers up and puts them back around each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>

#include "app/AppControl.h"
#include "app/AppTestSupport.h"
#include "app/ShutdownSignals.h"
#include "app/ZULK000.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/ui/QtReporter.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

// The real window and its timers on a test site: Start arms the main timer, the ticks run from
// the event loop, and a handler hook can press the buttons while its row is in hand.
class TickSite : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!apptest::widgetsApp()) GTEST_SKIP() << "no widgets application";
        site = std::make_unique<TestSite>();
        AppControl::Reset();
        SysControl::sc_ClearHandlers();
        site->exec(Role::Branch,
                   "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
                   "VALUES ('01', '002', '002', '002', '002', '002', '002', '002')");
        newWindow();
    }
    void TearDown() override {
        // The handlers capture locals of a test body that has already returned. Destroying the
        // window first stops its timers, so no tick can call such a handler before it is removed.
        window.reset();
        SysControl::sc_ResetHandlers();
        AppControl::Reset();
        site.reset();
    }
    // The old window is gone before the new one is built. FormShow is not called, so no start-up
    // runs and the settings are not read from the service row.
    void newWindow() {
        window.reset();
        window = std::make_unique<TfrmZULK000>(QStringList{},
                                               site->folder() + QStringLiteral("/vorDirodeDaz"));
        // Set again for each window, so a test starts with a one-second pause.
        sRunInterval0 = 1;
    }
    // Lets the event loop run (timers, clicks, signals) for a while.
    static void pump(int ms) {
        // Without WaitForMoreEvents, processEvents returns as soon as nothing is pending, so the
        // loop keeps asking until the time is up. The full time is spent even when nothing
        // happens, which lets a test show that nothing more happens.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Looks at the condition before running events, so one that already holds returns at once. On
    // a timeout it returns false, which the callers turn into a fatal failure.
    static bool runUntil(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // The ids come back in the order of the codes, so ids[0] belongs to the first row to be
    // handled.
    QList<qint64> addRows(const QStringList& stockCodes) {
        QList<qint64> ids;
        for (const QString& s : stockCodes) ids << site->addTrigger("STKMS", {{"StockCode", s}});
        return ids;
    }
    // Any status other than "0" counts, a failed row included; a test that needs success must
    // compare with "9" itself.
    bool allHandled(const QList<qint64>& ids) {
        for (qint64 id : ids)
            if (site->triggerStatus(id) == "0") return false;
        return true;
    }
    QString collectedFile() {
        const QDir logs(site->folder() + QStringLiteral("/LOGS"));
        const QStringList files = logs.entryList({QStringLiteral("*DirodeDaz.txt")}, QDir::Files);
        // The placeholder texts make a failed expectation print why there was nothing to search.
        // More than one file is a failure as well.
        if (files.size() != 1) return QStringLiteral("<%1 files>").arg(files.size());
        QFile f(logs.filePath(files[0]));
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
        return QString::fromUtf8(f.readAll());
    }

    std::unique_ptr<TestSite> site;
    std::unique_ptr<TfrmZULK000> window;
};

TEST_F(TickSite, NoTickEverRunsInsideAnother) {
    struct Case {
        const char* name;
        std::function<void(TfrmZULK000&)> press;
    };
    const Case cases[] = {
        // A long row: the log lets the window run its messages meanwhile, the timer's among them.
        {"Stop and Start pressed",
         [](TfrmZULK000& w) {
             w.btnStop->click();
             w.btnStart->click();
             // 1600 ms outlasts the timer's one second, so a timeout falls due while row A is
             // still in its handler.
             pump(1600);
         }},
        {"a timeout delivered inside the tick", [](TfrmZULK000& w) { w.MainTimerTimer(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site->exec(Role::HQ, "DELETE FROM SvrTrig");
        newWindow();
        QMap<QString, int> handled;
        int depth = 0, deepest = 0;
        SysControl::sc_SetHandler("stkms_Process", [&] {
            // A tick started inside another would enter the handler again before the decrement and
            // raise deepest to 2.
            ++depth;
            deepest = qMax(deepest, depth);
            handled[sTrigStockCode]++;
            // Acts on the first call for A alone, so a row wrongly handled twice shows up in the
            // count and does not press the buttons again.
            if (sTrigStockCode == "A" && handled["A"] == 1) c.press(*window);
            --depth;
            return true;
        });
        const QList<qint64> ids = addRows({"A", "B", "C"});
        window->btnStart->click();
        // The last row's status can change before its tick has returned, so both conditions are
        // awaited.
        ASSERT_TRUE(runUntil([&] { return allHandled(ids) && !window->inTick(); }))
            << logLines().join("\n").toStdString();
        pump(300);
        EXPECT_EQ(deepest, 1);
        EXPECT_EQ(handled, (QMap<QString, int>{{"A", 1}, {"B", 1}, {"C", 1}}));
        for (qint64 id : ids) EXPECT_EQ(site->triggerStatus(id), "9") << id;
        // The server runs on: Start was honoured once the tick had ended.
        EXPECT_FALSE(window->btnStart->isEnabled());
        EXPECT_TRUE(window->MainTimer->isActive());
    }
}

// A run interval of 0 (or less) pauses a second between ticks: the timer never fires without
// pause at an idle head office.
TEST_F(TickSite, ARunIntervalBelowOneSecondPausesOneSecond) {
    struct Case {
        const char* name;
        int seconds;
        int pauseMs;
    } cases[] = {{"none", 0, 1000}, {"negative", -5, 1000}, {"one", 1, 1000}, {"three", 3, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sRunInterval0 = c.seconds;
        // No rows are queued, so the tick ends idle and takes its pause from sRunInterval0; a full
        // tick would set 0 instead.
        window->MainTimerTimer();
        EXPECT_EQ(window->MainTimer->interval(), c.pauseMs);
    }
}

TEST_F(TickSite, StopAloneEndsTheTickAfterTheRowInHand) {
    int calls = 0;
    SysControl::sc_SetHandler("stkms_Process", [&] {
        if (++calls == 1) window->btnStop->click();
        return true;
    });
    const QList<qint64> ids = addRows({"A", "B", "C"});
    window->btnStart->click();
    ASSERT_TRUE(runUntil([&] { return site->triggerStatus(ids[0]) != "0" && !window->inTick(); }));
    // Longer than the one-second pause, so a tick that still came after Stop would have raised
    // calls.
    pump(1500);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(site->triggerStatus(ids[1]), "0");
    EXPECT_EQ(site->triggerStatus(ids[2]), "0");
    EXPECT_FALSE(window->MainTimer->isActive());
}

TEST_F(TickSite, CloseOrShutdownDuringATickFinishesTheRowLeavesTheRestAndThenCloses) {
    ShutdownSignals shutdown([this] {
        // The window is null for a moment while newWindow() replaces it between cases.
        if (window) window->close();
    });
    struct Case {
        const char* name;
        std::function<void(TfrmZULK000&)> press;
    };
    const Case cases[] = {
        {"Stop then Close",
         [](TfrmZULK000& w) {
             w.btnStop->click();
             w.btnClose->click();
         }},
        {"the window's close box", [](TfrmZULK000& w) { w.close(); }},
        {"SIGTERM",
         [](TfrmZULK000&) {
             ::raise(SIGTERM);
             // The signal reaches the window through the event loop, so the loop is run here for
             // the close to arrive while the row is still in hand.
             pump(200);
         }},
        {"SIGINT",
         [](TfrmZULK000&) {
             ::raise(SIGINT);
             pump(200);
         }},
        {"SIGHUP",
         [](TfrmZULK000&) {
             ::raise(SIGHUP);
             pump(200);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site->exec(Role::HQ, "DELETE FROM SvrTrig");
        site->exec(Role::Branch, "DELETE FROM SYSParameter");
        // Rows and files of the previous case would spoil the counts below: collectedFile() wants
        // exactly one file, and SYSParameter exactly one row.
        QDir(site->folder() + QStringLiteral("/LOGS")).removeRecursively();
        newWindow();
        int calls = 0;
        SysControl::sc_SetHandler("stkms_Process", [&]() -> bool {
            if (++calls > 1) return true;
            c.press(*window);
            // The close has been asked for but must wait until the row is finished.
            EXPECT_FALSE(window->closed());
            // The row in hand still has its connections.
            sg_AddSQL(
                "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) "
                "VALUES ('01', '002', 'TST', '1', 'written after close')",
                "NEW");
            EXPECT_TRUE(sg_ExecSQL(1)) << sErrorMsg.toStdString();
            // Failing after the close request shows that the row's end is still recorded: status
            // "2" with this message.
            throw std::runtime_error("late failure of the last row");
        });
        const QList<qint64> ids = addRows({"A", "B", "C"});
        window->btnStart->click();
        ASSERT_TRUE(runUntil([&] { return window->closed(); }));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(site->triggerStatus(ids[0]), "2");
        EXPECT_TRUE(site->triggerMessage(ids[0]).contains("late failure of the last row"));
        EXPECT_EQ(site->triggerStatus(ids[1]), "0");
        EXPECT_EQ(site->triggerStatus(ids[2]), "0");
        EXPECT_EQ(site->count(Role::Branch, "SYSParameter", "ParamValue = 'written after close'"),
                  1);
        // The file must be written after the row has ended; one written at the moment of the close
        // request would lack this text.
        EXPECT_TRUE(collectedFile().contains("late failure of the last row"))
            << collectedFile().toStdString();
    }
}

TEST_F(TickSite, StatisticsTickClosesOnlyItsOwnConnection) {
    // Both connections are opened beforehand, so that a statistics tick that closed more than its
    // own would be noticed.
    site->data.Connect_Branch_Vorelan();
    site->data.Connect_HQ_Vorelan();
    window->StatsTimerTimer();
    EXPECT_FALSE(site->data.PosDailyStats.connected());
    EXPECT_TRUE(site->data.Vorelan.connected());
    EXPECT_TRUE(site->data.RemoteDB.connected());
}

TEST_F(TickSite, AnOutageKeepsOneBoxAndCollectsEachErrorOnceWithItsCount) {
    ui::QtBoxReporter boxes;
    ui::setReporter(&boxes);
    // No database of this name exists on the site, so each tick fails at the head-office
    // connection.
    sRemDBDBase = QStringLiteral("VORHQMissing");  // head office out of reach all night
    for (int i = 0; i < 10; ++i) window->MainTimerTimer();
    QList<QMessageBox*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) open << b;
    // Put back before the first ASSERT, which returns from the test on failure and would leave the
    // reporter pointing at the destroyed local boxes.
    ui::setReporter(&site->reporter);
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open[0]->text().contains("Connect_HQ_Vorelan")) << open[0]->text().toStdString();
    // The count includes the first occurrence: ten failed ticks give 10, not 9.
    EXPECT_TRUE(open[0]->text().endsWith("(repeated 10 times)")) << open[0]->text().toStdString();
    // Ten ticks with two errors each would make 20 entries; repeats raise the count of the
    // existing two instead.
    ASSERT_EQ(ErrorList.size(), 2) << ErrorList.join("\n").toStdString();
    EXPECT_EQ(ErrorList[0],
              "Provider Name=SQL Server;Server=db;Database=VORHQMissing; (repeated 10 times)");
    EXPECT_TRUE(ErrorList[1].startsWith(
        "DataUMod.Connect_HQ_Vorelan - Failed to connect to database [VORHQMissing]"));
    EXPECT_TRUE(ErrorList[1].endsWith(" (repeated 10 times)"));
    qDeleteAll(open);
}

}  // namespace
