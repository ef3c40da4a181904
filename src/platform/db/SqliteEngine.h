#pragma once

#include <memory>

#include "platform/db/DbEngine.h"

namespace db {

// The embedded engine: SQLite, speaking the Transact-SQL that the server generates.
std::unique_ptr<DbEngine> makeSqliteEngine();

// Whether a commit of a database opened from now on waits for the disk (on unless turned off).
// Only test programs turn it off, for databases they throw away; returns the setting before.
bool setSqliteDiskSyncs(bool on);

}  // namespace db
