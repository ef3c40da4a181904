#pragma once

#include <QString>

namespace sitetools {

// The schema/ folder of the source tree.
QString schemaFolder();
// Makes a new database file of a role ("vorelan", "common", "vpn") from the schema files.
void createDatabase(const QString& path, const QString& schemaRole);

}  // namespace sitetools
