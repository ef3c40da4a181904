#pragma once

#include <QString>

// Kit items: the cost roll-up of a kit from its components' current costs at the branch, the
// kit's VAT class, and for a kit with a rate of its own the exclusive amount and margins of its
// selling prices. Every read is keyed by the share company and the stock share branch.
namespace SysKitCost {

// Recalculates the kit; Write "Y" also writes the kit's costs, VAT, audit row and (class "C")
// its prices as one batch. False with the reason logged ("[kitc_CalcKitCost] <code> - <reason>");
// a read that fails (a component, the price rows) fails the calculation and nothing is written.
bool kitc_CalcKitCost(const QString& StockCode, const QString& Write);

}  // namespace SysKitCost
