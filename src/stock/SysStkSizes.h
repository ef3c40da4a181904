#pragma once

// The stock item's size rows, balance row, pictures and margins (declared with the other
// companions in StkFollowUps.h), and the read the stock master's units share.
#include <QStringList>
#include <functional>

#include "platform/db/DbQuery.h"
#include "stock/StkFollowUps.h"

namespace SysStkMaster {

// Opens the read; a database error sets sErrorMsg to errorText followed by its message, logs it
// and gives false.
// With `use`, a database error of what it takes from the rows fails the same way.
bool stkms_ReadRows(db::DbQuery& q, const QStringList& lines, const QString& errorText,
                    const std::function<void(db::DbQuery& rows)>& use = {});

}  // namespace SysStkMaster
