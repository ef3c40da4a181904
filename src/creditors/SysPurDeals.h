#pragma once

#include <QString>
#include <QVector>

#include "data/TableCopy.h"

// Supplier deals: a deal header with its rebate, product, department, variant and category
// lines, copied whole from head office, or closed at the branch.
namespace SysPurDeals {

// One table of a deal, in the order its rows are written at the branch.
struct DealTable {
    QString name;
    TableCopy::ColumnList list;
};
const QVector<DealTable>& dealTables();

// PURDL*: the deal of the service's company, the trigger's branch, supplier account (Account)
// and deal number (DocNo) replaced whole in one batch; "PURDLC" closes a deal the branch holds.
bool purdls_Process();

}  // namespace SysPurDeals
