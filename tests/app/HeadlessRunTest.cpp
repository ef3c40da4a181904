#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "SiteSchema.h"
#include "app/AppControl.h"
#include "app/ServiceSite.h"
#include "platform/host/Host.h"
#include "support/StockQueue.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// The built program, copied into the site so that its LOGS folder lies there, run without a
// display as the batch file at a branch runs it.
class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override { prepare(); }
    // A fresh site with its service rows and the program copied in.
    void prepare() {
        stop();  // a run that a case before left going ends here
        site.reset();
        // The program is killed here: what it committed must be on the disk.
        site = std::make_unique<TestSite>(TestSite::DiskSyncs::Kept);
        apptest::addServiceRows(*site);
        // Without a window only "Y" starts polling.
        site->exec(Role::Common, "UPDATE vcServices SET AutoStart = 'Y'");
        ASSERT_NO_FATAL_FAILURE(
            apptest::readyProgram(*site, QStringLiteral(BRANCH_PROGRAM_PATH), proc, program));
    }
    void TearDown() override { stop(); }
    void stop() {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }

    void run(const QStringList& args) {
        proc.start(program, args);
        ASSERT_TRUE(proc.waitForStarted(10000));
    }
    // Reads standard output until a line ends with the text.
    bool waitForLine(const QString& text, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            out += QString::fromLocal8Bit(proc.readAllStandardOutput());
            for (const QString& line : out.split(u'\n'))
                if (line.endsWith(text)) return true;
            if (proc.state() == QProcess::NotRunning) return false;
            proc.waitForReadyRead(200);
        }
        return false;
    }
    void finish() {
        ASSERT_TRUE(proc.waitForFinished(20000));
        out += QString::fromLocal8Bit(proc.readAllStandardOutput());
        err += QString::fromLocal8Bit(proc.readAllStandardError());
    }
    // Waits until the site's queue is worked off, then closes the program.
    void workOff() {
        QElapsedTimer t;
        t.start();
        while (site->count(Role::HQ, "SvrTrig", "Status = '0' AND Branch = '002'") > 0 &&
               t.elapsed() < 30000) {
            proc.waitForReadyRead(200);
            out += QString::fromLocal8Bit(proc.readAllStandardOutput());
        }
        ASSERT_EQ(site->count(Role::HQ, "SvrTrig", "Status = '0' AND Branch = '002'"), 0)
            << out.toStdString();
        proc.terminate();
        finish();
    }
    QStringList logFiles() const {
        return QDir(site->folder() + QStringLiteral("/LOGS"))
            .entryList({QStringLiteral("*DirodeDaz.txt")}, QDir::Files);
    }

    std::unique_ptr<TestSite> site;
    QString program;
    QProcess proc;
    QString out, err;
};

// Each signal a service manager or a closed terminal sends closes the server the normal way.
TEST_F(HeadlessRun, StartsPollsAndClosesOnSigtermOrSighup) {
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        out.clear();
        err.clear();
        run({QStringLiteral("01"), QStringLiteral("002")});
        ASSERT_TRUE(waitForLine(QStringLiteral("] Press [START SERVER] to Begin...")))
            << out.toStdString();
        ASSERT_TRUE(waitForLine(QStringLiteral("] Starting Server...."))) << out.toStdString();
        ::kill(pid_t(proc.processId()), c.signal);
        finish();
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(err.toStdString(), "") << "standard error holds the server's own messages only";
        EXPECT_EQ(logFiles().size(), 1);
        QString version;
        host::programVersion(version);
        EXPECT_EQ(site->scalar(Role::Common, "SELECT Version FROM vcVersions"), version);
        // Every log line on standard output carries its time prefix.
        static const QRegularExpression prefix(
            QStringLiteral("^\\[\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\] "));
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(prefix.match(line).hasMatch()) << line.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("secret")));
    }
}

TEST_F(HeadlessRun, AutoStartPollsAtOnceAndSigintClosesToo) {
    site->exec(Role::Common, "UPDATE vcServices SET AutoStart = 'Y'");
    run({QStringLiteral("01"), QStringLiteral("002")});
    ASSERT_TRUE(waitForLine(QStringLiteral("] Starting Server...."))) << out.toStdString();
    ::kill(pid_t(proc.processId()), SIGINT);
    finish();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_EQ(logFiles().size(), 1);
}

// The README's service unit, its program pointed at this build, as systemd reads it: no unknown
// key, no missing program.
TEST(ServiceUnit, TheReadmesUnitPassesSystemdsCheck) {
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty()) GTEST_SKIP() << "systemd-analyze is not installed";
    QFile readme(sitetools::schemaFolder() + QStringLiteral("/../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QStringList unit;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
        if (unit.isEmpty() && line != QLatin1String("    [Unit]")) continue;
        if (!line.isEmpty() && !line.startsWith(QLatin1String("    "))) break;
        unit << line.mid(4);
    }
    ASSERT_FALSE(unit.isEmpty()) << "no unit in the README";
    qsizetype execs = 0;
    for (QString& line : unit) {
        if (!line.startsWith(QLatin1String("ExecStart="))) continue;
        ++execs;
        const qsizetype args = line.indexOf(u' ');
        line = QStringLiteral("ExecStart=") + QStringLiteral(BRANCH_PROGRAM_PATH) + line.mid(args);
        EXPECT_TRUE(line.endsWith(QLatin1String(" 01 002"))) << line.toStdString();
    }
    ASSERT_EQ(execs, 1);
    // A bad command line and a refusal only an operator can mend are not started again; any
    // other failure is, up to a start limit.
    const QStringList prevent =
        unit.filter(QRegularExpression(QStringLiteral("^RestartPreventExitStatus=")));
    ASSERT_EQ(prevent.size(), 1);
    EXPECT_EQ(prevent.first().section(u'=', 1).split(u' ', Qt::SkipEmptyParts),
              (QStringList{QString::number(AppControl::kBadCommandLine),
                           QString::number(AppControl::kOperatorMustMend)}));
    const QStringList head = unit.mid(0, unit.indexOf(QStringLiteral("[Service]")));
    for (const char* key : {"StartLimitIntervalSec=", "StartLimitBurst="})
        EXPECT_EQ(head.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(key))).size(),
                  1)
            << key << " in [Unit]";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("vorelan-branch-01-002.service"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(unit.join(u'\n').toUtf8());
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(analyze, {QStringLiteral("verify"), path});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
    EXPECT_EQ(said.toStdString(), "");
}

