#pragma once

// One system user and its five detail tables, copied from head office by user code.
namespace SysUsers {

// Entry for the trigger codes "SYSUSR" and "SYSUSA"; the user code is the trigger's Account.
bool sysusr_Process();

}  // namespace SysUsers
