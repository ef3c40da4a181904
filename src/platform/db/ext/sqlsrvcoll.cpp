// Loadable SQLite extension: registers the collations of the server's databases, SQLSERVER for
// texts and SQLDATE2 for dates, and SQLDATE in its first order for other programs' own tables.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/db/SqliteCollation.h"

namespace {
int compare(void*, int aBytes, const void* a, int bBytes, const void* b) {
    return db::sqlServerCompare(a, aBytes, b, bBytes);
}
int compareDates(void*, int aBytes, const void* a, int bBytes, const void* b) {
    return db::dateCompare(a, aBytes, b, bBytes);
}
int compareFirstOrderDates(void*, int aBytes, const void* a, int bBytes, const void* b) {
    return db::firstOrderDateCompare(a, aBytes, b, bBytes);
}
}  // namespace

extern "C" int sqlite3_sqlsrvcoll_init(sqlite3* db, char** /*error*/,
                                       const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    const int rc =
        sqlite3_create_collation(db, db::kSqlServerCollation, SQLITE_UTF8, nullptr, compare);
    if (rc != SQLITE_OK) return rc;
    const int dates =
        sqlite3_create_collation(db, db::kDateCollation, SQLITE_UTF8, nullptr, compareDates);
    if (dates != SQLITE_OK) return dates;
    return sqlite3_create_collation(db, db::kFirstDateCollation, SQLITE_UTF8, nullptr,
                                    compareFirstOrderDates);
}
