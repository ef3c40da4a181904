#pragma once

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <memory>

#include "platform/db/DbConnection.h"

namespace testsupport {

// An empty database file `data/<database>.db` under `folder`, made outside the engine, as an
// operator's new branch file would be. False: it could not be made.
inline bool makeSqliteFile(const QString& folder, const QString& database) {
    if (!QDir(folder).mkpath(QStringLiteral("data"))) return false;
    sqlite3* h = nullptr;
    const QByteArray path =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral("data/%1.db").arg(database)));
    const int rc =
        sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_close(h);
    return rc == SQLITE_OK;
}

// A connection to that file through the embedded engine, as the server's branch connection.
inline std::unique_ptr<db::DbConnection> openSqliteFile(const QString& folder,
                                                        const QString& database,
                                                        int busyMs = 10000) {
    auto c = std::make_unique<db::DbConnection>(QStringLiteral("Vorelan"));
    c->setConnector(QStringLiteral("SQLite"));
    c->setConnectString(QStringLiteral("Provider Name=SQL Server;Server=data;Database=%1;User ID=;"
                                       "Password=;Login Prompt=False;")
                            .arg(database));
    c->setBaseFolder(folder);
    c->setBusyTimeout(busyMs);
    c->connect();
    return c;
}

}  // namespace testsupport
