#pragma once

// The sales representatives of the service's company, copied whole from head office.
namespace SysSalesReps {

// Entry for the trigger code "SYSREP".
bool sysrep_Process();

}  // namespace SysSalesReps