// Asked for its usage or version, the program answers on standard output, exits 0 and starts
// nothing: no configuration read, no collected-errors file. A command line it cannot run with
// gets its message on standard error and exits 2.
TEST_F(HeadlessRun, TheCommandLineIsAnsweredOrRefusedWithItsExitCode) {
    QString version;
    ASSERT_TRUE(host::programVersion(version));
    const QString usage = QStringLiteral("usage: vorDirodeDaz <company> <branch>\n");
    // What an operator setting up a service needs from the help text.
    const QStringList helpTells = {
        QStringLiteral("$PROGRAMFILES/Common Files/Microsoft Shared/VORero16/VORero16.cnf"),
        QStringLiteral("LOGS/<n>DirodeDaz.txt beside the program file"),
        QStringLiteral("SQL.TXT"),
        QStringLiteral("SQLError.TXT"),
        QStringLiteral("working folder"),
        QStringLiteral("only AutoStart \"Y\""),
        QStringLiteral("SIGINT, SIGTERM or SIGHUP closes it"),
        QStringLiteral("Its user must be able to write: the working folder, LOGS/ and the "
                       "embedded engine's db/.\n"),
        QStringLiteral("GroupRows=50"),
        QStringLiteral("GroupMillis=250"),
        QStringLiteral("AppliedDays=30"),
        QStringLiteral("db/VORCommon.db"),
        QStringLiteral("db/VORHQ.db"),
        QStringLiteral("db/VORBranch.db"),
        QStringLiteral("db/VPNHQ.db"),
        QStringLiteral("db/VPNBranch.db"),
        QStringLiteral("Exit status:\n  0  closed normally or by a signal\n"),
    };
    struct Case {
        const char* name;
        QStringList args;
        QString out;  // what standard output starts with
        QString err;  // what standard error starts with
        int exitCode;
    };
    const QString missing = QStringLiteral(
        "Error: Default Company/Branch Parameters missing for Branch Service BAT "
        "File\n");
    const Case cases[] = {
        {"help", {"--help", "002"}, usage, {}, 0},
        {"short help", {"-h"}, usage, {}, 0},
        {"version", {"--version"}, QStringLiteral("vorDirodeDaz ") + version + u'\n', {}, 0},
        {"unknown option",
         {"--bogus"},
         {},
         QStringLiteral("vorDirodeDaz: unknown option --bogus\n") + usage,
         2},
        {"unknown option after the codes",
         {"01", "002", "-x"},
         {},
         QStringLiteral("vorDirodeDaz: unknown option -x\n") + usage,
         2},
        {"no branch", {"01"}, {}, missing, 2},
        {"blank branch", {"01", "  "}, {}, missing, 2},
        {"nothing", {}, {}, missing, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.clear();
        err.clear();
        run(c.args);
        finish();
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), c.exitCode);
        if (c.out.isEmpty()) {
            EXPECT_FALSE(out.contains(usage)) << out.toStdString();
        } else {
            EXPECT_TRUE(out.startsWith(c.out)) << out.toStdString();
        }
        if (c.err.isEmpty()) {
            EXPECT_EQ(err.toStdString(), "");
        } else {
            EXPECT_TRUE(err.startsWith(c.err)) << err.toStdString();
        }
        if (c.out == usage) {
            for (const QString& t : helpTells) EXPECT_TRUE(out.contains(t)) << t.toStdString();
        }
        if (c.err.endsWith(usage)) {
            EXPECT_TRUE(err.contains(helpTells.last()));
        }
        EXPECT_TRUE(logFiles().isEmpty());
    }
}

// The exit list that starts `text`, each status to its text (line breaks and indents as single
// blanks): a status begins a line after `head`, its text runs on to the next status or to the
// blank line that ends the list.
QMap<QString, QString> exitList(const QString& text, const QString& head) {
    QMap<QString, QString> list;
    const QRegularExpression entry(u'^' + QRegularExpression::escape(head) +
                                   QStringLiteral("([0-9]+)`? +(.*)$"));
    QString status;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty()) break;
        if (const QRegularExpressionMatch m = entry.match(line); m.hasMatch()) {
            status = m.captured(1);
            list[status] = m.captured(2).trimmed();
        } else if (!status.isEmpty()) {
            list[status] += u' ' + line.trimmed();
        }
    }
    return list;
}

