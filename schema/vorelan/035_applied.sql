-- The server's own record of the head-office trigger rows this branch applied: one row per
-- applied row (head office's RecID, code, creation date and time, a hash of its key columns)
-- with the outcome written back. Written in the same branch transaction as the row's change, so
-- a row read from the queue again (its outcome lost on the way to head office) is not applied
-- twice; its key decides when two writers record one row. WrittenBack is 'Y' once head office
-- holds the outcome. The server creates the table (or adds the columns it lacks) where a branch
-- database needs it, and removes marked records past their retention.
CREATE TABLE SvrTrigApplied (
  RecID INTEGER NOT NULL PRIMARY KEY,
  TxTp VARCHAR(10) COLLATE SQLSERVER NOT NULL DEFAULT '',
  CreateDate VARCHAR(30) COLLATE SQLSERVER NOT NULL DEFAULT '',
  CreateTime VARCHAR(8) COLLATE SQLSERVER NOT NULL DEFAULT '',
  Status VARCHAR(1) COLLATE SQLSERVER NOT NULL DEFAULT '',
  ReturnMsg VARCHAR(200) COLLATE SQLSERVER NOT NULL DEFAULT '',
  AppliedDate VARCHAR(10) COLLATE SQLSERVER NOT NULL DEFAULT '',
  AppliedTime VARCHAR(8) COLLATE SQLSERVER NOT NULL DEFAULT '',
  RowKey VARCHAR(40) COLLATE SQLSERVER NOT NULL DEFAULT '',
  WrittenBack VARCHAR(1) COLLATE SQLSERVER NOT NULL DEFAULT ''
);
CREATE INDEX SvrTrigApplied_Date ON SvrTrigApplied (AppliedDate);
