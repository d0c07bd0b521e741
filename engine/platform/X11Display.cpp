#include "engine/platform/X11Display.h"

// Alone in this file: SDL's window-system header brings in Xlib, whose macros (None, Status, Bool...)
// would clash with the engine's names.
#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <SDL_syswm.h>
#endif

#include <cstdlib>

namespace eng::platform {

bool X11OpenGlDrawsOnCpu(const std::function<bool(const char*)>& serverHas, const char* alwaysSoftware) {
  if (alwaysSoftware) {
    for (const char* yes : {"1", "true", "y", "yes"})
      if (SDL_strcasecmp(alwaysSoftware, yes) == 0) return true;
  }
  for (const char* direct : {"DRI3", "DRI2", "NV-GLX"})
    if (serverHas(direct)) return false;
  return true;
}

#ifdef __EMSCRIPTEN__
bool WindowOpenGlDrawsOnCpu(SDL_Window*) { return false; }
#else
bool WindowOpenGlDrawsOnCpu(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display)
    return false;
  // Asked through the Xlib SDL has loaded: the game links no X library of its own.
  void* xlib = SDL_LoadObject("libX11.so.6");
  if (!xlib) return false;
  using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
  const auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(xlib, "XQueryExtension"));
  bool cpu = false;
  if (query) {
    Display* display = wm.info.x11.display;
    cpu = X11OpenGlDrawsOnCpu(
        [&](const char* name) {
          int opcode = 0, event = 0, error = 0;
          return query(display, name, &opcode, &event, &error) != 0;
        },
        std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  }
  SDL_UnloadObject(xlib);  // SDL's own reference keeps the library loaded
  return cpu;
}
#endif

}  // namespace eng::platform
