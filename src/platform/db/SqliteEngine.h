#pragma once

#include <memory>

#include "platform/db/DbEngine.h"

struct sqlite3;

namespace db {

// The server's collations (SQLSERVER texts, SQLDATE2 dates, and SQLDATE in its first order for
// the tables other programs declared with it) on a connection of the plain sqlite3 library:
// every file the server makes declares them, so whoever opens one needs them.
void addCollations(sqlite3* h);

// The embedded engine: SQLite, speaking the Transact-SQL that the server generates.
std::unique_ptr<DbEngine> makeSqliteEngine();

// Whether a commit of a database opened from now on waits for the disk (on unless turned off).
// Only test programs turn it off, for databases they throw away; returns the setting before.
bool setSqliteDiskSyncs(bool on);

}  // namespace db
