#pragma once

#include <QString>
#include <memory>

namespace db {
class DbConnection;
}

namespace sitetools {

// The schema/ folder of the source tree.
QString schemaFolder();
// Makes a new database file of a role ("vorelan", "common", "vpn") from the schema files.
void createDatabase(const QString& path, const QString& schemaRole);
// The folder of a site's configuration file and databases.
QString cnfFolder(const QString& site);
// A connection to one of a site's databases ("VORHQ", "VORBranch", ...).
std::unique_ptr<db::DbConnection> openDatabase(const QString& site, const QString& name);
// A site's five empty databases and its configuration file (company 01, branch 002); false when
// the configuration file cannot be written.
bool makeSiteFiles(const QString& site);

}  // namespace sitetools
