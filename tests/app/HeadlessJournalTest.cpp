#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/AppControl.h"
#include "app/AppTestSupport.h"
#include "app/ZULK000.h"
#include "data/LogOutput.h"
#include "data/SysVoz.h"
#include "platform/ui/Reporter.h"
#include "support/TestSite.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

// What a stream got, read back from its file.
QString written(FILE* f) {
    std::fflush(f);
    const long size = std::ftell(f);
    std::rewind(f);
    QByteArray bytes(size, '\0');
    const size_t read = std::fread(bytes.data(), 1, size_t(size), f);
    bytes.resize(qsizetype(read));
    std::fseek(f, 0, SEEK_END);
    return QString::fromLocal8Bit(bytes);
}

// The real window's ticks headless, on a test site whose clock each tick sets: standard output
// (the journal) and standard error (the message boxes) to files.
class Journal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!apptest::widgetsApp()) GTEST_SKIP() << "no widgets application";
        site = std::make_unique<TestSite>();
        AppControl::Reset();
        site->exec(Role::Branch, TestSite::shareRowInsert());
        out = std::tmpfile();
        err = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        headless = std::make_unique<ui::HeadlessReporter>(err);
        ui::setReporter(headless.get());
        window = std::make_unique<TfrmZULK000>(QStringList{},
                                               site->folder() + QStringLiteral("/vorDirodeDaz"));
        sRunInterval0 = 2;
        setLogToStdout(true);
        LogOutput::setStream(out);
    }
    void TearDown() override {
        if (!site) return;
        setLogToStdout(false);
        window.reset();
        ui::setReporter(&site->reporter);
        headless.reset();
        AppControl::Reset();
        site.reset();
        std::fclose(out);
        std::fclose(err);
    }
    // n ticks, `every` seconds apart.
    void ticks(int n, int every = 2) {
        for (int i = 0; i < n; ++i) {
            site->setNow(at);
            window->MainTimerTimer();
            at = at.addSecs(every);
        }
    }
    // The journal once the output stopped.
    QStringList journal() {
        setLogToStdout(false);
        return written(out).split(u'\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<TestSite> site;
    std::unique_ptr<ui::HeadlessReporter> headless;
    std::unique_ptr<TfrmZULK000> window;
    FILE* out = nullptr;
    FILE* err = nullptr;
    QDateTime at{QDate(2026, 12, 15), QTime(10, 30, 0)};
};

const char* const kBranchOn[] = {"Connecting to Branch VORELAN Database: [db] VORBranch...",
                                 "Connected to : [db] VORBranch..."};
const char* const kIdleTick[] = {"Connecting to HQ Vorelan Database: [db] VORHQ...",
                                 "Connected to : [db] VORHQ...", "Reading SvrTrig on [db] VORHQ...",
                                 "NO RECORDS TO PROCESS..",
                                 "Disconnecting from : VORBranch and VORHQ"};

// Lines with their time prefix: `head` before each text, `tail` after it.
QStringList said(const char* head, std::initializer_list<const char*> texts,
                 const char* tail = "") {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromLatin1(head) + QString::fromLatin1(t) + QString::fromLatin1(tail);
    return out;
}

// An idle server's minute (30 ticks 2 s apart) prints its first tick's lines, then each once
// more with its count and span when the server stops: no line of its own for a tick.
TEST_F(Journal, AnIdleMinutePrintsTheFirstTickOnlyThenTheCounts) {
    ticks(30);
    QStringList expected = said("[12/15-10:30:00] ", {kBranchOn[0], kBranchOn[1]});
    for (const char* t : kIdleTick) expected << QStringLiteral("[12/15-10:30:00] ") + t;
    for (const char* t : kBranchOn)
        expected << QStringLiteral("[12/15-10:30:58] ") + t +
                        " (repeated 30 times, 10:30:00-10:30:58)";
    for (const char* t : kIdleTick)
        expected << QStringLiteral("[12/15-10:30:58] ") + t +
                        " (repeated 30 times, 10:30:00-10:30:58)";
    EXPECT_EQ(journal(), expected);
}

// Head office out of reach for 60 s between idle ticks: the outage's lines once, the idle
// ticks' counts when the outage cut them off, the outage's counts when it ends.
TEST_F(Journal, ASixtySecondOutagePrintsEachLineOnceThenItsCount) {
    ticks(3);
    const QString hq = sRemDBDBase;
    sRemDBDBase = QStringLiteral("VORHQMissing");
    ticks(30);
    sRemDBDBase = hq;
    ticks(3);
    const QString failed = QStringLiteral(
                               "DataUMod.Connect_HQ_Vorelan - Failed to connect to database "
                               "[VORHQMissing]. Reason: Database file not found: ") +
                           site->configFolder() + QStringLiteral("/db/VORHQMissing.db");
    QStringList expected = said("[12/15-10:30:00] ", {kBranchOn[0], kBranchOn[1]});
    for (const char* t : kIdleTick) expected << QStringLiteral("[12/15-10:30:00] ") + t;
    expected << "[12/15-10:30:06] Connecting to HQ Vorelan Database: [db] VORHQMissing..."
             << "[12/15-10:30:06] " + failed;
    for (const char* t : kIdleTick)
        expected << QStringLiteral("[12/15-10:30:06] ") + t +
                        " (repeated 3 times, 10:30:00-10:30:04)";
    for (const char* t : kIdleTick) expected << QStringLiteral("[12/15-10:31:06] ") + t;
    // The message box's own count, as standard error prints it.
    expected << "[12/15-10:31:06] " + failed + " (repeated 30 times)"
             << "[12/15-10:31:06] Connecting to HQ Vorelan Database: [db] VORHQMissing... "
                "(repeated 30 times, 10:30:06-10:31:04)";
    for (const char* t : kBranchOn)
        expected << QStringLiteral("[12/15-10:31:10] ") + t +
                        " (repeated 36 times, 10:30:00-10:31:10)";
    for (const char* t : kIdleTick)
        expected << QStringLiteral("[12/15-10:31:10] ") + t +
                        " (repeated 3 times, 10:31:06-10:31:10)";
    EXPECT_EQ(journal(), expected);
}

}  // namespace
