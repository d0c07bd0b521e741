#pragma once
// SIGTERM and SIGINT end a run cleanly, headless or in the window: the handler only notes the signal,
// the frame loop stops at the end of its frame and the executable saves the store and exits with
// 128 + the signal's number (130 for SIGINT, 143 for SIGTERM). A second signal ends the process at
// once, for a run that no longer reaches the end of a frame.
namespace eng::platform {

// Installs the handlers and tells SDL to leave these signals alone (it would turn them into quit events
// that only the window's event loop reads). Call before any SDL initialisation.
void InstallQuitSignalHandlers();

// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: a failed engine check aborts) first calls
// writeReport, which may only do what is safe in a signal handler and returns a line for stderr (null:
// nothing to say), then ends the process the signal's default way.
void InstallCrashHandlers(const char* (*writeReport)());

// 128 + the signal's number.
int ExitCodeForSignal(int signal);

}  // namespace eng::platform
