#pragma once

// The stock item's size rows, balance row, pictures and margins (declared with the other
// companions in StkFollowUps.h); the two margin steps are here.
#include <QStringList>
#include <functional>

#include "platform/db/DbQuery.h"
#include "stock/StkFollowUps.h"

namespace SysStkMaster {

// Opens the item's price rows with the item's SellDecimal and VATCode (vQuery7). False when
// there are none or the read fails (logged, sErrorMsg set).
bool stkms_Read_STKPrice();
// Queues the margin update of the price row stkms_Read_STKPrice holds current; always true.
bool stkms_WriteMarginRow(double GP, double MUP);

// Opens the read; a database error sets sErrorMsg to errorText followed by its message, logs it
// and gives false.
// With `use`, a database error of what it takes from the rows fails the same way.
bool stkms_ReadRows(db::DbQuery& q, const QStringList& lines, const QString& errorText,
                    const std::function<void(db::DbQuery& rows)>& use = {});

}  // namespace SysStkMaster
