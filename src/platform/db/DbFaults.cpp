#include "platform/db/DbFaults.h"

#include <sqlite3.h>

#include <iterator>

namespace db {
namespace {

using E = FaultEngine;
using M = FaultMatch;
using F = Fault;

// clang-format off
const FaultRule kRules[] = {
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_BUSY, F::Connection, "the database is held by another writer"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_LOCKED, F::Connection, "a table is held by another connection"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_FULL, F::Storage, "the disk is full"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_IOERR, F::Storage, "the file could not be read or written"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_READONLY, F::Storage, "the file is read-only"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_CANTOPEN, F::Storage, "the file cannot be opened (gone)"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_NOMEM, F::Storage, "out of memory"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_PROTOCOL, F::Storage, "the file's locks are in disorder"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_CORRUPT, F::Damaged, "the file is damaged"},
    {E::Sqlite, M::SqlitePrimary, nullptr, SQLITE_NOTADB, F::Damaged, "the file is no database (damaged)"},
    {E::Sqlite, M::SqliteExtended, nullptr, SQLITE_CONSTRAINT_PRIMARYKEY, F::KeyExists, "the key is there already"},
    {E::Sqlite, M::SqliteExtended, nullptr, SQLITE_CONSTRAINT_UNIQUE, F::KeyExists, "the key is there already"},
    {E::Odbc, M::StateClass, "08", 0, F::Connection, "the link to the server"},
    {E::Odbc, M::State, "HYT00", 0, F::Connection, "a wait past the time-out (a lock held elsewhere)"},
    {E::Odbc, M::State, "HYT01", 0, F::Connection, "the connection's time-out"},
    {E::Odbc, M::State, "40001", 0, F::Connection, "chosen as a deadlock victim"},
    {E::Odbc, M::Native, nullptr, 1205, F::Connection, "chosen as a deadlock victim (SQL Server)"},
    {E::Odbc, M::Native, nullptr, 1222, F::Connection, "lock request time-out (SQL Server)"},
    {E::Odbc, M::State, "40P01", 0, F::Connection, "deadlock (PostgreSQL)"},
    {E::Odbc, M::State, "55P03", 0, F::Connection, "lock not available (PostgreSQL)"},
    {E::Odbc, M::Native, nullptr, 1105, F::Storage, "the file group is full (SQL Server)"},
    {E::Odbc, M::Native, nullptr, 9002, F::Storage, "the transaction log is full (SQL Server)"},
    {E::Odbc, M::Native, nullptr, 701, F::Storage, "out of memory (SQL Server)"},
    {E::Odbc, M::State, "HY001", 0, F::Storage, "the driver is out of memory"},
    {E::Odbc, M::StateClass, "53", 0, F::Storage, "disk, memory or connections exhausted (PostgreSQL)"},
    {E::Odbc, M::Native, nullptr, 2627, F::KeyExists, "the key is there already (SQL Server)"},
    {E::Odbc, M::Native, nullptr, 2601, F::KeyExists, "the key is there already (SQL Server)"},
    {E::Odbc, M::State, "23505", 0, F::KeyExists, "the key is there already (PostgreSQL)"},
};
// clang-format on

Fault lookup(FaultEngine engine, int code, const QString& state) {
    for (const FaultRule& r : kRules) {
        if (r.engine != engine) continue;
        bool hit = false;
        switch (r.match) {
            case M::SqlitePrimary:
                hit = (code & 0xff) == r.code;
                break;
            case M::SqliteExtended:
            case M::Native:
                hit = code == r.code;
                break;
            case M::State:
                hit = state == QLatin1String(r.state);
                break;
            case M::StateClass:
                hit = state.startsWith(QLatin1String(r.state));
                break;
        }
        if (hit) return r.fault;
    }
    return Fault::Row;
}

int rank(Fault f) {
    switch (f) {
        case Fault::Row:
            return 0;
        case Fault::KeyExists:
            return 1;
        case Fault::Storage:
            return 2;
        case Fault::Connection:
            return 3;
        case Fault::Damaged:
            return 4;
    }
    return 0;
}

}  // namespace

const FaultRule* faultRules(int* count) {
    *count = int(std::size(kRules));
    return kRules;
}

Fault sqliteFault(int extendedCode) { return lookup(E::Sqlite, extendedCode, {}); }

Fault odbcFault(const QString& sqlState, int nativeError) {
    // A state decides before a number: a number means something only to its own server.
    const Fault byState = lookup(E::Odbc, 0, sqlState);
    if (byState != Fault::Row) return byState;
    return nativeError == 0 ? Fault::Row : lookup(E::Odbc, nativeError, {});
}

Fault worseFault(Fault a, Fault b) { return rank(a) >= rank(b) ? a : b; }

QString faultName(Fault f) {
    switch (f) {
        case Fault::Connection:
            return QStringLiteral("Connection fault");
        case Fault::Storage:
        case Fault::Damaged:
            return QStringLiteral("Storage fault");
        case Fault::KeyExists:
            return QStringLiteral("Key exists");
        case Fault::Row:
            break;
    }
    return QStringLiteral("Error");
}

}  // namespace db
