#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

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
    "outcome back. It reads \"Common Files/Microsoft Shared/VORero16/VORero16.cnf\" under the\n"
    "folder that PROGRAMFILES names (default /opt). Without a display it runs headless: log lines\n"
    "on standard output, messages on standard error; SIGINT or SIGTERM closes it.\n";

// Asked for its usage or version, the program answers on standard output and starts nothing.
bool answered(int argc, char** argv) {
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        QString version;
        if (!host::programVersion(version)) version = QStringLiteral("0.0.0");
        std::printf("vorDirodeDaz %s\n", version.toLocal8Bit().constData());
        return true;
    }
    return false;
}

}  // namespace

// The branch server: vorDirodeDaz <company> <branch>.
int main(int argc, char** argv) {
    if (answered(argc, argv)) return 0;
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
    ShutdownSignals shutdown([&frmZULK000] { frmZULK000.close(); });

    frmZULK000.show();
    const int rc = app.exec();

    data.CloseALLDatabases(QStringLiteral("N"));
    SysVoz::setLogToStdout(false);  // the last lines are written
    vData = nullptr;
    ui::setReporter(nullptr);
    return AppControl::ExitCode() != 0 ? AppControl::ExitCode() : rc;
}
