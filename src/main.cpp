#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/AppControl.h"
#include "app/Handlers.h"
#include "app/ShutdownSignals.h"
#include "app/ZULK000.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/host/Host.h"
#include "platform/ui/QtReporter.h"
#include "platform/ui/Reporter.h"

namespace {

bool headlessPlatform(const QString& name) {
    return name.startsWith(QLatin1String("offscreen")) || name.startsWith(QLatin1String("minimal"));
}

// Headless, the output is the server's own lines: the toolkit's notices (no runtime folder,
// window hints the offscreen platform ignores) are dropped; only a fatal one is still told.
void toolkitNotice(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) return;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

const char* const kUsage =
    "usage: vorDirodeDaz <company> <branch>\n"
    "       vorDirodeDaz --help      this text\n"
    "       vorDirodeDaz --version   the program's version\n"
    "\n"
    "Keeps the branch database of <company>/<branch> in step with head office: polls the\n"
    "head-office trigger queue SvrTrig, runs the handler of each row's code and writes the row's\n"
    "outcome back.\n"
    "\n"
    "Reads   $PROGRAMFILES/Common Files/Microsoft Shared/VORero16/VORero16.cnf (PROGRAMFILES\n"
    "        default /opt; \"$PROGRAMFILES (x86)\" wins when it exists). Its [Server] keys are\n"
    "        optional (a value it cannot take keeps its default, and the log says so):\n"
    "          GroupRows=50     trigger rows that share one branch transaction (1 to 200)\n"
    "          GroupMillis=250  milliseconds a branch transaction gathers rows at the most\n"
    "          AppliedDays=30   days the branch keeps its record of applied rows (1 or more)\n"
    "db/     with [Till] Connector=SQLite, the embedded engine's folder under the configuration\n"
    "        file's: a database is <server>/<database>.db there, five of them (the demo site's\n"
    "        names; the common database's rows name the other four):\n"
    "          db/VORCommon.db  the common settings ([Common] Host=db, DBName=VORCommon)\n"
    "          db/VORHQ.db      head office, with its trigger queue SvrTrig\n"
    "          db/VORBranch.db  the branch\n"
    "          db/VPNHQ.db      head office's PIN database\n"
    "          db/VPNBranch.db  the branch's PIN database\n"
    "Writes  LOGS/<n>DirodeDaz.txt beside the program file: the errors collected in a run, when\n"
    "        it closes; SQLError.TXT (the last failed batch), SQL.TXT (a goods-received note's\n"
    "        last statement) and POSDSError.TXT in the working folder; all readable by their\n"
    "        owner only.\n"
    "Its user must be able to write: the working folder, LOGS/ and the embedded engine's db/.\n"
    "\n"
    "Without a display it runs headless: log lines on standard output, messages on standard\n"
    "error, and only AutoStart \"Y\" on the service's vcServices row starts polling (any other\n"
    "value ends start-up). SIGINT, SIGTERM or SIGHUP closes it once the row in hand is done.\n"
    "\n"
    "Exit status:\n"
    "  0  closed normally or by a signal\n"
    "  1  a failure a service retries: a start-up that failed (the configuration file missing,\n"
    "     a setting of the common database, the version, an earlier version's lock on the branch\n"
    "     file, a second server of the branch, a database out of reach or the branch file gone\n"
    "     for a while, AutoStart not \"Y\"), or the branch file removed, replaced or renamed\n"
    "     while the server ran (it stops; started again, it opens the file then at the path)\n"
    "  2  a bad command line (an unknown option, the company or branch missing)\n"
    "  3  a refusal only an operator can mend, which a service must not retry: the branch file\n"
    "     damaged (at start-up or while the server runs), written over while the server ran,\n"
    "     restored from a backup (its record of applied rows went back), a log set aside beside\n"
    "     it newer than the file, reached through a mount of itself or a hard link, a log beside\n"
    "     another name of it, a configuration file the server cannot use\n";

// Asked for its usage or version, the program answers on standard output and starts nothing; an
// option it does not know gets the usage on standard error. Empty: the server runs.
std::optional<int> answered(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        QString version;
        if (!host::programVersion(version)) version = QStringLiteral("0.0.0");
        std::printf("vorDirodeDaz %s\n", version.toLocal8Bit().constData());
        return 0;
    }
    // A mistyped option must not start a server for a company or branch named like it.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' || argv[i][1] == '\0') continue;
        std::fprintf(stderr, "vorDirodeDaz: unknown option %s\n", argv[i]);
        std::fputs(kUsage, stderr);
        return AppControl::kBadCommandLine;
    }
    return std::nullopt;
}

}  // namespace

// The branch server: vorDirodeDaz <company> <branch>.
int main(int argc, char** argv) {
    // Before anything else: a stop sent while the program starts must close it, not kill it.
    ShutdownSignals::catchEarly();
    if (const std::optional<int> rc = answered(argc, argv)) return *rc;
    // Unattended without a display: the window runs offscreen and messages never block.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);  // a closed log reader must not end the server
    if (headlessPlatform(qEnvironmentVariable("QT_QPA_PLATFORM")))
        qInstallMessageHandler(toolkitNotice);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VORELAN Branch Server"));
    const bool headless = headlessPlatform(QGuiApplication::platformName());
    qInstallMessageHandler(headless ? toolkitNotice : nullptr);

    ui::QtBoxReporter boxes;
    if (!headless) ui::setReporter(&boxes);
    SysVoz::setLogToStdout(headless);
    AppControl::SetUnattended(headless);
    SysVoz::resetGlobals();
    SysControl::sc_RegisterHandlers();

    TfrmZULK000 frmZULK000(QCoreApplication::arguments().mid(1));
    TvData data;
    vData = &data;
    bool signalled = false;
    ShutdownSignals shutdown([&frmZULK000, &signalled] {
        signalled = true;
        frmZULK000.close();
    });

    frmZULK000.show();
    const int rc = app.exec();
    ui::postSettled();  // an error repeated up to the end prints once more with its count

    data.CloseALLDatabases(QStringLiteral("N"));
    SysVoz::setLogToStdout(false);  // the last lines are written
    vData = nullptr;
    ui::setReporter(nullptr);
    // Stopped by a signal, also in the middle of start-up: the stop that was asked for.
    if (signalled) return 0;
    return AppControl::ExitCode() != 0 ? AppControl::ExitCode() : rc;
}