// Every status the program ends with is in the help's exit list, and the README's "Running"
// section carries the same list, so a service's author knows which statuses to retry.
TEST_F(HeadlessRun, TheHelpAndTheReadmeListEveryExitStatus) {
    run({QStringLiteral("--help")});
    finish();
    ASSERT_EQ(proc.exitCode(), 0);
    const qsizetype from = out.indexOf(QStringLiteral("\nExit status:\n"));
    ASSERT_GE(from, 0) << out.toStdString();
    const QMap<QString, QString> help = exitList(out.mid(from + 14), QStringLiteral("  "));
    QStringList statuses;
    for (const int s :
         {0, AppControl::kStartFailed, AppControl::kBadCommandLine, AppControl::kOperatorMustMend})
        statuses << QString::number(s);
    EXPECT_EQ(help.keys(), statuses) << out.toStdString();

    QFile readme(sitetools::schemaFolder() + QStringLiteral("/../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype running = text.indexOf(QStringLiteral("\n## Running\n"));
    ASSERT_GE(running, 0);
    const qsizetype list = text.indexOf(QStringLiteral("\nExit status"), running);
    ASSERT_GE(list, 0);
    const QString section = text.mid(list + 1, text.indexOf(QStringLiteral("\n## "), list) - list);
    const QMap<QString, QString> inReadme =
        exitList(section.section(u'\n', 1), QStringLiteral("- `"));
    EXPECT_EQ(inReadme, help) << section.toStdString();
}

// Settings a headless server cannot run with end start-up with a message naming the setting and
// its value, instead of waiting or pausing for ever; values in their form start polling.
TEST_F(HeadlessRun, ServiceSettingsItCannotRunWithEndStartUp) {
    struct Case {
        const char* name;
        const char* column;
        const char* value;
        const char* message;  // empty: polling starts
        int exitCode;
    };
    const char* autoStart =
        "[ZULK000-FormShow] AutoStart '{value}' on vcServices : without a window only \"Y\" starts "
        "polling";
    const char* notATime =
        "[ZULK000-GetServiceSettings] {setting} '{value}' on vcServices is not a time \"HH:mm:ss\" "
        "(24-hour, "
        "two digits each)";
    const Case cases[] = {
        {"auto-start in lower case", "AutoStart", "y", autoStart, 1},
        {"no auto-start", "AutoStart", "N", autoStart, 1},
        {"blank auto-start", "AutoStart", "", autoStart, 1},
        {"start time not a time", "StartTime", "junk", notATime, 1},
        {"start hour of one digit", "StartTime", "7:00:00", notATime, 1},
        {"end time without seconds", "EndTime", "18:00", notATime, 1},
        {"end hour past 23", "EndTime", "24:00:00", notATime, 1},
        {"end time with dots", "EndTime", "18.00.00", notATime, 1},
        {"start minutes past 59", "StartTime", "06:60:00", notATime, 1},
        {"start time in its form", "StartTime", "07:00:00", "", 0},
        {"end time at the day's last second", "EndTime", "23:59:59", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        out.clear();
        err.clear();
        const QString value = QString::fromLatin1(c.value);
        site->exec(Role::Common, QStringLiteral("UPDATE vcServices SET %1 = '%2'")
                                     .arg(QString::fromLatin1(c.column), value));
        run({QStringLiteral("01"), QStringLiteral("002")});
        const QString message =
            QString::fromUtf8(c.message)
                .replace(QStringLiteral("{value}"), value)
                .replace(QStringLiteral("{setting}"), QString::fromLatin1(c.column));
        if (message.isEmpty()) {
            ASSERT_TRUE(waitForLine(QStringLiteral("] Starting Server...."))) << out.toStdString();
            proc.terminate();
        }
        finish();
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), c.exitCode) << err.toStdString();
        if (message.isEmpty()) {
            EXPECT_EQ(err.toStdString(), "");
        } else {
            EXPECT_TRUE(err.startsWith(QStringLiteral("Error: ") + message +
                                       QStringLiteral("\n        Company : 01 - Branch: 002\n")))
                << err.toStdString();
            EXPECT_FALSE(out.contains(QStringLiteral("Starting Server")));
            EXPECT_FALSE(out.contains(QStringLiteral("Server Paused")));
        }
        EXPECT_EQ(logFiles().size(), 1);
    }
}

TEST_F(HeadlessRun, StartUpErrorsEndWithAStatusAndTheMessageOnStandardError) {
    struct Case {
        QStringList args;
        std::function<void()> arrange;
        const char* message;
        bool logFile;
        int exitCode;
    };
    // Each case keeps what the cases before it changed; the order keeps them apart.
    const QList<Case> cases = {
        {{QStringLiteral("01")},
         [] {},
         "Default Company/Branch Parameters missing for Branch Service BAT File",
         false,
         2},
        {{QStringLiteral("01"), QStringLiteral("002")},
         [&] {
             site->exec(
                 Role::Common,
                 "ALTER TABLE vcServices DROP COLUMN RunInterval0 ; ALTER TABLE vcServices ADD "
                 "COLUMN RunInterval0 VARCHAR(10) ; UPDATE vcServices SET RunInterval0 = 'ten'");
         },
         "SQL Error on Table: vsServices :-",
         true,
         1},
        {{QStringLiteral("01"), QStringLiteral("002")},
         [&] { site->exec(Role::Common, "UPDATE vcVersions SET Version = '99.01.1'"); },
         "BRANCH SERVER - Progam Version Mismatch",
         false,
         1},
        {{QStringLiteral("01"), QStringLiteral("002")},
         [&] { QFile::remove(site->configFolder() + QStringLiteral("/VORero16.cnf")); },
         "Branch Server configuration file missing : ",
         true,
         1},
        {{QStringLiteral("01"), QStringLiteral("002")},
         [&] { QDir().mkdir(site->configFolder() + QStringLiteral("/VORero16.cnf")); },
         "Branch Server configuration file is a folder, not a file : ",
         true,
         AppControl::kOperatorMustMend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QDir(site->folder() + QStringLiteral("/LOGS")).removeRecursively();
        out.clear();
        err.clear();
        c.arrange();
        run(c.args);
        finish();
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), c.exitCode);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
        EXPECT_EQ(logFiles().size(), c.logFile ? 1 : 0);
        // The refusal is in the run's collected errors too.
        if (c.logFile) {
            EXPECT_TRUE(apptest::collectedErrors(*site).contains(QString::fromUtf8(c.message)))
                << apptest::collectedErrors(*site).toStdString();
        }
    }
}

