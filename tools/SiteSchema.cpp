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
    QFile::remove(path);
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    sqlite3_close(h);
    // The tables go in through the server's own engine, which knows the collation.
    const QFileInfo fi(path);
    db::DbConnection c(QStringLiteral("schema"));
    c.setConnector(QStringLiteral("SQLite"));
    c.setConnectString(
        QStringLiteral(
            "Provider Name=SQL Server;Server=%1;Database=%2;User ID=;Password=;Login Prompt=False;")
            .arg(fi.absolutePath(), fi.completeBaseName()));
    c.connect();
    const QDir dir(schemaFolder() + u'/' + schemaRole);
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read schema " + f.toStdString());
        c.execute(QString::fromUtf8(file.readAll()));
    }
    c.disconnect();
}

}  // namespace sitetools
