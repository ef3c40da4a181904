#pragma once

// A shutdown signal arrived: set from the signal handler itself, so that work that runs outside
// the event loop (the whole-file check at start-up) can answer it at once.
namespace host {

void askStop() noexcept;  // async-signal-safe
bool stopAsked() noexcept;
void clearStop() noexcept;  // tests: a new session has no stop asked

}  // namespace host