TEST_F(HeadlessRun, AStartUpThatFailsEndsTheProgramInsteadOfWaitingForever) {
    struct Case {
        const char* name;
        std::function<void(TestSite&)> arrange;
        const char* message;
        int exitCode = 1;
    };
    const QList<Case> cases = {
        {"missing common database",
         [](TestSite& s) { QFile::remove(s.databasePath(Role::Common)); },
         "Connect_Common - Failed to connect to database [VORCommon]"},
        {"missing branch database",
         [](TestSite& s) { QFile::remove(s.databasePath(Role::Branch)); },
         "Connect_Branch_Vorelan - Failed to connect to database [VORBranch]"},
        {"branch database with a second name",
         [](TestSite& s) {
             const QString file = s.databasePath(Role::Branch);
             ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                              QFile::encodeName(file + QStringLiteral(".twin")).constData()),
                       0);
         },
         "Connect_Branch_Vorelan - Failed to connect to database [VORBranch]. Reason: Database "
         "file has 2 hard links: ",
         AppControl::kOperatorMustMend},
        {"unknown connector",
         [](TestSite& s) {
             s.writeConfig(QStringLiteral(
                 "[Common]\nHost=db\nDBName=VORCommon\n[Till]\nConnector=NoSuchEngine\n"));
         },
         "Connect_Common - Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        out.clear();
        err.clear();
        c.arrange(*site);
        run({QStringLiteral("01"), QStringLiteral("002")});
        finish();
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), c.exitCode);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
        EXPECT_EQ(logFiles().size(), 1);
    }
}

// A configuration file the connections cannot work with is refused before any driver is asked,
// naming the file and what it lacks; a blank connector keeps the default engine.
TEST_F(HeadlessRun, AConfigurationFileThatCannotServeIsRefusedNamingWhatItLacks) {
    QByteArray noise(3000, '\0');
    QRandomGenerator bytes(56);
    for (char& b : noise) b = char(bytes.bounded(256));
    const QByteArray full =
        "[Common]\nHost=db\nUser=\nPswd=\nDBName=VORCommon\n[Till]\nConnector=SQLite\n";
    const auto without = [&](const char* line) {
        QByteArray t = full;
        return t.replace(line, "");
    };
    struct Case {
        const char* name;
        QByteArray text;
        const char* message;  // followed by the file's path
    };
    const Case cases[] = {
        {"empty", "", "Branch Server configuration file is empty : "},
        {"blanks and line ends only", "  \r\n\n\t\n",
         "Branch Server configuration file is empty : "},
        {"random bytes", noise, "Branch Server configuration file is not text : "},
        {"garbled", "\x01[[=\n==]]\nHost", "Branch Server configuration file is not text : "},
        {"no [Common] section", without("[Common]\nHost=db\nUser=\nPswd=\nDBName=VORCommon\n"),
         "Branch Server configuration : [Common] Host missing, [Common] DBName missing in "},
        {"no [Common] Host", without("Host=db\n"),
         "Branch Server configuration : [Common] Host missing in "},
        {"blank [Common] DBName", QByteArray(full).replace("DBName=VORCommon", "DBName=  "),
         "Branch Server configuration : [Common] DBName blank in "},
        {"no [Till] Connector", without("Connector=SQLite\n"),
         "Branch Server configuration : [Till] Connector missing in "},
        {"no [Till] section", without("[Till]\nConnector=SQLite\n"),
         "Branch Server configuration : [Till] Connector missing in "},
    };
    const QString file = site->configFolder() + QStringLiteral("/VORero16.cnf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(site->folder() + QStringLiteral("/LOGS")).removeRecursively();
        out.clear();
        err.clear();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        run({QStringLiteral("01"), QStringLiteral("002")});
        finish();
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), AppControl::kOperatorMustMend);
        EXPECT_EQ(err.toStdString(),
                  (QStringLiteral("Error: ") + QString::fromUtf8(c.message) + file + u'\n')
                      .toStdString());
        EXPECT_FALSE(out.contains(QStringLiteral("Connecting"))) << out.toStdString();
        EXPECT_EQ(logFiles().size(), 1);
        EXPECT_EQ(apptest::collectedErrors(*site), QString::fromUtf8(c.message) + file + u'\n');
    }
    // What the connections need, with the connector blank: the default engine is tried.
    site->writeConfig(
        QString::fromLatin1(QByteArray(full).replace("Connector=SQLite", "Connector= ")));
    out.clear();
    err.clear();
    run({QStringLiteral("01"), QStringLiteral("002")});
    finish();
    EXPECT_EQ(proc.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Connect_Common - Failed"))) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Connecting"))) << out.toStdString();
}

