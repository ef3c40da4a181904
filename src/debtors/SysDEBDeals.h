#pragma once

// Debtor deals: the special price of one stock item for one debtor account.
namespace SysDEBDeals {

// DEBDL*: brings the branch's deal of the trigger's account, stock code and link code in line
// with head office (the delete and the new rows in one batch); "DEBDLD" deletes it only.
bool debdl_Process();

}  // namespace SysDEBDeals
