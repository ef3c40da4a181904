/*
 * Holds one override time for the process; while it is valid, now() returns it unchanged, so the
 * clock stands still until the override is cleared.
 */
#include "platform/host/Clock.h"

namespace host {
namespace {
QDateTime g_fixed;
}

QDateTime now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
void setFixedNow(const QDateTime& t) { g_fixed = t; }
void clearFixedNow() { g_fixed = QDateTime(); }

}  // namespace host
