#pragma once

// The general-ledger account master of the service's company, copied whole from head office.
namespace SysGLGAccMaster {

// Entry for the trigger code "GLGMST".
bool sgam_Process();

}  // namespace SysGLGAccMaster
