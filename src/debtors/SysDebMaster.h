#pragma once

#include "data/TableCopy.h"

// Debtor accounts from head office: the account with its contacts and further addresses as
// one batch, or, for "DEBMSD", the account deleted (archived while it has transactions).
namespace SysDebMaster {

// The trigger handler of the "DEBMS" codes; its message is left in sErrorMsg.
bool debms_Process();

// The columns of DEBContacts and DEBMstAddresses, in table order (the stamps last).
const TableCopy::Columns& DEBContactsColumns();
const TableCopy::Columns& DEBMstAddressesColumns();
// The DEBMaster columns an update copies: all but the key and the twelve the branch keeps.
const TableCopy::Columns& DEBMasterUpdateColumns();

}  // namespace SysDebMaster
