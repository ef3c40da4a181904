#pragma once

// The handlers this build has, put together where the program is: the dispatcher only knows the
// names its table runs, and is given the handlers from here at start-up.
namespace SysControl {

// Registers the handlers this build has, under the names the dispatch table gives their entries.
void sc_RegisterHandlers();
// Drops every registered handler, then registers this build's again (tests).
void sc_ResetHandlers();

}  // namespace SysControl
