#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/DbEngine.h"

namespace db {

// The ODBC driver in use decides which connect-string keywords it understands.
enum class OdbcDriverKind { FreeTds, Microsoft, Sqlite, Postgres, Other };

// The environment variable that names another ODBC driver (a registered name or a library
// path) instead of the SQL Server one. Tests point it at the SQLite ODBC driver.
inline constexpr const char* kOdbcDriverVariable = "BRANCH_ODBC_DRIVER";

OdbcDriverKind odbcDriverKind(const QString& driver);

// The driver to connect with: the one BRANCH_ODBC_DRIVER names when set; else Microsoft's SQL
// Server driver when it is among the registered drivers; else FreeTDS.
QString odbcChooseDriver(const QStringList& registeredDrivers);

// A connect-string value in braces, every "}" in it doubled, so ";", "=" and "}" in a
// password cannot end it or add keywords.
QString odbcBraced(const QString& value);

// The driver's connect string for the branch's settings.
// SQL Server drivers: SERVER, DATABASE, UID, PWD and the security options that are set;
// FreeTDS takes "host,port" as SERVER and PORT and a fixed TDS version.
// SQLite driver: Database=<server>/<database>.db, the server folder relative to the base
// folder when not absolute, as the embedded engine places it. That driver takes no braces, so
// a path holding ";" throws EDatabaseError.
// PostgreSQL driver (the tests' multi-statement server): Server (a host or a socket folder,
// "host,port" as for FreeTDS), Database and UID as they are, since that driver keeps braces in
// them; only the password is braced. A value it cannot carry (";", a leading "{") throws
// EDatabaseError. The statement timeout is the session's, set once as the driver connects, and
// errors are left to the engine: otherwise that driver sends statements of its own around
// every command (a timeout set and reset, a savepoint and its release).
QString odbcConnectString(const ConnectSettings& s, const QString& driver);

// What the engine sends once after connecting to a server that the DBMS name names; empty:
// nothing. SQL Server: a failing statement ends the whole transaction, row counts do not come
// back as results of their own, and date texts read as year, month, day ('2026/12/05' is the
// 5th of December) whatever the login's language says.
QString odbcSessionBatch(const QString& dbmsName);

// A caller's transaction inside a group is a savepoint, written as the engine's dialect wants
// it: Transact-SQL for SQL Server's drivers, the standard statements for the others. An empty
// release: the engine keeps the savepoint until the end of the transaction. The statements go
// in front of the next command, except for a driver that runs one statement per command.
// Each caller's savepoint has a name of its own ("caller_tx<number>"): a rollback to one that
// never came into being (its command refused before any of it ran) fails at the server,
// instead of undoing the previous caller's work under the same name.
struct OdbcSavepointSql {
    QString save;
    QString rollbackTo;
    QString release;
    bool alone = false;
};
OdbcSavepointSql odbcSavepointSql(OdbcDriverKind kind, qint64 number);

// The ODBC C and SQL types a NULL parameter is bound as, by the kind of its column: SQL Server
// converts no text NULL into a binary column. Null (kind unknown): text.
struct OdbcNullTypes {
    short cType;
    short sqlType;
};
OdbcNullTypes odbcNullTypes(DbValue::Kind kind);

// The column a parameter marker stands for, as the server describes it (SQLDescribeParam):
// its SQL type and size; type 0 when it was not described.
struct OdbcParamColumn {
    short sqlType = 0;
    unsigned long long size = 0;
};

// The kind of a NULL's column from its description: binary, integer or real; Null for text,
// dates and anything not described (a text NULL converts into them).
DbValue::Kind odbcNullKind(const OdbcParamColumn& described);

// The SQL type and column size a text parameter is bound with (its C type is SQL_C_WCHAR; the
// driver converts to the database's code page). Its kind is the caller's, else the described
// column's: VARCHAR/CHAR/TEXT columns take SQL_VARCHAR, so that SQL Server compares in the
// column's own type and an index seek stays a seek; NVARCHAR/NCHAR/NTEXT columns, and columns
// of no known kind, take SQL_WVARCHAR (no character lost). The size is the column's, or the
// type's largest (8000 bytes, 4000 characters), so that every length shares one cached plan;
// a longer text, or a long column (TEXT, NTEXT), goes as the long type.
struct OdbcTextTypes {
    short sqlType;
    unsigned long long columnSize;
};
OdbcTextTypes odbcTextTypes(DbValue::TextOf given, const OdbcParamColumn& described,
                            qsizetype chars);

// Named parameters ":name" become "?" markers; text in quotes, brackets and comments is left
// as it is. The names are returned in order of appearance (a name may come more than once).
QString odbcPositionalSql(const QString& sql, QStringList* names);

}  // namespace db