// Standard output over some ticks, each text with the times it was printed as it is and with a
// count; the blank lines among them.
struct Said {
    QMap<QString, int> plain, counted;
    int blank = 0, lines = 0;
};
Said said(const QString& out) {
    // The journal's counts say their span; a message box's, as standard error prints it, not.
    static const QRegularExpression count(
        QStringLiteral(" \\(repeated (\\d+) times(, [\\d/: ]+-[\\d/: ]+)?\\)$"));
    Said s;
    for (QString line : out.split(u'\n', Qt::SkipEmptyParts)) {
        ++s.lines;
        line.remove(0, 17);  // "[mm/dd-hh:mm:ss] "
        if (line.trimmed().isEmpty()) {
            ++s.blank;
            continue;
        }
        const QRegularExpressionMatch m = count.match(line);
        if (m.hasMatch())
            ++s.counted[line.left(m.capturedStart())];
        else
            ++s.plain[line];
    }
    return s;
}

// An idle server, and one whose head office is gone: what every tick repeats prints once, then
// once more with its count when the server stops; no blank lines.
TEST_F(HeadlessRun, StandardOutputSaysEachThingOnce) {
    struct Case {
        const char* name;
        std::function<void(TestSite&)> arrange;
        const char* repeated;  // a line of every tick
        const char* error;     // the start of an error of every tick, or empty
    };
    const Case cases[] = {
        {"idle", [](TestSite&) {}, "NO RECORDS TO PROCESS..", ""},
        {"head office gone", [](TestSite& s) { QFile::remove(s.databasePath(Role::HQ)); },
         "Connecting to HQ Vorelan Database: [db] VORHQ...",
         "DataUMod.Connect_HQ_Vorelan - Failed to connect to database [VORHQ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        apptest::pollEverySecond(*site);
        c.arrange(*site);
        out.clear();
        err.clear();
        run({QStringLiteral("01"), QStringLiteral("002")});
        ASSERT_TRUE(waitForLine(QString::fromLatin1(c.repeated))) << out.toStdString();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 6000) proc.waitForReadyRead(200);
        proc.terminate();
        finish();
        EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
        const Said s = said(out);
        EXPECT_EQ(s.blank, 0) << out.toStdString();
        for (auto it = s.plain.begin(); it != s.plain.end(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        for (auto it = s.counted.begin(); it != s.counted.end(); ++it) {
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
            EXPECT_TRUE(s.plain.contains(it.key())) << it.key().toStdString();
        }
        // Five ticks and more, their lines each once and once with the count.
        EXPECT_TRUE(s.counted.contains(QString::fromLatin1(c.repeated))) << out.toStdString();
        if (*c.error) {
            const QStringList counted = s.counted.keys();
            EXPECT_EQ(counted
                          .filter(QRegularExpression(
                              u'^' + QRegularExpression::escape(QString::fromLatin1(c.error))))
                          .size(),
                      1)
                << out.toStdString();
            EXPECT_EQ(err.count(QString::fromLatin1(c.error)), 2) << err.toStdString();
        }
        EXPECT_LE(s.lines, 2 * s.plain.size()) << out.toStdString();
        EXPECT_LE(s.lines, 30) << out.toStdString();
    }
}

// A stop sent in the first moments of the program, before its own code ran (held until then),
// or as soon as it catches it, closes it as any stop does. It catches the stop before it does
// anything else: while it still runs on its first thread alone.
TEST_F(HeadlessRun, ASignalInTheFirstMomentsClosesItCleanly) {
    // From the program's status: whether it catches SIGTERM, and how many threads it runs.
    struct Status {
        bool caught = false;
        int threads = 0;
    };
    const auto status = [](qint64 pid) {
        Status st;
        QFile f(QStringLiteral("/proc/%1/status").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return st;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                st.caught =
                    ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
            if (line.startsWith("Threads:")) st.threads = line.mid(8).trimmed().toInt();
        }
        return st;
    };
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held until the program runs" : "as soon as it is caught");
        // A loaded machine may let the program run on before its first status is read: a few
        // tries.
        bool alone = false;
        for (int attempt = 0; attempt < 3 && !alone; ++attempt) {
            prepare();
            proc.setChildProcessModifier([held] {
                sigset_t set;
                sigemptyset(&set);
                sigaddset(&set, SIGTERM);
                ::sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
            });
            out.clear();
            err.clear();
            run({QStringLiteral("01"), QStringLiteral("002")});
            if (held) {
                alone = true;
            } else {
                QElapsedTimer t;
                t.start();
                Status st;
                while (!(st = status(proc.processId())).caught && t.elapsed() < 10000) {
                }
                alone = st.caught && st.threads == 1;
            }
            ::kill(pid_t(proc.processId()), SIGTERM);
            finish();
            EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
            EXPECT_EQ(logFiles().size(), 1);
        }
        EXPECT_TRUE(alone) << "SIGTERM caught only once the program ran more than one thread";
    }
}

// Run as a user who can write only the folders the service section names (the working folder,
// LOGS/ and the embedded engine's db/), the server starts, applies a row and closes, also when a
// run as root left the branch's lock file. While an earlier version run as root holds that lock
// file, the user's server, which may only read it, is refused and names it.
TEST_F(HeadlessRun, TheServiceUserNeedsToWriteOnlyTheFoldersTheReadmeNames) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is not installed";
    apptest::pollEverySecond(*site);
    const qint64 id = site->addTrigger("ZZZZZZ");
    const QString work = site->folder() + QStringLiteral("/work");
    const QString logs = site->folder() + QStringLiteral("/LOGS");
    const QString dbs = site->configFolder() + QStringLiteral("/db");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QDir().mkpath(logs));
    const auto give = [](const QString& path) {
        return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    };
    // Everything else stays root's, readable and not writable by the user.
    for (QString f = QFileInfo(site->folder()).absolutePath(); f != QStringLiteral("/");
         f = QFileInfo(f).absolutePath()) {
        struct stat st = {};
        if (::stat(QFile::encodeName(f).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            GTEST_SKIP() << f.toStdString() << " cannot be passed by another user";
    }
    for (QString f = site->configFolder(); f.startsWith(site->folder());
         f = QFileInfo(f).absolutePath())
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
    for (const QString& d : {work, logs, dbs}) ASSERT_TRUE(give(d));
    for (const QString& f : QDir(dbs).entryList(QDir::Files)) ASSERT_TRUE(give(dbs + u'/' + f));
    proc.setWorkingDirectory(work);
    const auto runAsTheUser = [&] {
        proc.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups"), program, QStringLiteral("01"),
                             QStringLiteral("002")});
        return proc.waitForStarted(10000);
    };
    // The configuration file still root's alone: refused, and said why.
    const QString config = site->configFolder() + QStringLiteral("/VORero16.cnf");
    ASSERT_TRUE(QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(runAsTheUser());
    finish();
    EXPECT_EQ(proc.exitCode(), AppControl::kOperatorMustMend);
    EXPECT_EQ(err.toStdString(), ("Error: Branch Server configuration file cannot be read : " +
                                  config + " (Permission denied)\n")
                                     .toStdString());
    EXPECT_EQ(logFiles().size(), 1);
    ASSERT_TRUE(give(config));
    // A manual run as root left its lock file beside the branch file: root's, not writable by
    // the user.
    const QString lockFile =
        QFileInfo(site->databasePath(Role::Branch)).canonicalFilePath() + QStringLiteral(".lock");
    {
        QFile lock(lockFile);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("VORELAN Branch Server 01/002 : a run as root\n");
    }
    const int earlier = apptest::lockAsAnEarlierVersion(lockFile);
    ASSERT_GE(earlier, 0);
    out.clear();
    err.clear();
    ASSERT_TRUE(runAsTheUser());
    finish();
    ::close(earlier);
    EXPECT_EQ(proc.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(apptest::heldByAnEarlierVersion(lockFile))) << err.toStdString();
    EXPECT_EQ(site->triggerStatus(id), "0");
    out.clear();
    err.clear();
    ASSERT_TRUE(runAsTheUser());
    workOff();
    EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(site->triggerStatus(id), "9");
    EXPECT_EQ(logFiles().size(), 3);
}

