#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "support/TestSite.h"

namespace apptest {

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

}  // namespace apptest
