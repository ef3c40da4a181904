#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <cstdio>
#include <memory>

#include "app/AppControl.h"
#include "app/AppTestSupport.h"
#include "app/ZULK000.h"
#include "data/LogOutput.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "platform/ui/Reporter.h"
#include "support/GroupRows.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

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
        return apptest::written(out).split(u'\n', Qt::SkipEmptyParts);
    }
    // Its texts, without their times.
    QStringList journalTexts() {
        QStringList texts;
        for (const QString& line : journal()) texts << line.section(QStringLiteral("] "), 1);
        return texts;
    }
    // Account ACC1's contacts are refused: its archive row fails after its first handler ran,
    // and its group goes back.
    static void refuseContactsOfACC1() {
        SysControl::sc_SetHandler(QStringLiteral("debcontacts_Process"), [] {
            if (sTrigAccount != QLatin1String("ACC1")) return true;
            sErrorMsg = QStringLiteral("contacts refused");
            return false;
        });
    }

    std::unique_ptr<TestSite> site;
    std::unique_ptr<ui::HeadlessReporter> headless;
    std::unique_ptr<TfrmZULK000> window;
    FILE* out = nullptr;
    FILE* err = nullptr;
    QDateTime at{QDate(2026, 12, 15), QTime(10, 30, 0)};
};

const QStringList kBranchOn = {"Connecting to Branch VORELAN Database: [db] VORBranch...",
                               "Connected to : [db] VORBranch..."};
const QStringList kIdleTick = {"Connecting to HQ Vorelan Database: [db] VORHQ...",
                               "Connected to : [db] VORHQ...", "Reading SvrTrig on [db] VORHQ...",
                               "NO RECORDS TO PROCESS..",
                               "Disconnecting from : VORBranch and VORHQ"};

// Journal lines printed at `time`: the texts, each followed by `count` (a count line's end).
QStringList printedAt(const char* time, const QStringList& texts, const char* count = "") {
    QStringList out;
    for (const QString& t : texts)
        out << QStringLiteral("[12/15-") + QString::fromLatin1(time) + QStringLiteral("] ") + t +
                   QString::fromLatin1(count);
    return out;
}

// An idle server's minute (30 ticks 2 s apart) prints its first tick's lines, then each once
// more with its count and span when the server stops: no line of its own for a tick.
TEST_F(Journal, AnIdleMinutePrintsTheFirstTickOnlyThenTheCounts) {
    ticks(30);
    EXPECT_EQ(journal(), printedAt("10:30:00", kBranchOn + kIdleTick) +
                             printedAt("10:30:58", kBranchOn + kIdleTick,
                                       " (repeated 30 times, 10:30:00-10:30:58)"));
}

// Head office out of reach for 60 s between idle ticks: the outage's lines once; the idle
// ticks' counts when the outage cut them off, the outage's when it ended, the rest at the stop.
TEST_F(Journal, ASixtySecondOutagePrintsEachLineOnceThenItsCount) {
    ticks(3);
    const QString hq = sRemDBDBase;
    sRemDBDBase = QStringLiteral("VORHQMissing");
    ticks(30);
    sRemDBDBase = hq;
    ticks(3);
    const QString connecting =
        QStringLiteral("Connecting to HQ Vorelan Database: [db] VORHQMissing...");
    const QString failed = QStringLiteral(
                               "DataUMod.Connect_HQ_Vorelan - Failed to connect to database "
                               "[VORHQMissing]. Reason: Database file not found: ") +
                           site->configFolder() + QStringLiteral("/db/VORHQMissing.db");
    EXPECT_EQ(journal(),
              printedAt("10:30:00", kBranchOn + kIdleTick) +
                  printedAt("10:30:06", {connecting, failed}) +
                  printedAt("10:30:06", kIdleTick, " (repeated 3 times, 10:30:00-10:30:04)") +
                  printedAt("10:31:06", kIdleTick) +
                  // The message box's own count, as standard error prints it.
                  printedAt("10:31:06", {failed}, " (repeated 30 times)") +
                  printedAt("10:31:06", {connecting}, " (repeated 30 times, 10:30:06-10:31:04)") +
                  printedAt("10:31:10", kBranchOn, " (repeated 36 times, 10:30:00-10:31:10)") +
                  printedAt("10:31:10", kIdleTick, " (repeated 3 times, 10:31:06-10:31:10)"));
}

