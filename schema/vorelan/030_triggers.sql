-- Tills of each branch; an offline till ("Y") keeps its own copy of stock data and gets
-- trigger rows of its own.
CREATE TABLE IF NOT EXISTS POSTillMaster (
  RecID INTEGER PRIMARY KEY AUTOINCREMENT,
  CO VARCHAR(3) COLLATE SQLSERVER DEFAULT '',
  Branch VARCHAR(3) COLLATE SQLSERVER DEFAULT '',
  TillNo VARCHAR(10) COLLATE SQLSERVER DEFAULT '',
  OfflineTill VARCHAR(1) COLLATE SQLSERVER DEFAULT ''
);
