#pragma once

#include "data/TableCopy.h"
#include "platform/db/DbBatch.h"
#include "platform/db/DbQuery.h"

// The stock documents' copied rows as shaped statements: the branch runs every row of a table
// from one prepared form, binding the row's values.
namespace StkDocShapes {

// The insert TableCopy::insertOf writes for the current row, the same text, with each of the
// row's values held as a value. A column the row lacks, or a value that will not convert,
// throws as insertOf does. An insert with a stamp or overrides is held as its text.
db::Shaped insertOf(const TableCopy::Insert& ins, const db::DbQuery& row);

// Checks the written column list once for the rows of a table (TableCopy::checkList) and tells
// whoever watches the column tables (the test program checks them against the schema).
void checkOnce(TableCopy::Insert& ins);

}  // namespace StkDocShapes
