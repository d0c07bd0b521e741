#include "engine/platform/Signals.h"

#include <SDL.h>

#include <csignal>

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
}  // namespace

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