// A message holding carriage returns prints one part a line, on either stream; the collected
// errors keep it as it was.
TEST_F(HeadlessRun, MessagesWithCarriageReturnsPrintOnePartALine) {
    // The first part after the head, the second on the next line indented under the first.
    const auto onTwoLines = [](const char* head, int headWidth, const char* first) {
        return QRegularExpression(QString::fromLatin1(head) +
                                  QRegularExpression::escape(QString::fromUtf8(first)) +
                                  QStringLiteral("\n {%1}\\S").arg(headWidth));
    };
    const char* logHead = "\\[\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\] ";
    const int logWidth = 17;  // "[mm/dd-hh:mm:ss] "

    site->exec(Role::Common,
               "ALTER TABLE vcServices DROP COLUMN RunInterval0 ; ALTER TABLE vcServices ADD "
               "COLUMN RunInterval0 VARCHAR(10) ; UPDATE vcServices SET RunInterval0 = 'ten'");
    run({QStringLiteral("01"), QStringLiteral("002")});
    finish();
    EXPECT_FALSE(err.contains(u'\r'));
    EXPECT_FALSE(out.contains(u'\r'));
    EXPECT_TRUE(err.contains(onTwoLines("Error: ", 7, "SQL Error on Table: vsServices :-")))
        << err.toStdString();
    EXPECT_TRUE(out.contains(onTwoLines(logHead, logWidth, "SQL Error on Table: vsServices :-")))
        << out.toStdString();

    apptest::pollEverySecond(*site);
    site->exec(Role::HQ, "ALTER TABLE SvrTrig RENAME TO SvrTrigAway");
    QDir(site->folder() + QStringLiteral("/LOGS")).removeRecursively();
    out.clear();
    err.clear();
    run({QStringLiteral("01"), QStringLiteral("002")});
    // The tick's end: the error is among the collected ones by then.
    ASSERT_TRUE(waitForLine(QStringLiteral("] Disconnecting from : VORBranch and VORHQ")))
        << out.toStdString();
    proc.terminate();
    finish();
    EXPECT_FALSE(out.contains(u'\r'));
    EXPECT_TRUE(
        out.contains(onTwoLines(logHead, logWidth, "SQL Error reading SVRTRIG on [db] VORHQ")))
        << out.toStdString();
    ASSERT_EQ(logFiles().size(), 1);
    QFile collected(site->folder() + QStringLiteral("/LOGS/") + logFiles().first());
    ASSERT_TRUE(collected.open(QIODevice::ReadOnly));
    const QByteArray kept = collected.readAll();
    EXPECT_TRUE(kept.contains("SQL Error reading SVRTRIG on [db] VORHQ\r\n")) << kept.toStdString();
}

}  // namespace

