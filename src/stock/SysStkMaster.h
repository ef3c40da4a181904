#pragma once

#include <QString>

#include "stock/StkFollowUps.h"

// The stock master handler: keeps one stock item of the branch in step with head office.
// "STKMSD" removes the item (or marks it pending deletion); every other code that begins with
// "STKMS" copies head office's row, inserting a new item or updating the branch's row, with
// its audit rows, companion rows, web-shop rows and notifications in one batch.
namespace SysStkMaster {

// Handler entry for the codes beginning "STKMS". A failure leaves its message in sErrorMsg;
// an error that escapes the steps (a column head office's row lacks, an unreadable parameter)
// fails the row with its text instead of leaving the handler.
bool stkms_Process();

// What the last update of an item copied of head office's costs (the margins follow them).
CopiedCosts stkms_CostsCopied();

// Two costs are the same when they differ by no more than a relative 1E-12 (at least 1E-12).
bool stkms_SameCost(double a, double b);

}  // namespace SysStkMaster
