#pragma once

// The stock item's size rows, balance row, pictures and margins (declared with the other
// companions in StkFollowUps.h); the two margin steps are here.
#include <QStringList>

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
bool stkms_ReadRows(db::DbQuery& q, const QStringList& lines, const QString& errorText);
// The same for a database message met after the read (a field the row lacks): always false.
bool stkms_ReadFailed(const QString& errorText, const QString& message);

}  // namespace SysStkMaster
