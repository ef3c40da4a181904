#pragma once

// The small stock table the engine tests write and read, with a text table beside it.
namespace testsupport {

inline const char* kStockSchema = R"(
CREATE TABLE Stock (
  RecID INTEGER PRIMARY KEY AUTOINCREMENT,
  CO VARCHAR(3) COLLATE SQLSERVER,
  Code VARCHAR(20) COLLATE SQLSERVER,
  Descr NVARCHAR(60) COLLATE SQLSERVER DEFAULT '',
  Qty DECIMAL(18,4) DEFAULT 0,
  Made DATETIME,
  Pic BLOB,
  UNIQUE (CO, Code)
);
CREATE TABLE Plain (Code TEXT COLLATE NOCASE);
)";

}  // namespace testsupport
