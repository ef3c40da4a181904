#pragma once

#include <QString>

#include "data/TableCopy.h"

// Order-calculation formulas: the company's whole formula table replaced with head office's.
namespace SysPurOCFormula {

// The formula columns copied from head office; the branch stamps each row itself.
const TableCopy::ColumnList& formulaColumns();

// PUROCF: head office's formulas of the service's company replace the branch's formulas of the
// trigger row's company, stamped by this server, in one batch.
bool puroc_Process();

}  // namespace SysPurOCFormula
