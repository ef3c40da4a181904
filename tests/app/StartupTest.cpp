/*
 * Runs the server window's start-up on a test site and checks what it leaves behind: the settings
 * globals, the message boxes, the exit code, the version row and the files in LOGS. A test first
 * changes the seeded database rows or the configuration, then builds the window and lets FormShow
 * run, and reads the result from the globals and from the site's reporter. Two parameterised
 * suites cover recorded versions and broken tables or fields, one case per row. The settings are
 * globals of the process, so a value can outlive the window that read it, and tests that start
 * twice drop the first window before building the second.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <ostream>

#include "app/AppControl.h"
#include "app/AppTestSupport.h"
#include "app/ServiceSite.h"
#include "app/ZULK000.h"
#include "data/SysVoz.h"
#include "platform/host/Host.h"
#include "support/TestSite.h"

using namespace SysVoz;
using testsupport::Role;
using testsupport::TestSite;

namespace {

// Asks the same host call for the version that the expectations are built on, so they follow the
// build and need no edit when the version is raised.
QString builtVersion() {
    QString v;
    host::programVersion(v);
    return v;
}

// A site whose common database knows this service, its two databases and their VPN databases.
class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        // After a skip gtest still calls TearDown; site and window are null then, and reset() on a
        // null pointer does nothing.
        if (!apptest::widgetsApp()) GTEST_SKIP() << "no widgets application";
        AppControl::Reset();
        site = std::make_unique<TestSite>();
        apptest::addServiceRows(*site);
    }
    void TearDown() override {
        // The window goes first, while the site whose folder and databases it was started on still
        // exists.
        window.reset();
        site.reset();
        AppControl::Reset();
    }

    // Calls FormShow directly, so start-up is over when this returns. The new window is
    // constructed before the assignment destroys the old one; a test that starts twice must call
    // window.reset() in between, or two windows exist for a moment. The second constructor
    // argument is the program's path, from which sExePath and sExeName are taken.
    TfrmZULK000& start(QStringList args = {QStringLiteral("01"), QStringLiteral("002")}) {
        window =
            std::make_unique<TfrmZULK000>(args, site->folder() + QStringLiteral("/vorDirodeDaz"));
        window->FormShow();
        return *window;
    }
    QStringList boxTexts() const { return site->reporter.texts(); }
    QString version() { return site->scalar(Role::Common, "SELECT Version FROM vcVersions"); }
    // Start-up got through when the prompt is the last line logged. The match is on the line's end
    // because a prefix closed by "]" stands before the prompt.
    bool waiting() const {
        return !logLines().isEmpty() &&
               logLines().last().endsWith(QStringLiteral("] Press [START SERVER] to Begin..."));
    }
    // A LOGS folder that does not exist gives an empty list too, so isEmpty() also holds when
    // nothing was ever written.
    QStringList logFiles() const {
        return QDir(site->folder() + QStringLiteral("/LOGS"))
            .entryList({QStringLiteral("*DirodeDaz.txt")}, QDir::Files);
    }

    // Declared before the window, so that even without TearDown it would be destroyed after it.
    std::unique_ptr<TestSite> site;
    std::unique_ptr<TfrmZULK000> window;
};

TEST_F(Startup, ConfiguresTheServerAndWaitsForStart) {
    window = std::make_unique<TfrmZULK000>(QStringList{QStringLiteral("01"), QStringLiteral("002")},
                                           site->folder() + QStringLiteral("/vorDirodeDaz"));
    window->show();
    // show() leaves the start-up to the event loop, unlike start(). Up to five rounds are allowed
    // for it; if it has not run by then, the expectations below fail instead of the test hanging.
    for (int i = 0; i < 5 && !window->startupRan(); ++i) QCoreApplication::processEvents();
    TfrmZULK000& w = *window;

    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u'\n').toStdString();
    EXPECT_TRUE(waiting());
    EXPECT_EQ(w.lblBranch->text(), "[01/002]   Main Street");
    EXPECT_EQ(w.StatusPanel[0]->text(), "ZULK000");
    EXPECT_EQ(w.StatusPanel[1]->text(), "Version : " + builtVersion());
    EXPECT_EQ(w.StatusPanel[2]->text(), "Run Interval: 60 Secs");
    EXPECT_FALSE(w.MainTimer->isActive());
    EXPECT_FALSE(w.StatsTimer->isActive());
    EXPECT_TRUE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnClose->isHidden());
    // Start-up read its settings through these connections and has closed them again by the time
    // it waits for the button.
    EXPECT_FALSE(vData->VorelanCommon.connected());
    EXPECT_FALSE(vData->Vorelan.connected());

    EXPECT_EQ(sExeName, "vorDirodeDaz");
    EXPECT_EQ(sExePath, site->folder() + u'/');
    EXPECT_EQ(sSvrName, "ZUZUZ");
    EXPECT_EQ(sSuite, "VORELAN");
    EXPECT_EQ(sConnector, "SQLite");
    EXPECT_EQ(sCnfFolder, site->configFolder());
    EXPECT_FALSE(sMacAddress.isEmpty());
    EXPECT_EQ(sMachineName, host::machineName());
    // Values are joined so that one comparison covers several: "01" and "002" give "01002".
    EXPECT_EQ(sCO + sBranch, "01002");
    EXPECT_EQ(sLocDBDBase + sRemDBDBase, "VORBranchVORHQ");
    EXPECT_EQ(sLocDBPswd, "br;secret");
    EXPECT_EQ(sStartTime + sEndTime, "06:00:0018:00:00");
    EXPECT_EQ(sRunInterval0, 60);
    EXPECT_EQ(sRunInterval1, 300);
    EXPECT_EQ(sAppID, 7);
    EXPECT_EQ(sFTPPort, 2121);
    EXPECT_EQ(sLocVPNDBase + sLocVPNUser + sLocVPNPswd, "VPNBranchvuvp");
    EXPECT_EQ(sRemVPNDBase + sRemVPNUser + sRemVPNPswd, "VPNHQrurp");
    // 12 is the RecID of the VORHQ row in vcSettings; the branch's row VORBranch is 11.
    EXPECT_EQ(w.sMainRecID, 12);
    EXPECT_EQ(w.sSvrAuto, "N");
    EXPECT_EQ(sBrName + sOnline, "Main StreetY");
    EXPECT_EQ(sShareSTK + sShareCRD + sShareDEB, "001003004");
    EXPECT_EQ(sShareCO + sShareBranch,
              "01002");  // from the configuration file until the first poll

    // The newer program recorded itself.
    EXPECT_EQ(version(), builtVersion());
    EXPECT_EQ(site->scalar(Role::Common, "SELECT LastPCName FROM vcVersions"), host::machineName());
    EXPECT_EQ(site->scalar(Role::Common, "SELECT LastUpd FROM vcVersions"), "2026/12/15");

    // The common, branch and head-office passwords all contain "secret", so one search of the log
    // covers the three.
    for (const QString& line : logLines())
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
}

// A lower-case "y" must act like "N": the timer stays off, Start stays enabled and Close stays
// visible.
TEST_F(Startup, OnlyAnUpperCaseYStartsPollingAtOnce) {
    for (const char* flag : {"Y", "y"}) {
        SCOPED_TRACE(flag);
        site->exec(Role::Common, QStringLiteral("UPDATE vcServices SET AutoStart = '%1'")
                                     .arg(QString::fromLatin1(flag)));
        TfrmZULK000& w = start();
        // QByteArray compares the characters; comparing the two char pointers would compare
        // addresses.
        const bool upper = QByteArray(flag) == "Y";
        EXPECT_EQ(w.MainTimer->isActive(), upper);
        EXPECT_EQ(w.btnStart->isEnabled(), !upper);
        EXPECT_EQ(w.btnClose->isHidden(), upper);
        if (upper) {
            // The first tick comes after one second, although the service row's run interval is 60
            // seconds.
            EXPECT_EQ(w.MainTimer->interval(), 1000);
            // RunInterval1 is 300 seconds, so 300 * 1000 ms. The interval is already set here, but
            // the timer is not running yet.
            EXPECT_EQ(w.StatsTimer->interval(), 300000);
            EXPECT_FALSE(w.StatsTimer->isActive());
        }
        // start() builds the next window before it lets go of the old one, so the old one is
        // dropped here.
        window.reset();
    }
}

struct VersionCase {
    const char* name;
    const char* recorded;  // nullptr: no row
    // True when start-up must reach the Start prompt, false when the application must be
    // terminated.
    bool goesOn;
};
// gtest finds this by argument-dependent lookup and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class StartupVersion : public Startup, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(StartupVersion, RecordsANewerProgramAndStopsAnOlderOne) {
    const VersionCase& c = GetParam();
    // No row and a blank version are different cases. With nullptr the row is deleted and start-up
    // goes on; with "" the row stays, holds an empty version and stops the program.
    const QString recorded = c.recorded ? QString::fromUtf8(c.recorded) : QString();
    if (!c.recorded)
        site->exec(Role::Common, "DELETE FROM vcVersions");
    else
        site->exec(Role::Common,
                   QStringLiteral("UPDATE vcVersions SET Version = '%1'").arg(recorded));
    // Allows for a case whose recorded version equals the built one: nothing is written then, and
    // LastPCName must still be the seeded OLDPC.
    const bool same = recorded == builtVersion();
    start();

    EXPECT_EQ(waiting(), c.goesOn);
    EXPECT_EQ(AppControl::Application_Terminated(), !c.goesOn);
    if (c.goesOn) {
        EXPECT_TRUE(boxTexts().isEmpty());
        // The global keeps the version as it was read, not the newer one written back to the
        // table. Without a row it is "0.0.0", which counts as older than the program.
        EXPECT_EQ(sSystemVersion, c.recorded ? recorded : QStringLiteral("0.0.0"));
        // Only an existing row is updated; when there is none, start-up does not insert one.
        if (c.recorded)
            EXPECT_EQ(site->scalar(Role::Common, "SELECT LastPCName FROM vcVersions"),
                      same ? QStringLiteral("OLDPC") : host::machineName());
        else
            EXPECT_EQ(site->count(Role::Common, "vcVersions"), 0);
    } else {
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_EQ(boxTexts()[0],
                  "BRANCH SERVER - Progam Version Mismatch\r\rProgram Version : " + builtVersion() +
                      "\r\rSystem Version : " + recorded + "\r\rApplication Terminating");
        EXPECT_EQ(version(), recorded);  // nothing written
        // A mismatch ends with a non-zero exit code but without a file in LOGS, whereas the
        // stopping cases of StartupFailure leave exactly one.
        EXPECT_NE(AppControl::ExitCode(), 0);
        EXPECT_TRUE(logFiles().isEmpty());
    }
}

// These rows need a built version newer than 26.03.10 and older than 26.12.99. Once the program
// reaches 26.12.99, NewerRelease no longer names a newer version and needs a higher number. A
// recorded version that cannot be read as numbers, "26.x.1" or blank, stops the program just as a
// newer one does.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupVersion,
    ::testing::Values(VersionCase{"OlderRecorded", "25.03.10", true},
                      VersionCase{"NewerMinorBeatsLongerRelease", "26.03.10", true},
                      VersionCase{"NoRow", nullptr, true},
                      VersionCase{"NewerRecorded", "99.01.1", false},
                      VersionCase{"NewerRelease", "26.12.99", false},
                      VersionCase{"NotAVersion", "26.x.1", false}, VersionCase{"Blank", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, TheSameVersionWritesNothing) {
    site->exec(Role::Common,
               QStringLiteral("UPDATE vcVersions SET Version = '%1'").arg(builtVersion()));
    start();
    EXPECT_TRUE(waiting());
    EXPECT_EQ(site->scalar(Role::Common, "SELECT LastPCName FROM vcVersions"), "OLDPC");
}

struct FailureCase {
    const char* name;
    // Runs after the fixture has put in the complete service rows and before the window exists, so
    // it needs to spoil just the one thing its case is about.
    std::function<void(TestSite&)> arrange;
    QStringList boxStarts;  // each box, by its beginning
    bool goesOn;            // start-up still reaches "Press [START SERVER]"
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public Startup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsItsMessageAndStopsOrGoesOnAsTheCaseSays) {
    const FailureCase& c = GetParam();
    c.arrange(*site);
    start();
    const QStringList boxes = boxTexts();
    // Fatal on purpose of the loop below: with unequal sizes, boxes[i] could have no matching
    // entry in boxStarts.
    ASSERT_EQ(boxes.size(), c.boxStarts.size()) << boxes.join(u'\n').toStdString();
    for (qsizetype i = 0; i < boxes.size(); ++i)
        EXPECT_TRUE(boxes[i].startsWith(c.boxStarts[i])) << boxes[i].toStdString();
    EXPECT_EQ(waiting(), c.goesOn);
    // A setting that cannot be used closes the window; Application_Terminated() is set by the
    // version mismatch and must stay false here.
    EXPECT_FALSE(AppControl::Application_Terminated());
    if (!c.goesOn) {
        EXPECT_TRUE(window->closed());
        EXPECT_NE(AppControl::ExitCode(), 0);
        EXPECT_EQ(logFiles().size(), 1);
    }
    for (const QString& b : boxes) EXPECT_FALSE(b.contains(QStringLiteral("secret")));
}

// The expected texts are beginnings. Those that end right after ":-\r" leave the database engine's
// own wording open. A missing service or settings row or table stops start-up, while a missing
// VPN, branch or share table shows its box and start-up still reaches the prompt.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    ::testing::Values(
        FailureCase{
            "NoServiceRow",
            [](TestSite& s) { s.exec(Role::Common, "UPDATE vcServices SET DefBranch = '009'"); },
            {"[ZULK000-GetServiceSettings] Branch Settings NOT FOUND on vcServices\r Company : 01 "
             "- Branch: 002"},
            false},
        FailureCase{
            "IntervalNotANumber",
            [](TestSite& s) {
                // The column is added again as VARCHAR so that it hands back the text 'ten', and
                // the conversion to an integer is what fails.
                s.exec(
                    Role::Common,
                    "ALTER TABLE vcServices DROP COLUMN RunInterval0 ; ALTER TABLE vcServices ADD "
                    "COLUMN RunInterval0 VARCHAR(10) ; UPDATE vcServices SET RunInterval0 = 'ten'");
            },
            {"SQL Error on Table: vsServices :-\r'ten' is not a valid integer value for field "
             "'RunInterval0'"},
            false},
        FailureCase{
            "NegativeInterval",
            [](TestSite& s) { s.exec(Role::Common, "UPDATE vcServices SET RunInterval1 = -5"); },
            {"SQL Error on Table: vsServices :-\r'-5' is out of range for field 'RunInterval1'"},
            false},
        FailureCase{"StartTimeNotATime",
                    [](TestSite& s) {
                        // The hour has one digit where the check wants two; the seeded '06:00:00'
                        // has the accepted form.
                        s.exec(Role::Common, "UPDATE vcServices SET StartTime = '7:00:00'");
                    },
                    {"[ZULK000-GetServiceSettings] StartTime '7:00:00' on vcServices is not a time "
                     "\"HH:mm:ss\" (24-hour, two digits each)\r Company : 01 - Branch: 002"},
                    false},
        FailureCase{"ServiceTableMissing",
                    [](TestSite& s) { s.exec(Role::Common, "DROP TABLE vcServices"); },
                    {"SQL Error on Table: vsServices :-\r"},
                    false},
        FailureCase{
            "NoBranchSettingsRow",
            [](TestSite& s) { s.exec(Role::Common, "DELETE FROM vcSettings WHERE RecID = 11"); },
            {"[ZULK000-GetServiceSettings] Database Settings NOT FOUND for : VORBranch"},
            false},
        FailureCase{
            "NoHQSettingsRow",
            [](TestSite& s) { s.exec(Role::Common, "DELETE FROM vcSettings WHERE RecID = 12"); },
            {"[ZULK000-GetServiceSettings] HQ Remote Settings NOT FOUND Common vcSettngs"},
            false},
        FailureCase{"SettingsTableMissing",
                    [](TestSite& s) { s.exec(Role::Common, "DROP TABLE vcSettings"); },
                    {"SQL Error on Table: vcSettings :-\r"},
                    false},
        // The VPN reads fail on both sides and start-up goes on without VPN settings.
        FailureCase{"VpnTableMissing",
                    [](TestSite& s) { s.exec(Role::Common, "DROP TABLE vcSubDatabases"); },
                    {"SQL Error on Table: vcSettings :-\r",
                     "[ZULK000-GetServiceSettings] SQL Error on Table: vcSettings :-\r"},
                    true},
        // A failed branch VPN read does not skip the head-office settings check.
        FailureCase{"VpnTableMissingAndNoHQRow",
                    [](TestSite& s) {
                        s.exec(Role::Common, "DROP TABLE vcSubDatabases");
                        // Without row 12 the head-office side stops at its settings check, so the
                        // second box is that message and not the head-office VPN error of the case
                        // above.
                        s.exec(Role::Common, "DELETE FROM vcSettings WHERE RecID = 12");
                    },
                    {"SQL Error on Table: vcSettings :-\r",
                     "[ZULK000-GetServiceSettings] HQ Remote Settings NOT FOUND Common vcSettngs"},
                    false},
        FailureCase{"BranchTableMissing",
                    [](TestSite& s) { s.exec(Role::Branch, "DROP TABLE SysBranch"); },
                    {"SQL Error on Table: SysBranch\r"},
                    true},
        FailureCase{"ShareTableMissing",
                    [](TestSite& s) { s.exec(Role::Branch, "DROP TABLE SysBRShare"); },
                    {"SQL Error on Table: SYSBRSHARE\r"},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, WithoutAShareRowTheSharesAreTheOwnBranchAndABlankShareStaysBlank) {
    site->exec(Role::Branch, "DELETE FROM SysBRShare");
    start();
    EXPECT_TRUE(waiting());
    // The site's own branch is 002, so each of the three shares falls back to it.
    EXPECT_EQ(sShareSTK + sShareDEB + sShareCRD, "002002002");
    window.reset();
    site->exec(Role::Branch,
               "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB) VALUES ('01', '002', "
               "'001', '003', '')");
    start();
    // The bars show which value is blank. The order is STK, DEB, CRD, so "001||003" means that the
    // empty SHDEB was kept and not replaced by the own branch 002.
    EXPECT_EQ(sShareSTK + "|" + sShareDEB + "|" + sShareCRD, "001||003");
}

TEST_F(Startup, VpnSettingsWithoutARowStayEmpty) {
    site->exec(Role::Common, "DELETE FROM vcSubDatabases");
    // Another test in the same process may have filled these globals, and its values must not be
    // taken for something this start has read.
    sRemVPNHost.clear();  // a fresh program starts without them
    sRemVPNDBase.clear();
    start();
    EXPECT_TRUE(waiting());
    EXPECT_EQ(sLocVPNHost + sLocVPNDBase + sRemVPNHost + sRemVPNDBase, "");
}

TEST_F(Startup, AnUnreachableCommonDatabaseIsShownCollectedAndLeavesTheWindowOpen) {
    for (const char* config :
         {"[Common]\nHost=db\nPswd=cmn;secret\nDBName=Missing\n[Till]\nConnector=SQLite\n"}) {
        SCOPED_TRACE(config);
        // The reporter gathers boxes across rounds, so it is emptied for the count of one below to
        // concern this configuration alone.
        site->reporter.boxes.clear();
        site->writeConfig(QString::fromUtf8(config));
        TfrmZULK000& w = start();
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].startsWith(
            QStringLiteral("DataUMod.Connect_Common - Failed to connect to database [")))
            << boxTexts()[0].toStdString();
        EXPECT_FALSE(waiting());
        // Unlike a missing settings row, a failed connection leaves the window open and the exit
        // code 0; the errors reach LOGS when the window is closed.
        EXPECT_FALSE(w.closed());
        EXPECT_FALSE(AppControl::Application_Terminated());
        EXPECT_EQ(AppControl::ExitCode(), 0);
        EXPECT_EQ(version(), "25.03.10");
        // One failed connection collects two entries: the connection's details without the
        // password, then the text shown in the box.
        ASSERT_EQ(ErrorList.size(), 2);
        EXPECT_EQ(ErrorList[1], boxTexts()[0]);

        // Closing writes the collected errors, without the password.
        for (const QString& f : logFiles())
            QFile::remove(site->folder() + QStringLiteral("/LOGS/") + f);
        // The LOGS files were removed just before, so the one found afterwards was written by
        // close().
        w.close();
        const QStringList files = logFiles();
        ASSERT_EQ(files.size(), 1);
        QFile f(site->folder() + QStringLiteral("/LOGS/") + files[0]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.startsWith("Provider Name=SQL Server;Server="));
        EXPECT_FALSE(text.contains("secret"));
        window.reset();
    }
}

TEST_F(Startup, ABacklogIsWorkedOffWithoutPauses) {
    site->exec(Role::Common, "UPDATE vcServices SET AutoStart = 'Y'");
    site->setNow(QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0)));  // inside the working hours
    TfrmZULK000& w = start();
    // A disabled Start button shows that auto-start took effect; without it the ticks below would
    // test nothing.
    ASSERT_FALSE(w.btnStart->isEnabled());
    QStringList rows;
    for (int i = 0; i < 201; ++i)  // codes without an entry end "9" at once
        rows << QStringLiteral(
            "INSERT INTO SvrTrig (Status, CO, Branch, TxTp) VALUES ('0', '01', '002', 'ZZZZZZ') ;");
    site->exec(Role::HQ, rows.join(QStringLiteral("\r\n")));
    // The full tick's timer fires again at once, from the event loop: not inside the tick.
    w.MainTimerTimer();
    // One tick takes 200 rows at most: 201 - 200 leaves one waiting.
    EXPECT_EQ(site->count(Role::HQ, "SvrTrig", "Status = '0'"), 1);
    // A full tick sets the interval to 0 instead of the run interval, so the remaining row is
    // fetched as soon as the event loop runs.
    EXPECT_EQ(w.MainTimer->interval(), 0);
    QElapsedTimer waited;
    waited.start();
    // Ends once a tick that was not full has set a real pause again; the 20 seconds keep a failure
    // from hanging the test.
    while (w.MainTimer->interval() == 0 && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(site->count(Role::HQ, "SvrTrig", "Status = '0'"), 0);
    // The queue is idle again: the run interval.
    EXPECT_TRUE(w.MainTimer->isActive());
    // 60 seconds from the service row, in milliseconds.
    EXPECT_EQ(w.MainTimer->interval(), 60000);
    EXPECT_EQ(site->count(Role::HQ, "SvrTrig", "Status = '9'"), 201);
}

}  // namespace
