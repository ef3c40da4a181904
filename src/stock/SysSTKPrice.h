#pragma once

#include <QString>

// One selling price of one stock item, kept in step with head office. "STKSPD" only removes the
// branch's price; every other code beginning "STKSP" replaces it with head office's row, with
// one audit row of the old and new exclusive price and, for the web shop's price code, its
// notification rows.
namespace SysSTKPrice {

// Handler entry. Head office is read before anything at the branch changes; the delete, the
// insert, the audit row and the notifications are one batch, so a failed read or insert leaves
// the branch's price as it was. A price head office no longer has is deleted and the row fails.
bool stksp_Process();

}  // namespace SysSTKPrice
