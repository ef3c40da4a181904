#include "triggers/SysControl.h"

namespace SysControl {

// The handlers this build has, under the names the dispatch table gives their entries.
void sc_RegisterHandlers() {}

}  // namespace SysControl
