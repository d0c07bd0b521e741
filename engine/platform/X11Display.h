#pragma once
// What an X display offers OpenGL, asked before any OpenGL is loaded: loading Mesa to find out would
// already cost what choosing another renderer saves.
#include <functional>

struct SDL_Window;

namespace eng::platform {

// Whether OpenGL on an X display can only draw on the CPU: Mesa draws on a GPU only through the X
// server's direct rendering extensions (DRI3, DRI2; NVIDIA's driver has its own, NV-GLX), and not at all
// when LIBGL_ALWAYS_SOFTWARE (alwaysSoftware, null when unset) says yes. serverHas asks the server
// whether it offers an extension of that name.
bool X11OpenGlDrawsOnCpu(const std::function<bool(const char*)>& serverHas, const char* alwaysSoftware);

// X11OpenGlDrawsOnCpu for the window's own X display; false on any other video driver (and in the
// browser).
bool WindowOpenGlDrawsOnCpu(SDL_Window* window);

}  // namespace eng::platform
