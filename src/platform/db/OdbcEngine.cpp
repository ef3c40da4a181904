#include "platform/db/OdbcEngine.h"

#include "platform/db/DbError.h"

namespace db {
// Placeholder until the ODBC engine lands.
std::unique_ptr<DbEngine> makeOdbcEngine() {
    throw EDatabaseError(QStringLiteral("ODBC engine not built"));
}
}  // namespace db
