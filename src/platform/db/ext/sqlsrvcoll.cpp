// Loadable SQLite extension: registers the SQLSERVER collation of the server's databases.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/db/SqliteCollation.h"

namespace {
int compare(void*, int aBytes, const void* a, int bBytes, const void* b) {
    return db::sqlServerCompare(a, aBytes, b, bBytes);
}
}  // namespace

extern "C" int sqlite3_sqlsrvcoll_init(sqlite3* db, char** /*error*/,
                                       const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_collation(db, db::kSqlServerCollation, SQLITE_UTF8, nullptr, compare);
}
