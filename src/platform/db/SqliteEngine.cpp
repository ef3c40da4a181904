#include "platform/db/SqliteEngine.h"

#include "platform/db/DbError.h"

namespace db {
// Placeholder until the embedded engine lands.
std::unique_ptr<DbEngine> makeSqliteEngine() {
    throw EDatabaseError(QStringLiteral("SQLite engine not built"));
}
}  // namespace db
