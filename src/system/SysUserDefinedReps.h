#pragma once

// One user-defined report (its queries and its layout template) copied from head office.
namespace SysUserDefinedReps {

// Entry for the trigger code "SYSUDR"; the report name is the trigger's StockCode, the company
// the share company.
bool sysudr_Process();

}  // namespace SysUserDefinedReps