TEST_F(HeadlessRun, WorksOffTheQueueAndWritesEveryOutcomeBack) {
    apptest::pollEverySecond(*site);
    const qint64 blank = site->addTrigger("   ");
    const qint64 unknown = site->addTrigger("ZZZZZZ", {{"Text1", "it's ; odd"}});
    const qint64 noEntry = site->addTrigger("STKACU ");
    const qint64 otherBranch = site->addTrigger("ZZZZZZ", {{"Branch", "003"}});
    run({QStringLiteral("01"), QStringLiteral("002")});
    workOff();
    EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(site->triggerStatus(blank), "1");
    EXPECT_EQ(site->triggerMessage(blank), "ERROR - TxTp is Blank");
    EXPECT_EQ(site->triggerStatus(unknown), "9");
    EXPECT_EQ(site->triggerMessage(unknown), "Transaction Successful");
    EXPECT_EQ(site->triggerStatus(noEntry), "9");
    EXPECT_EQ(site->triggerStatus(otherBranch), "0");
    EXPECT_EQ(site->count(Role::HQ, "SvrTrig", "ProcessUser = 'SYSTEM'"), 3);
    EXPECT_TRUE(out.contains("Records Found to Process : 3")) << out.toStdString();
    EXPECT_EQ(logFiles().size(), 1);
}

// A failed batch's copy in the working folder and the collected errors beside the program are
// the server's user's alone, also where an earlier run left the copy readable by all.
TEST_F(HeadlessRun, AFailedBatchAndTheCollectedErrorsAreReadableByTheOwnerOnly) {
    apptest::pollEverySecond(*site);
    site->insertRow(Role::HQ, "STKCategory0", {{"CO", "01"}, {"Category0", "NEW"}});
    site->exec(Role::Branch,
               "CREATE TRIGGER NoCategory BEFORE INSERT ON STKCategory0 BEGIN SELECT "
               "RAISE(ABORT, 'disk quota'); END");
    const QString copy = site->folder() + QStringLiteral("/SQLError.TXT");
    QFile old(copy);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(QFile::setPermissions(
        copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const qint64 id = site->addTrigger("STKC0", {{"StockCode", "X"}});
    run({QStringLiteral("01"), QStringLiteral("002")});
    workOff();
    EXPECT_EQ(site->triggerStatus(id), "2") << site->triggerMessage(id).toStdString();
    const auto mode = [](const QString& path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("INSERT INTO STKCategory0"));
    EXPECT_EQ(mode(copy), 0600);
    ASSERT_EQ(logFiles().size(), 1);
    EXPECT_EQ(mode(site->folder() + QStringLiteral("/LOGS/") + logFiles().first()), 0600);
}

TEST_F(HeadlessRun, RunsTheHandlersOfThisBuild) {
    apptest::pollEverySecond(*site);
    site->insertRow(Role::HQ, "STKCategory0", {{"CO", "01"}, {"Category0", "NEW"}});
    site->insertRow(Role::Branch, "STKCategory0", {{"CO", "01"}, {"Category0", "OLD"}});
    const qint64 id = site->addTrigger("STKC0", {{"StockCode", "X"}});
    run({QStringLiteral("01"), QStringLiteral("002")});
    workOff();
    EXPECT_EQ(site->triggerStatus(id), "9") << site->triggerMessage(id).toStdString();
    EXPECT_EQ(site->scalar(Role::Branch, "SELECT group_concat(Category0) FROM STKCategory0"),
              "NEW");
}

// Killed after its branch commit and before head office took the outcomes (refused, the rows
// waiting out their pause), the program started again writes the outcomes back and applies
// nothing a second time: two transfers of 5 each leave 0 in transit, not -10.
TEST_F(HeadlessRun, KilledBeforeTheWriteBackAppliesNothingTwiceWhenStartedAgain) {
    apptest::pollEverySecond(*site);
    QList<qint64> ids;
    for (const char* docNo : {"7", "8"}) {
        const QMap<QString, QString> doc = {
            {"CO", "01"}, {"Branch", "002"}, {"TxTp", "STKIBO"}, {"DocNo", docNo}};
        QMap<QString, QString> header = doc;
        header.insert("FromWH", "W1");
        site->insertRow(Role::Branch, "STKDocHdr", header);
        QMap<QString, QString> line = doc;
        line.insert({{"StockCode", "TEA"}, {"LinkQty", "5"}});
        site->insertRow(Role::Branch, "STKDocDet", line);
        ids << site->addTrigger("STKIBA", {{"DocNo", docNo}});
    }
    site->insertRow(
        Role::Branch, "STKBalance",
        {{"CO", "01"}, {"Branch", "002"}, {"StockCode", "TEA"}, {"WH", "W1"}, {"Intransit", "10"}});
    site->exec(Role::HQ,
               "CREATE TRIGGER NoWriteBack BEFORE UPDATE ON SvrTrig BEGIN SELECT RAISE(ABORT, "
               "'locked by audit'); END");
    run({QStringLiteral("01"), QStringLiteral("002")});
    ASSERT_TRUE(waitForLine(QStringLiteral("RecID %1 [STKIBA] : its outcome could not be written "
                                           "back; the row stays waiting and is read again after "
                                           "a pause of 1, 2, 4 ... up to 10 minutes")
                                .arg(ids.last())))
        << out.toStdString();
    ::kill(pid_t(proc.processId()), SIGKILL);
    ASSERT_TRUE(proc.waitForFinished(10000));
    EXPECT_EQ(proc.exitStatus(), QProcess::CrashExit);
    const QString inTransit = QStringLiteral("SELECT Intransit FROM STKBalance");
    ASSERT_EQ(site->scalar(Role::Branch, inTransit), "0");
    for (const qint64 id : ids) EXPECT_EQ(site->triggerStatus(id), "0");

    site->exec(Role::HQ, "DROP TRIGGER NoWriteBack");
    out.clear();
    run({QStringLiteral("01"), QStringLiteral("002")});
    workOff();
    for (const qint64 id : ids) {
        EXPECT_EQ(site->triggerStatus(id), "9");
        EXPECT_EQ(site->triggerMessage(id), "Transaction Successful");
    }
    EXPECT_EQ(site->scalar(Role::Branch, inTransit), "0");
    EXPECT_EQ(site->count(Role::Branch, "SvrTrigApplied"), 2);
    EXPECT_TRUE(out.contains("[STKIBA] - already applied at the branch : Transaction Successful"))
        << out.toStdString();
}

namespace {

// The journal's lines without their time prefix, a message's further parts joined to it.
QStringList journalLines(const QString& out) {
    QStringList lines;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QString(17, u' ')) && !lines.isEmpty())
            lines.last() += u'\r' + line.mid(17);
        else
            lines << line.mid(17);
    }
    return lines;
}

}  // namespace