// Rows that shared a branch transaction go back with it when a later row fails after another of
// its handlers ran: the journal says so once, before they run again, and their lines after it
// are the ones that stand; the failed row does not run again.
TEST_F(Journal, AGroupThatGoesBackSaysSoOnceBeforeItsRowsRunAgain) {
    const GroupRowsFor limits(50);
    SysControl::sc_ClearHandlers();
    const auto registered = qScopeGuard([] { SysControl::sc_ResetHandlers(); });
    SysControl::sc_SetHandler(QStringLiteral("debms_Process"), [] { return true; });
    refuseContactsOfACC1();
    const qint64 first = site->addTrigger("DEBMS", {{"Account", "ACC2"}});
    const qint64 second = site->addTrigger("DEBMS", {{"Account", "ACC3"}});
    const qint64 archive = site->addTrigger("DEBMSD", {{"Account", "ACC1"}});
    ticks(1);
    const QStringList said = journalTexts();
    const QStringList rows = {
        "Processing : 1/3 - [DEBMS]",       "Processing : Account - ACC2",
        "[DEBMS] - Transaction Successful", "Processing : 2/3 - [DEBMS]",
        "Processing : Account - ACC3",      "[DEBMS] - Transaction Successful"};
    const QStringList expected =
        rows +
        QStringList{"Processing : 3/3 - [DEBMSD]", "Processing : Account - ACC1",
                    "[DEBMSD] - contacts refused",
                    "[DEBMSD] - the row failed after another of its handlers ran : nothing of it "
                    "is kept at the branch",
                    QStringLiteral("The group's rows are handled again one at a time (2 rows; "
                                   "what they printed before does not stand) : [DEBMSD] RecID "
                                   "%1 failed after another of its handlers ran")
                        .arg(archive)} +
        rows;
    const qsizetype from = said.indexOf(rows.first());
    ASSERT_GE(from, 0) << said.join(u'\n').toStdString();
    EXPECT_EQ(said.mid(from, expected.size()), expected) << said.join(u'\n').toStdString();
    EXPECT_EQ(said.filter(QStringLiteral("handled again")).size(), 1)
        << said.join(u'\n').toStdString();
    EXPECT_EQ(site->triggerStatus(first), "9");
    EXPECT_EQ(site->triggerStatus(second), "9");
    EXPECT_EQ(site->triggerStatus(archive), "2");
}

// Head office's control characters in a key print visibly in the journal and in the collected
// errors' file, so that neither becomes binary; the line breaks still make indented lines.
TEST_F(Journal, ControlCharactersOfAKeyPrintVisibly) {
    SysControl::sc_ClearHandlers();
    const auto registered = qScopeGuard([] { SysControl::sc_ResetHandlers(); });
    SysControl::sc_SetHandler(QStringLiteral("debms_Process"), [] { return true; });
    const QString key = QStringLiteral("a") + QChar(0) + u'b' + QChar(1) + u'c' + QChar(0x7F);
    site->addTrigger("DEBMS", {{"Account", key}});
    ticks(1);
    const QStringList lines = journal();
    EXPECT_TRUE(
        lines.contains(QStringLiteral("[12/15-10:30:00] Processing : Account - "
                                      "a\\x00b\\x01c\\x7F")))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(apptest::written(out).indexOf(QChar(0)), -1);
    EXPECT_EQ(apptest::written(out).indexOf(QChar(1)), -1);

    ErrorList = QStringList{QStringLiteral("refused ") + key + QStringLiteral("\r\nnext line")};
    window->FormClose();
    const QStringList files =
        QDir(site->folder() + QStringLiteral("/LOGS")).entryList({"*DirodeDaz.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(site->folder() + QStringLiteral("/LOGS/") + files.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("refused a\\x00b\\x01c\\x7F\r\nnext line\n"));
}

// A row gone back with its group runs again on its own, and another writer records it while it
// runs (on a server engine its record can come between the row's look-up and its own record;
// here the row's handler writes it into the row's transaction): the row's change goes back once
// more, and the journal says so before the row runs again, so its earlier lines do not stand.
TEST_F(Journal, ARowAnotherWriterAppliedWhileItRanAloneSaysSoBeforeItRunsAgain) {
    const GroupRowsFor limits(50);
    SysControl::sc_ClearHandlers();
    const auto registered = qScopeGuard([] { SysControl::sc_ResetHandlers(); });
    int runs = 0;
    SysControl::sc_SetHandler(QStringLiteral("debms_Process"), [&runs] {
        if (sTrigAccount != QLatin1String("ACC2") || ++runs != 2) return true;
        sg_AddSQL(QStringLiteral("INSERT INTO SvrTrigApplied (RecID, TxTp, Status, ReturnMsg) "
                                 "VALUES (%1, 'DEBMS', '9', 'applied by the other writer')")
                      .arg(sTrigRecID));
        return sg_ExecSQL(1);
    });
    refuseContactsOfACC1();
    const qint64 row = site->addTrigger("DEBMS", {{"Account", "ACC2"}});
    const qint64 archive = site->addTrigger("DEBMSD", {{"Account", "ACC1"}});
    ticks(1);
    const QStringList said = journalTexts();
    const QString again = QStringLiteral(
        "The group's rows are handled again one at a time (1 row; what they printed before does "
        "not stand) : a row was applied by another writer");
    ASSERT_EQ(said.count(again), 1) << said.join(u'\n').toStdString();
    const qsizetype at = said.indexOf(again);
    const QStringList before = said.mid(0, at), after = said.mid(at + 1);
    EXPECT_TRUE(before.last().startsWith(
        QStringLiteral("The record of applied trigger row RecID %1 [DEBMS] is there already")
            .arg(row)))
        << said.join(u'\n').toStdString();
    // Its lines after the go-back line are the ones that stand: the row ran once more.
    const QStringList rowLines = {"Processing : 1/2 - [DEBMS]", "Processing : Account - ACC2",
                                  "[DEBMS] - Transaction Successful"};
    EXPECT_EQ(after.mid(0, rowLines.size()), rowLines) << said.join(u'\n').toStdString();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(site->triggerStatus(row), "9");
    EXPECT_EQ(site->triggerStatus(archive), "2");
    EXPECT_EQ(site->count(Role::Branch, "SvrTrigApplied", QStringLiteral("RecID = %1").arg(row)),
              1);
}

}  // namespace
