#pragma once

// The general-ledger account categories of the service's company, copied whole from head office.
namespace SysGLGAccCategory {

// Entry for the trigger code "GLGCAT".
bool sgac_Process();

}  // namespace SysGLGAccCategory
