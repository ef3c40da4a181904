#pragma once

#include <QString>

#include "data/TableCopy.h"

// The tables of a stock document (header, lines, sizes, serial numbers, bins) as the transfer
// copies write them: column for column from head office's rows.
namespace StkDocTables {

const TableCopy::ColumnList& docHdr();
const TableCopy::ColumnList& docDet();
const TableCopy::ColumnList& docSizes();
const TableCopy::ColumnList& docSerials();
const TableCopy::ColumnList& docBins();

// "INSERT INTO <table> ( " with the columns of the list, as every document insert starts.
TableCopy::Insert insertInto(const QString& table, const TableCopy::ColumnList& list);

}  // namespace StkDocTables
