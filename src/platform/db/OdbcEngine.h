#pragma once

#include <memory>

#include "platform/db/DbEngine.h"

namespace db {

// SQL Server (or any ODBC data source) through unixODBC.
std::unique_ptr<DbEngine> makeOdbcEngine();

}  // namespace db
