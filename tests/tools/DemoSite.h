#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The demo site's programs as scripts/demo runs them: the site tool and the server, both built
// beside the tests.
namespace demotest {

inline QString built(const char* name) {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + u'/' + QLatin1String(name);
}

struct ToolRun {
    int code = -1;
    QString out, err;
};

// The site tool run to its end: its exit code (-1: it did not end normally) and its output.
inline ToolRun runTool(const QStringList& args) {
    QProcess p;
    p.start(built("branch_site"), args);
    ToolRun r;
    if (!p.waitForFinished(60000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The built server, headless, on a site; standard output to a file in the site.
inline void startServer(QProcess& server, const QString& site, const QString& log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROGRAMFILES"), site);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(env);
    server.setWorkingDirectory(site);
    server.setStandardOutputFile(site + u'/' + log);
    server.start(built("vorDirodeDaz"), {QStringLiteral("01"), QStringLiteral("002")});
}

// The server on the site until the site tool sees its queue worked off, then closed.
inline void workOff(const QString& site) {
    QProcess server;
    startServer(server, site, QStringLiteral("server.log"));
    ASSERT_TRUE(server.waitForStarted(10000));
    const ToolRun waited = runTool({QStringLiteral("wait"), site, QStringLiteral("50")});
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    ASSERT_EQ(waited.code, 0) << waited.err.toStdString();
}

}  // namespace demotest
