#pragma once

#include <QString>
#include <QVector>

#include "data/TableCopy.h"

// Purchase orders: the order header, its lines and eight companion tables, copied whole from
// head office. An order the branch has closed or partly closed is never replaced.
namespace SysPurOrder {

// One table of an order, in the order its rows are written at the branch.
struct OrderTable {
    QString name;
    TableCopy::ColumnList list;
    bool noLock = false;        // head office is read WITH (NOLOCK)
    bool firstRowOnly = false;  // one row of the table per order
};
const QVector<OrderTable>& orderTables();

// PURORD: the order of the service's company, the trigger's branch, supplier account (Account)
// and order number (DocNo) replaced whole across its ten tables in one batch.
bool puro_Process();

}  // namespace SysPurOrder
