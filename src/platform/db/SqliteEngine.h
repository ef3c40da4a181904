#pragma once

#include <memory>

#include "platform/db/DbEngine.h"

namespace db {

// The embedded engine: SQLite, speaking the Transact-SQL that the server generates.
std::unique_ptr<DbEngine> makeSqliteEngine();

}  // namespace db
