#pragma once

// A pending returns pre-authorisation of a debtor account, brought from head office: the
// branch's pending row gets head office's amount and reason, or head office's row is inserted.
namespace SysSTKDocPreAuth {

bool stksra_Process();

}  // namespace SysSTKDocPreAuth
