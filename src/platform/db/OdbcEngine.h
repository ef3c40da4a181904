#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DbEngine.h"

namespace db {

// SQL Server (or any ODBC data source) through unixODBC.
std::unique_ptr<DbEngine> makeOdbcEngine();

// Rewrites the text of each command the system sends, just before it goes to the driver: for a
// test server that speaks another dialect than SQL Server's (the PostgreSQL stand-in). The
// engine's own savepoint statements are written in the driver's dialect already and are not
// rewritten. Empty: the text goes as it is.
using OdbcCommandRewriter = std::function<QString(const QString&)>;
void setOdbcCommandRewriter(OdbcCommandRewriter rewriter);

// Told, for each command with parameters, the SQL type the driver holds for each parameter
// once bound (read back from the driver): for the test program. Empty: nobody is told.
using OdbcBindWatcher = std::function<void(const std::vector<short>& sqlTypes)>;
void setOdbcBindWatcher(OdbcBindWatcher watcher);

}  // namespace db
