#pragma once

#include <QString>
#include <functional>

#include "data/TableCopy.h"

// What the system master-data copies (users, groups, branches, ledger tables) share beyond the
// copy kit: their texts and the ledger tables' copy of the service's company.
namespace SysMasterCopy {

// A table written as head office holds it: "INSERT INTO <name> ( " with bracketed names.
TableCopy::Insert sameTable(const QString& name, TableCopy::Columns cols);

// A failed head-office read fails the row with "[step] SQL Error Reading remote database object
// "table". Details: " and the database's message, logged.
std::function<void(const QString& dbMessage)> remoteReadError(const QString& step,
                                                              const QString& table);

// The ledger tables' copy of the service's company: select is the read's first line, deleteHead
// "DELETE FROM <table> ", notFoundKeys what the not-found log line names. The handler's lines
// reach only the log; the dispatcher writes its own texts.
bool copyLedgerTable(const TableCopy::Insert& table, const QString& select,
                     const QString& deleteHead, const QString& notFoundKeys);

// " WHERE [CO] = 'co'"
QString whereCO(const QString& co);

}  // namespace SysMasterCopy
