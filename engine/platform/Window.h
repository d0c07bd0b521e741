#pragma once
// The desktop window: a phone-shaped, resizable, high-DPI aware SDL window with an accelerated renderer
// (software when that fails, and from the start where OpenGL could only draw on the CPU: see
// X11Display.h), vsync when the driver gives it and a sleep to the engine's target frame rate when it
// does not. SDL events become engine input on the path tests use: pointer positions in
// drawable pixels with the origin at the bottom left, keys as KeyCode, fingers as touches.
#include <SDL.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/platform/RunResult.h"

namespace eng {
class Engine;
}

namespace eng::platform {

struct WindowConfig {
  int width = 540;  // in screen coordinates; the drawable may have more pixels on a high-DPI screen
  int height = 960;
  // The size was asked for on the command line: it is kept whenever the display's usable area holds it.
  bool sizeAsked = false;
  std::string title = "Serpentine";
  // Refuse to try without DISPLAY or WAYLAND_DISPLAY; tests clear it to use SDL's offscreen driver.
  bool requireDisplay = true;
};

// The window size to open for a wanted size on a display with this usable area (0 x 0: unknown). A
// size the user asked for is kept when the area holds it; otherwise (and for the default size, which
// must never fill a laptop screen edge to edge) it shrinks to 92 % of the area, keeping its shape.
void FitWindowSize(int& width, int& height, bool asked, int usableWidth, int usableHeight);

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool HasDisplay();

// Whether a window's back buffer still holds the last frame after a present, for an OpenGL renderer
// string (GL_RENDERER; null: unknown). Only Mesa's software rasterisers are known to (they copy the
// buffer to the window and leave it as it was); elsewhere a present may swap in an older buffer.
bool BackBufferSurvivesPresent(const char* glRenderer);

KeyCode KeyCodeFromSDL(SDL_Keycode key);

// Turns SDL events into queued engine input, resizes and quit requests. Each input event keeps SDL's
// timestamp, so a press is timed by its own events rather than by the frames that saw them (the browser
// build's SDL stamps them with the page's own event times, which a slow frame does not delay).
class EventTranslator {
 public:
  // The window's size in screen coordinates and its drawable size in pixels.
  void SetMetrics(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
  // Window coordinates (origin top left) to screen pixels (origin bottom left).
  Vector2 ToPixels(float windowX, float windowY) const;
  // Feeds one event into engine.input() (or resizes / asks to quit); true when the event was used.
  bool Handle(const SDL_Event& event, Engine& engine);
  int activeFingerCount() const { return static_cast<int>(fingers_.size()); }

 private:
  int FingerIdFor(SDL_FingerID finger, bool create, long frame);
  // An SDL event timestamp as the input clock's milliseconds (kNoTime for none).
  int64_t EventTime(Uint32 timestamp);
  bool HandleWindow(const SDL_WindowEvent& e, Engine& engine);
  bool HandleMouse(const SDL_Event& e, Input& in);  // motion, buttons and the wheel
  bool HandleKey(const SDL_KeyboardEvent& e, Input& in);
  bool HandleFinger(const SDL_TouchFingerEvent& e, Engine& engine);

  int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
  std::vector<std::pair<SDL_FingerID, int>> fingers_;  // SDL finger -> small engine finger id
  std::vector<std::pair<int, long>> released_;         // engine finger id -> frame it was lifted in
  Uint32 lastTimestamp_ = 0;
  int64_t wraps_ = 0;
};

class SdlWindow {
 public:
  // Opens the window; null with *failure filled (NoDisplay or RenderFailed) when it cannot.
  static std::unique_ptr<SdlWindow> Open(const WindowConfig& config, RunResult* failure);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Runs the engine's frames in this window until a quit request or `frames` frames (0: no limit),
  // then writes a PNG of the last frame when screenshot is set. The window is the engine's render
  // target only while this runs.
  RunResult Run(Engine& engine, int frames = 0, const std::string& screenshot = {});

  // Frame by frame, for a caller that decides the frames itself (a scenario script watched in the
  // window): BeginFrames makes the window the render target, StepFrame handles its events and runs one
  // frame of dt seconds of game time, paced to dt of real time (false once the window is closed), and
  // EndFrames gives the target back. SaveScreenshot writes what the window shows now.
  void BeginFrames(Engine& engine);
  // With takeInput false only closing the window is heard: the frames' input comes from elsewhere (a
  // replay) and the screen size stays the engine's.
  bool StepFrame(Engine& engine, float dt, bool takeInput = true);
  void EndFrames(Engine& engine);
  bool SaveScreenshot(Engine& engine, const std::string& path, std::string* error);

  // The drawable size in pixels (larger than the window's size on a high-DPI screen).
  void PixelSize(int* width, int* height) const;
  bool vsync() const { return vsync_; }
  bool software() const { return software_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }

#ifdef __EMSCRIPTEN__
  // A browser without WebGL: the game is drawn in software into a surface of the canvas's own pixels
  // (its backing store holds the device's pixels), which is copied into the canvas's 2D context after
  // each frame shown. SDL's own software window would draw at the page's CSS size into the canvas's
  // top-left corner.
  bool canvasSoftware() const { return canvasSurface_ != nullptr; }
  // Makes the surface follow the canvas's size (a page resized or turned). The renderer is made again
  // then: when the engine draws into the old one, it is detached first and the new one handed over.
  // True when the size changed.
  bool FollowCanvasSize(Engine& engine);
  // Copies what the last frame drew into the canvas: the regions given (surface pixels, origin top
  // left), or everything when there are none.
  void CopyToCanvas(const std::vector<SDL_Rect>& regions);
#endif

 private:
  SdlWindow() = default;
  bool SyncSize(Engine& engine);
  bool CreateRenderer();
  void ReadRendererInfo();
#ifdef __EMSCRIPTEN__
  bool OpenCanvasSoftware();
  SDL_Surface* canvasSurface_ = nullptr;
#endif

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  bool software_ = false;
  bool keepsPixels_ = false;  // the back buffer holds the last frame after a present (see above)
  int pixelW_ = 0, pixelH_ = 0, windowW_ = 0, windowH_ = 0;
  EventTranslator events_;
};

struct WindowRunOptions {
  WindowConfig window;
  int frames = 0;          // 0: until the window is closed
  std::string screenshot;  // a PNG of the last frame when set
};

// Opens a window and runs the engine in it (SdlWindow::Open + Run).
RunResult RunWindowed(Engine& engine, const WindowRunOptions& options = {});

}  // namespace eng::platform
