#pragma once

#include <QString>

#include "platform/db/DbError.h"

// Whose fault an engine's error is, in one table for every engine: a fault of the connection or
// of the storage is not the trigger row's, so the row waits and is handled on a later tick; a
// key that is there already tells the record of applied rows that another writer was first;
// anything else fails the row.
namespace db {

enum class FaultEngine { Sqlite, Odbc };

// How a rule matches an error: the embedded engine's primary result code (every extended code
// of it), an ODBC SQLSTATE, the first two characters of one (its class), or the server's own
// error number.
enum class FaultMatch { SqlitePrimary, SqliteExtended, State, StateClass, Native };

struct FaultRule {
    FaultEngine engine;
    FaultMatch match;
    const char* state;  // State, StateClass
    int code;           // SqlitePrimary, SqliteExtended, Native
    Fault fault;
    const char* what;  // what the error means, in the business's words
};

// The table, in the order it is consulted: the first rule that matches decides.
const FaultRule* faultRules(int* count);

// The fault of an embedded-engine error (its extended result code).
Fault sqliteFault(int extendedCode);
// The fault of one ODBC diagnostic record.
Fault odbcFault(const QString& sqlState, int nativeError);
// Of several records of one failure, the one that tells most: a fault that is not the row's
// before a key that is there already, before the row's own.
Fault worseFault(Fault a, Fault b);

// "Connection fault", "Storage fault", ... for the log.
QString faultName(Fault f);

}  // namespace db
