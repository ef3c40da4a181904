#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

#include "support/TestSite.h"
#include "triggers/MainLoop.h"

namespace apptest {

// An earlier version serving the branch, as this process: its lock file (made if missing)
// locked as that version locks it. The descriptor, -1 when the file cannot be locked.
inline int lockAsAnEarlierVersion(const QString& lockFile) {
    const int fd =
        ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How a refusal names an earlier version's lock file that this process holds.
inline QString heldByAnEarlierVersion(const QString& lockFile) {
    return QStringLiteral(
               "(lock file %1 of an earlier version, held by process %2; stop the earlier "
               "version's service)")
        .arg(lockFile)
        .arg(qint64(::getpid()));
}

// The rows that let the server start on a test site: its service row (company 01, branch 002,
// 60-second interval, no auto-start), the settings rows of both databases with their VPN
// databases, an older recorded version, and the branch's name and share row.
inline void addServiceRows(testsupport::TestSite& site) {
    using testsupport::Role;
    site.writeConfig(
        QStringLiteral("[Common]\nHost=db\nUser=cmnuser\nPswd=cmn;secret\nDBName=VORCommon\n"
                       "[Local]\n[Till]\nConnector=SQLite\nCompany=01\n Branch=002\n"));
    site.exec(Role::Common,
              "INSERT INTO vcServices (Suite, SvrName, DefCO, DefBranch, LocDBConnector, "
              "LocDBHost, LocDBDBase, "
              "LocDBUser, LocDBPswd, StartTime, EndTime, RemDBConnector, RemDBHost, RemDBDBase, "
              "RemDBUser, "
              "RemDBPswd, RunInterval0, RunInterval1, AppType, AppID, AppName, AppActive, FTPPort, "
              "AutoStart) "
              "VALUES ('VORELAN', 'ZUZUZ', '01', '002', 'SQLOLEDB.1', 'db', 'VORBranch', 'bruser', "
              "'br;secret', "
              "'06:00:00', '18:00:00', 'SQLOLEDB.1', 'db', 'VORHQ', 'hquser', 'hq;secret', 60, "
              "300, 'WOO', 7, "
              "'Shop', 'Y', 2121, 'N')");
    site.exec(Role::Common,
              "INSERT INTO vcSettings (RecID, DBDBase) VALUES (11, 'VORBranch'), (12, 'VORHQ')");
    site.exec(Role::Common,
              "INSERT INTO vcSubDatabases (MainRecID, ModCode, DBConnector, DBHost, DBDBase, "
              "DBUser, DBPswd) VALUES "
              "(11, 'VPN', 'SQLOLEDB.1', 'db', 'VPNBranch', 'vu', 'vp'), (12, 'VPN', 'SQLOLEDB.1', "
              "'db', 'VPNHQ', 'ru', 'rp')");
    site.exec(Role::Common,
              "INSERT INTO vcVersions (PgmName, Version, LastPCName, LastUpd) VALUES "
              "('vorDirodeDaz', '25.03.10', 'OLDPC', '2025/01/01')");
    site.exec(Role::Branch,
              "INSERT INTO SysBranch (CO, Branch, BRName, Online) VALUES ('01', '002', 'Main "
              "Street', 'Y')");
    site.exec(Role::Branch,
              "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
              "VALUES ('01', '002', '001', '003', '004', '005', '006', '007')");
}

// The service row polling every second, all day.
inline void pollEverySecond(testsupport::TestSite& site) {
    site.exec(testsupport::Role::Common,
              "UPDATE vcServices SET RunInterval0 = 1, StartTime = '00:00:00', "
              "EndTime = '23:59:59'");
}

// Copies the built program into the site, so that its LOGS folder lies there, and readies the
// process to run the copy without a display, as the batch file at a branch runs it; `copy` is
// set to the copy's path.
inline void readyProgram(testsupport::TestSite& site, const QString& built, QProcess& proc,
                         QString& copy) {
    copy = site.folder() + QStringLiteral("/vorDirodeDaz");
    ASSERT_TRUE(QFile::copy(built, copy));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No runtime folder either, as under a service manager: the toolkit has notices to give.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(v));
    env.insert(QStringLiteral("PROGRAMFILES"), site.folder());
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(site.folder());
}

// The errors the program's last run collected: its LOGS/ file, the newest there ("" when
// none).
inline QString collectedErrors(const testsupport::TestSite& site) {
    const QFileInfoList files =
        QDir(site.folder() + QStringLiteral("/LOGS"))
            .entryInfoList({QStringLiteral("*DirodeDaz.txt")}, QDir::Files, QDir::Time);
    if (files.isEmpty()) return {};
    QFile f(files.first().filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// A backlog of `rows` in-transit receipts: each row takes one unit of TEA out of transit at the
// branch (STKBalance's Intransit ends 0 once all have run).
inline void inTransitBacklog(testsupport::TestSite& site, int rows) {
    using testsupport::Role;
    const QString series =
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
            .arg(rows);
    site.exec(Role::Branch, series +
                                "INSERT INTO STKDocHdr (CO, Branch, TxTp, DocNo, FromWH) SELECT "
                                "'01', '002', 'STKIBO', i, 'W1' FROM n");
    site.exec(Role::Branch, series +
                                "INSERT INTO STKDocDet (CO, Branch, TxTp, DocNo, StockCode, "
                                "LinkQty) SELECT '01', '002', 'STKIBO', i, 'TEA', 1 FROM n");
    site.insertRow(Role::Branch, "STKBalance",
                   {{"CO", "01"},
                    {"Branch", "002"},
                    {"StockCode", "TEA"},
                    {"WH", "W1"},
                    {"Intransit", QString::number(rows)}});
    site.exec(Role::HQ, series +
                            "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, DocNo) SELECT '0', "
                            "'01', '002', 'STKIBA', i FROM n");
}

// The built program (`built`) on a site of its own that polls every second and starts at once.
class ProgramSite : public ::testing::Test {
  protected:
    explicit ProgramSite(QString built) : m_built(std::move(built)) {}
    void SetUp() override {
        site = std::make_unique<testsupport::TestSite>(testsupport::TestSite::DiskSyncs::Kept);
        addServiceRows(*site);
        site->exec(testsupport::Role::Common, "UPDATE vcServices SET AutoStart = 'Y'");
        pollEverySecond(*site);
        ASSERT_NO_FATAL_FAILURE(readyProgram(*site, m_built, proc, program));
    }
    void TearDown() override {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
        SysControl::sc_ResetTicks();
        site->data.CloseALLDatabases(QStringLiteral("N"));
    }
    void finish(int ms = 30000) {
        ASSERT_TRUE(proc.waitForFinished(ms)) << out.toStdString();
        out += QString::fromLocal8Bit(proc.readAllStandardOutput());
        err += QString::fromLocal8Bit(proc.readAllStandardError());
    }
    QString branchFile() const { return site->databasePath(testsupport::Role::Branch); }

    std::unique_ptr<testsupport::TestSite> site;
    QString program;
    QProcess proc;
    QString out, err;

  private:
    QString m_built;
};

}  // namespace apptest
