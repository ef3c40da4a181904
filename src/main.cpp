#include <QApplication>
#include <csignal>
#include <cstdio>

#include "app/AppControl.h"
#include "app/Handlers.h"
#include "app/ShutdownSignals.h"
#include "app/ZULK000.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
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

}  // namespace

// The branch server: vorDirodeDaz <company> <branch>.
int main(int argc, char** argv) {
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
    vData = nullptr;
    ui::setReporter(nullptr);
    return AppControl::ExitCode() != 0 ? AppControl::ExitCode() : rc;
}
