#pragma once

#include <QString>

namespace db {

// A database's message with the values it quotes taken out: the value of SQL Server's
// truncation, duplicate-key and conversion errors, the text of SQLite's syntax errors and the
// login name of a failed login. Values may be secrets (passwords, PINs, card numbers), and a
// message goes to the log, the collected errors and the trigger row's outcome.
QString withoutQuotedValues(const QString& message);

}  // namespace db
