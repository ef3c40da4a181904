#include <QApplication>
#include <csignal>

#include "app/AppControl.h"
#include "app/ShutdownSignals.h"
#include "app/ZULK000.h"
#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "platform/ui/QtReporter.h"
#include "platform/ui/Reporter.h"

// The branch server: vorDirodeDaz <company> <branch>.
int main(int argc, char** argv) {
    // Unattended without a display: the window runs offscreen and messages never block.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);  // a closed log reader must not end the server

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VORELAN Branch Server"));
    const QString platform = QGuiApplication::platformName();
    const bool headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");

    ui::QtBoxReporter boxes;
    if (!headless) ui::setReporter(&boxes);
    SysVoz::setLogToStdout(headless);
    AppControl::SetUnattended(headless);
    SysVoz::resetGlobals();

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
