#include "engine/platform/Signals.h"

#include <SDL.h>

#include <unistd.h>

#include <csignal>
#include <cstring>

#include "engine/core/Engine.h"

namespace eng::platform {
namespace {
extern "C" void OnQuitSignal(int signal) {
  if (Engine::quitSignal() != 0) {
    // Asked twice: the run is not getting to the end of a frame; end it the default way.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  Engine::NoteQuitSignal(signal);
}
const char* (*g_crashReport)() = nullptr;

extern "C" void OnCrashSignal(int signal) {
  // Once: a crash inside the report ends the process the default way.
  std::signal(signal, SIG_DFL);
  if (g_crashReport)
    if (const char* line = g_crashReport()) {
      ssize_t ignored = ::write(STDERR_FILENO, line, std::strlen(line));
      (void)ignored;
    }
  std::raise(signal);
}
}  // namespace

void InstallCrashHandlers(const char* (*writeReport)()) {
  g_crashReport = writeReport;
  struct sigaction action {};
  action.sa_handler = OnCrashSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

void InstallQuitSignalHandlers() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int ExitCodeForSignal(int signal) { return 128 + signal; }

}  // namespace eng::platform
