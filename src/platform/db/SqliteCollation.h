#pragma once

// The collations of the embedded engine. Free of the SQLite library, because the loadable
// extension for the sqlite3 shell and other programs (ext/) is built from this same code: an
// index made by the server must sort the same way when another program reads or writes it.

namespace db {

// The name that the schema's text columns declare ("COLLATE SQLSERVER").
inline constexpr const char* kSqlServerCollation = "SQLSERVER";

// Compares two UTF-8 texts as SQL Server's default collation does: letter case and trailing
// blanks are ignored. Folds ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters.
// Returns <0, 0 or >0.
int sqlServerCompare(const void* a, int aBytes, const void* b, int bBytes);

// The name that the schema's DATETIME columns declare ("COLLATE SQLDATE").
inline constexpr const char* kDateCollation = "SQLDATE";

// Compares two texts of a DATETIME column as dates, whatever their spelling ('2026-12-17',
// '2026/12/17 00:00:00.000' and '2026/12/17' are one date); two texts in the column's own form
// ("yyyy/mm/dd[ hh:mm:ss[.mmm]]") compare by their bytes. A text that is no date sorts after
// every date, by its bytes. Returns <0, 0 or >0.
int dateCompare(const void* a, int aBytes, const void* b, int bBytes);

}  // namespace db
