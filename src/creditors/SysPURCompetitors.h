#pragma once

#include <QString>

#include "data/TableCopy.h"

// Competitor price surveys: the competitor, its selling prices, and one survey with its items,
// brought from head office in one batch.
namespace SysPURCompetitors {

// The column tables of the competitor (PURCOMMST), its prices (PURCOMSTPR), the survey header
// (PURCOMPHDR) and the survey's items (PURCOMPDET).
const TableCopy::ColumnList& competitorColumns();
const TableCopy::ColumnList& priceColumns();
const TableCopy::ColumnList& surveyColumns();
const TableCopy::ColumnList& surveyItemColumns();

// PURCMP: the competitor (DocNo) of the service's company and its survey (Text1).
bool purc_Process();

}  // namespace SysPURCompetitors
