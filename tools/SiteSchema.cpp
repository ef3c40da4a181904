/*
 * Builds the database files and the configuration file of a site, and opens connections to them.
 * makeSiteFiles lays out the folder, has createDatabase fill each file from the schema scripts of
 * its role, and writes the configuration last. openDatabase then reaches the same files by name,
 * through the folder that cnfFolder gives to both.
 */
#include "SiteSchema.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "platform/db/DbConnection.h"

namespace sitetools {

QString schemaFolder() { return QStringLiteral(BRANCH_SOURCE_DIR "/schema"); }

void createDatabase(const QString& path, const QString& schemaRole) {
    // An existing file is deleted first, so making a site again starts from empty tables.
    QFile::remove(path);
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    sqlite3_close(h);
    // The tables go in through the server's own engine, which knows the collation.
    const QFileInfo fi(path);
    // The connect string is cut from the path: for "/x/db/VORHQ.db" the server is "/x/db" and the
    // database "VORHQ".
    db::DbConnection c(QStringLiteral("schema"));
    c.setConnector(QStringLiteral("SQLite"));
    c.setConnectString(
        QStringLiteral(
            "Provider Name=SQL Server;Server=%1;Database=%2;User ID=;Password=;Login Prompt=False;")
            .arg(fi.absolutePath(), fi.completeBaseName()));
    c.connect();
    const QDir dir(schemaFolder() + u'/' + schemaRole);
    // Scripts run in order of file name, so one that needs another's tables must sort after it.
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read schema " + f.toStdString());
        c.execute(QString::fromUtf8(file.readAll()));
    }
    c.disconnect();
}

QString cnfFolder(const QString& site) {
    return site + QStringLiteral("/Common Files/Microsoft Shared/VORero16");
}

std::unique_ptr<db::DbConnection> openDatabase(const QString& site, const QString& name) {
    auto c = std::make_unique<db::DbConnection>(name);
    c->setConnector(QStringLiteral("SQLite"));
    // The server name "db" below matches the folder that makeSiteFiles creates under this base
    // folder.
    c->setBaseFolder(cnfFolder(site));
    c->setConnectString(
        QStringLiteral(
            "Provider Name=SQL Server;Server=db;Database=%1;User ID=;Password=;Login Prompt=False;")
            .arg(name));
    c->connect();
    return c;
}

bool makeSiteFiles(const QString& site) {
    const QString cnf = cnfFolder(site);
    QDir().mkpath(cnf + QStringLiteral("/db"));
    // Head office and branch share the "vorelan" schema, so a change to its scripts reaches both
    // databases.
    const struct {
        const char* name;
        const char* role;
    } dbs[] = {{"VORHQ", "vorelan"},
               {"VORBranch", "vorelan"},
               {"VORCommon", "common"},
               {"VPNBranch", "vpn"},
               {"VPNHQ", "vpn"}};
    for (const auto& d : dbs)
        createDatabase(cnf + QStringLiteral("/db/") + d.name + QStringLiteral(".db"),
                       QString::fromLatin1(d.role));
    QFile f(cnf + QStringLiteral("/VORero16.cnf"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(
        "[Common]\nHost=db\nUser=\nPswd=\nDBName=VORCommon\n[Local]\nHost=\n[Till]\nConnector="
        "SQLite\n"
        "Company=01\n Branch=002\n");
    return true;
}

}  // namespace sitetools
