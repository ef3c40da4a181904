#pragma once

// The branch master table of the service's company, copied whole from head office.
namespace SysBranch {

// Entry for every trigger code beginning "SYSBR".
bool sysbr_Process();

}  // namespace SysBranch
