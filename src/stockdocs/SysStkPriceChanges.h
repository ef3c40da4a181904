#pragma once

#include <QString>

#include "data/TableCopy.h"

// Price changes: head office's document that gives stock items new buying costs and selling
// prices from given dates. The branch keeps a copy (STKPrChgHdr, STKPrChgDet) and, once a date
// is reached, applies it: the new buying costs go into the branch's items and are spread over
// the item's other pack sizes, the new selling prices into STKPRICE, each with its audit row. A
// step that is due is applied again on every trigger of the price change.
namespace SysStkPriceChanges {

// Head-office lines read at once, and branch statements sent at once, by the steps of a price
// change: a change of any length is held a piece at a time.
extern int stkxc_PieceSize;

// The header and line inserts as the branch copy writes them.
const TableCopy::Insert& headerInsert();
const TableCopy::Insert& lineInsert();

// "STKXCA" replaces the branch copy, "STKXCH" its header, then both apply what is due; "STKXCD"
// only removes the branch copy; any other "STKXC" code only applies what is due. False, with
// the reason in sErrorMsg, when a read or a batch fails.
bool stkxc_Process();

}  // namespace SysStkPriceChanges
