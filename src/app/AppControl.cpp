#include "app/AppControl.h"

#include <QCoreApplication>

namespace AppControl {
namespace {
bool g_terminated = false;
bool g_unattended = false;
int g_exitCode = 0;
}  // namespace

void Application_Terminate(int exitCode) {
    g_terminated = true;
    g_exitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

bool Application_Terminated() { return g_terminated; }
void SetExitCode(int exitCode) { g_exitCode = exitCode; }
int ExitCode() { return g_exitCode; }

void SetUnattended(bool on) { g_unattended = on; }
bool Unattended() { return g_unattended; }

void Reset() {
    g_terminated = false;
    g_unattended = false;
    g_exitCode = 0;
}

}  // namespace AppControl
