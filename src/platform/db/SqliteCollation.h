#pragma once

// The text collation of the embedded engine. Free of Qt and of the SQLite library, because the
// loadable extension for the sqlite3 shell (ext/) is built from this same code: an index made
// by the server must sort the same way when the shell reads it.

namespace db {

// The name that the schema's text columns declare ("COLLATE SQLSERVER").
inline constexpr const char* kSqlServerCollation = "SQLSERVER";

// Compares two UTF-8 texts as SQL Server's default collation does: letter case and trailing
// blanks are ignored. Folds ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters.
// Returns <0, 0 or >0.
int sqlServerCompare(const void* a, int aBytes, const void* b, int bBytes);

}  // namespace db
