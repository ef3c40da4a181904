#pragma once

#include <QString>
#include <QVector>

#include "data/TableCopy.h"

class TvData;

// Purchase orders: the order header, its lines and eight companion tables, copied whole from
// head office. An order the branch has closed or partly closed is never replaced.
namespace SysPurOrder {

// One table of an order, in the order its rows are written at the branch: how it is written,
// and how head office is read for it.
struct OrderTable {
    QString name;
    TableCopy::ColumnList list;
    bool noLock = false;                   // head office is read WITH (NOLOCK)
    bool firstRowOnly = false;             // one row of the table per order
    db::DbQuery TvData::*query = nullptr;  // the work query that reads it at head office
    QString routine;                       // the routine a failed read names
    QString readName;                      // the table as a failed read names it
    QString missing;  // not empty: the order cannot lack this table's rows (the message)
};
const QVector<OrderTable>& orderTables();

// PURORD: the order of the service's company, the trigger's branch, supplier account (Account)
// and order number (DocNo) replaced whole across its ten tables in one batch.
bool puro_Process();

}  // namespace SysPurOrder
