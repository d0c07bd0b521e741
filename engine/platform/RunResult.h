#pragma once
// How a headless or windowed run ended, for the executable to turn into an exit code.
#include <string>

namespace eng::platform {

enum class RunStatus {
  Ok,
  NoDisplay,         // a window was asked for but there is no display to open it on
  ScreenshotFailed,  // the frames ran but the picture could not be written
  RenderFailed,      // no render target could be made
};

struct RunResult {
  RunStatus status = RunStatus::Ok;
  std::string message;  // one line for the user when status is not Ok
  long frames = 0;      // frames stepped
};

}  // namespace eng::platform
