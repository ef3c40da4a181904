/*
 * Shares one process-wide flag between the signal handler that sets it and the code that polls it.
 * Relaxed order is enough because the flag announces no other data.
 */
#include "platform/host/StopAsked.h"

#include <atomic>

namespace host {
namespace {
std::atomic<bool> g_asked{false};
// An atomic that used a lock could deadlock if the signal interrupted the thread holding it.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
}  // namespace

void askStop() noexcept { g_asked.store(true, std::memory_order_relaxed); }
bool stopAsked() noexcept { return g_asked.load(std::memory_order_relaxed); }
void clearStop() noexcept { g_asked.store(false, std::memory_order_relaxed); }

}  // namespace host
