#pragma once

// The contact persons of a debtor account: the branch's contacts of the account replaced by
// head office's, in one batch.
namespace SysDebContacts {

// The trigger handler of "DEBACT" and, after the account copy, of the "DEBMS" codes.
bool debcontacts_Process();

}  // namespace SysDebContacts
