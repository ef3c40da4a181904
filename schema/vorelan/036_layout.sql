-- The server's own record of the layout of this file's tables: one row a table of the server's
-- own at the layout step it reached, or with the message of a step that failed (the table then
-- stays as it was, and is tried again once an operator deletes its row); the row of no table
-- ('') says the whole file is at that step, and the row 'COLLATE SQLDATE' that every index of the
-- file sorting by SQLDATE (other programs' included) was rebuilt in that collation's order. A file
-- made from these statements is at this layout's step.
CREATE TABLE SvrLayout (
  TableName VARCHAR(128) COLLATE SQLSERVER NOT NULL PRIMARY KEY,
  Step INTEGER NOT NULL DEFAULT 0,
  Message VARCHAR(1000) COLLATE SQLSERVER NOT NULL DEFAULT ''
);
INSERT INTO SvrLayout (TableName, Step) VALUES ('', 3);