// Every row's own lines print, whatever the rows before it said: a tick of 100 rows of one code
// and a backlog of three queue reads, where each read's positions come again.
TEST_F(HeadlessRun, EveryRowsProcessingLineAndOutcomePrint) {
    struct Case {
        const char* name;
        int rows;
        const char* code;
        QList<int> reads;  // the rows of each queue read
    };
    const Case cases[] = {
        {"a busy tick of one code", 100, "STKMS", {100}},
        {"a backlog of three reads", 450, "ZZZZZZ", {200, 200, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        apptest::pollEverySecond(*site);
        QList<qint64> ids;
        if (QLatin1String(c.code) == QLatin1String("STKMS")) {
            site->exec(Role::Branch, "UPDATE SysBRShare SET SHSTK = '002'");
            ids = testsupport::stockQueue(*site, c.rows);
        } else {
            for (int i = 0; i < c.rows; ++i) ids << site->addTrigger(QString::fromLatin1(c.code));
        }
        out.clear();
        run({QStringLiteral("01"), QStringLiteral("002")});
        workOff();
        EXPECT_EQ(proc.exitCode(), 0) << err.toStdString();
        for (const qint64 id : ids) ASSERT_EQ(site->triggerStatus(id), "9") << id;
        const QStringList lines = journalLines(out);
        const QString code = u'[' + QString::fromLatin1(c.code) + u']';
        QStringList processing;
        for (const int n : c.reads)
            for (int i = 1; i <= n; ++i)
                processing << QStringLiteral("Processing : %1/%2 - ").arg(i).arg(n) + code;
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Processing : \\d+/"))),
                  processing);
        EXPECT_EQ(lines.count(code + QStringLiteral(" - Transaction Successful")), c.rows)
            << out.toStdString();
    }
}

// The demo as scripts/demo runs it: its journal holds each row's processing line and the
// outcome head office got. A row with a blank code has no outcome line of its own.
TEST_F(HeadlessRun, TheDemosJournalHoldsEveryRowsOutcome) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString demo = dir.path() + QStringLiteral("/site");
    QProcess make;
    make.start(QStringLiteral(BRANCH_SITE_TOOL_PATH), {QStringLiteral("make"), demo});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROGRAMFILES"), demo);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(demo);
    proc.start(QStringLiteral(BRANCH_PROGRAM_PATH), {QStringLiteral("01"), QStringLiteral("002")});
    ASSERT_TRUE(proc.waitForStarted(10000));
    QProcess wait;
    wait.start(QStringLiteral(BRANCH_SITE_TOOL_PATH),
               {QStringLiteral("wait"), demo, QStringLiteral("50")});
    while (!wait.waitForFinished(200)) out += QString::fromLocal8Bit(proc.readAllStandardOutput());
    proc.terminate();
    finish();
    ASSERT_EQ(wait.exitCode(), 0) << out.toStdString();
    const QStringList lines = journalLines(out);
    auto hq = sitetools::openDatabase(demo, QStringLiteral("VORHQ"));
    const db::DbResult rows = hq->select(
        QStringLiteral("SELECT TxTp, ReturnMsg FROM SvrTrig WHERE Branch = '002' ORDER BY RecID"));
    ASSERT_GT(rows.rows.size(), 50);
    QMap<QString, int> outcomes;  // each outcome line with the number of rows that ended so
    int n = 0;
    for (const auto& row : rows.rows) {
        ++n;
        const QString code = row[0].text, message = row[1].text;
        EXPECT_TRUE(lines.contains(
            QStringLiteral("Processing : %1/%2 - [").arg(n).arg(rows.rows.size()) + code + u']'))
            << n << " " << code.toStdString();
        if (!code.trimmed().isEmpty()) ++outcomes[u'[' + code + QStringLiteral("] - ") + message];
    }
    for (auto it = outcomes.begin(); it != outcomes.end(); ++it)
        EXPECT_EQ(lines.count(it.key()), it.value()) << it.key().toStdString();
}
