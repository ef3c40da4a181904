#pragma once

// How the program ends: a start-up error that ends the application leaves the event loop at once
// (without closing the window, so no collected-errors file is written) and with a non-zero exit
// status; a start-up error that closes the window only sets the exit status.
namespace AppControl {

// The exit status of a failure a service retries: a start-up that failed (a database out of
// reach, a second server of the branch), the branch file's name lost while the server ran; 0 is
// a server closed normally or by a signal.
inline constexpr int kStartFailed = 1;
// The exit status of a command line the server cannot run with (an unknown option, a missing
// company or branch).
inline constexpr int kBadCommandLine = 2;
// The exit status of a refusal that only an operator can mend (the branch file damaged, written
// over or restored from a backup, a log set aside beside it, reached through a mount of itself
// or a hard link, a configuration file the server cannot use): a
// service unit names it in RestartPreventExitStatus, so it is not started again and again.
inline constexpr int kOperatorMustMend = 3;

void Application_Terminate(int exitCode = kStartFailed);
bool Application_Terminated();

void SetExitCode(int exitCode);
int ExitCode();

// Unattended (no display): a start-up that fails ends the program with a non-zero status, so a
// service manager can restart it; with a display the window stays open with the message.
void SetUnattended(bool on);
bool Unattended();

void Reset();  // tests: a fresh run

}  // namespace AppControl
