#pragma once

// Account sale and account return pre-authorisations: head office's open authorisation of an
// account for a day (the trigger row's Text1) is copied to the branch where it will be used.
namespace SysDEBPreAuth {
bool debpa_Process();  // DEBPA*: sales ("POSASL"); "DEBPAD" deletes only
}
namespace SysDebRtnPreAuth {
bool debpr_Process();  // DEBPR*: returns ("POSART"); "DEBPRD" deletes only; the newest is copied
}
