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

// The name that the schema's DATETIME columns declare ("COLLATE SQLDATE2"). A collation whose
// order changes takes a new name: a program with a copy of the module that lacks it fails on the
// server's columns ("no such collation sequence") rather than filing rows where the server does
// not look.
inline constexpr const char* kDateCollation = "SQLDATE2";

// Compares two texts of a DATETIME column as dates, whatever their spelling ('2026-12-17',
// '2026/12/17 00:00:00.000' and '2026/12/17' are one date), as SQL Server reads them: blanks
// alone are 1900/01/01, milliseconds stand on SQL Server's tick of 1/300 s, '00:00 AM' is
// midnight and '13:00 PM' one o'clock. Two texts in the column's own form ("yyyy/mm/dd[
// hh:mm:ss[.mmm]]") compare by their bytes. A text that is no date sorts after every date, by
// its bytes. Returns <0, 0 or >0.
int dateCompare(const void* a, int aBytes, const void* b, int bBytes);

// The date collation's first name, in its first order, for the columns and indexes other
// programs declared with it: blanks alone and an hour 0 with AM or 13-23 with PM are no date, and
// any milliseconds of a text in the column's form compare by their bytes. Only its name's order:
// the server's own columns are declared with kDateCollation.
inline constexpr const char* kFirstDateCollation = "SQLDATE";
int firstOrderDateCompare(const void* a, int aBytes, const void* b, int bBytes);

}  // namespace db
