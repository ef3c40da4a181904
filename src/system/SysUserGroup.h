#pragma once

// The user groups of a company, with their access rights and parameters, copied from head office.
namespace SysUserGroup {

// Entry for the trigger code "SYSUSG"; the company is the trigger row's own.
bool sysusg_Process();

}  // namespace SysUserGroup
