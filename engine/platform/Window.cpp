#include "engine/platform/Window.h"

#include "engine/platform/FramePacer.h"

#include <SDL_image.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PngFile.h"
#include "engine/platform/X11Display.h"
#include "engine/render/RenderService.h"

namespace eng::platform {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

KeyCode KeyCodeFromSDL(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  switch (key) {
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's back button arrives as AC_BACK
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_PLUS:
    case SDLK_KP_PLUS: return KeyCode::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return KeyCode::Minus;
    case SDLK_EQUALS:
    case SDLK_KP_EQUALS: return KeyCode::Equals;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_F1: return KeyCode::F1;
    case SDLK_F2: return KeyCode::F2;
    case SDLK_F3: return KeyCode::F3;
    case SDLK_F4: return KeyCode::F4;
    default: return KeyCode::None;
  }
}

// ---------------------------------------------------------------- events

void EventTranslator::SetMetrics(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowW_ = std::max(1, windowWidth);
  windowH_ = std::max(1, windowHeight);
  pixelW_ = std::max(1, pixelWidth);
  pixelH_ = std::max(1, pixelHeight);
}

Vector2 EventTranslator::ToPixels(float windowX, float windowY) const {
  // High-DPI screens have more drawable pixels than window coordinates.
  float sx = static_cast<float>(pixelW_) / static_cast<float>(windowW_);
  float sy = static_cast<float>(pixelH_) / static_cast<float>(windowH_);
  return {windowX * sx, static_cast<float>(pixelH_) - windowY * sy};
}

int EventTranslator::FingerIdFor(SDL_FingerID finger, bool create, long frame) {
  for (auto& [sdl, id] : fingers_)
    if (sdl == finger) return id;
  if (!create) return -1;
  // The smallest id no finger holds, so ids stay small and are reused like a phone's. An id lifted
  // since the last frame began is not handed out yet: its release and the new press would reach the
  // engine in the same frame and the new touch would be lost.
  released_.erase(std::remove_if(released_.begin(), released_.end(), [&](const auto& r) { return r.second < frame; }),
                  released_.end());
  auto taken = [&](int id) {
    for (auto& f : fingers_)
      if (f.second == id) return true;
    for (auto& r : released_)
      if (r.first == id) return true;
    return false;
  };
  int id = 0;
  while (taken(id)) ++id;
  fingers_.emplace_back(finger, id);
  return id;
}

int64_t EventTranslator::EventTime(Uint32 timestamp) {
  // 0: an event made without one (a test's); the frame that applies it gives it its time.
  if (timestamp == 0) return InputEvent::kNoTime;
  // SDL's milliseconds wrap after 49 days: a timestamp far below the last one has wrapped.
  if (lastTimestamp_ > 0x80000000u && timestamp < lastTimestamp_ - 0x80000000u) wraps_ += int64_t{1} << 32;
  lastTimestamp_ = timestamp;
  return wraps_ + timestamp;
}

bool EventTranslator::Handle(const SDL_Event& e, Engine& engine) {
  switch (e.type) {
    case SDL_QUIT:
      engine.RequestQuit();
      return true;
    case SDL_WINDOWEVENT: return HandleWindow(e.window, engine);
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return HandleMouse(e, engine.input());
    case SDL_KEYDOWN:
    case SDL_KEYUP: return HandleKey(e.key, engine.input());
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: return HandleFinger(e.tfinger, engine);
    default: return false;
  }
}

bool EventTranslator::HandleWindow(const SDL_WindowEvent& e, Engine& engine) {
  if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    float sx = static_cast<float>(pixelW_) / static_cast<float>(windowW_);
    float sy = static_cast<float>(pixelH_) / static_cast<float>(windowH_);
    int pw = std::max(1, static_cast<int>(std::lround(e.data1 * sx)));
    int ph = std::max(1, static_cast<int>(std::lround(e.data2 * sy)));
    SetMetrics(e.data1, e.data2, pw, ph);
    engine.SetScreenSize(pw, ph);
    return true;
  }
  if (e.event == SDL_WINDOWEVENT_CLOSE) {
    engine.RequestQuit();
    return true;
  }
  return false;
}

bool EventTranslator::HandleMouse(const SDL_Event& e, Input& in) {
  if (e.type == SDL_MOUSEWHEEL) {
    float amount = e.wheel.preciseY;
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
    in.Queue({InputEvent::Kind::Scroll, 0, {}, amount, EventTime(e.wheel.timestamp)});
    return true;
  }
  if (e.type == SDL_MOUSEMOTION) {
#ifdef __EMSCRIPTEN__
    // In the browser every touch comes as finger events; SDL's mouse copy of it would count twice.
    if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
#endif
    // Touches also arrive as the primary pointer (SDL makes mouse events for the first finger).
    in.Queue({InputEvent::Kind::PMove, 0, ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), 0,
              EventTime(e.motion.timestamp)});
    return true;
  }
#ifdef __EMSCRIPTEN__
  if (e.button.which == SDL_TOUCH_MOUSEID) return false;
#endif
  int b = -1;
  switch (e.button.button) {
    case SDL_BUTTON_LEFT: b = 0; break;
    case SDL_BUTTON_RIGHT: b = 1; break;
    case SDL_BUTTON_MIDDLE: b = 2; break;
    default: return false;
  }
  Vector2 p = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
  in.Queue({e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PDown : InputEvent::Kind::PUp, b, p, 0,
            EventTime(e.button.timestamp)});
  return true;
}

bool EventTranslator::HandleKey(const SDL_KeyboardEvent& e, Input& in) {
  if (e.repeat) return false;  // a held key is one press
  KeyCode k = KeyCodeFromSDL(e.keysym.sym);
  if (k == KeyCode::None) return false;
  in.Queue({e.type == SDL_KEYDOWN ? InputEvent::Kind::KDown : InputEvent::Kind::KUp,
            static_cast<int>(k),
            {},
            0,
            EventTime(e.timestamp)});
  return true;
}

bool EventTranslator::HandleFinger(const SDL_TouchFingerEvent& e, Engine& engine) {
  Input& in = engine.input();
  // Finger positions are fractions of the window.
  Vector2 p{e.x * static_cast<float>(pixelW_), (1.0f - e.y) * static_cast<float>(pixelH_)};
  long frame = engine.time().frameCount;
  int id = FingerIdFor(e.fingerId, e.type == SDL_FINGERDOWN, frame);
  if (id < 0) return false;  // a finger that went down before we were listening
  const int64_t time = EventTime(e.timestamp);
  if (e.type == SDL_FINGERDOWN) {
    in.Queue({InputEvent::Kind::TDown, id, p, 0, time});
  } else if (e.type == SDL_FINGERMOTION) {
    in.Queue({InputEvent::Kind::TMove, id, p, 0, time});
  } else {
    in.Queue({InputEvent::Kind::TUp, id, p, 0, time});
    released_.emplace_back(id, frame);
    fingers_.erase(
        std::remove_if(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.first == e.fingerId; }),
        fingers_.end());
  }
  return true;
}

// ---------------------------------------------------------------- window

void FitWindowSize(int& width, int& height, bool asked, int usableWidth, int usableHeight) {
  if (usableWidth <= 0 || usableHeight <= 0 || width <= 0 || height <= 0) return;
  if (asked && width <= usableWidth && height <= usableHeight) return;
  float fit = std::min(0.92f * static_cast<float>(usableHeight) / static_cast<float>(height),
                       0.92f * static_cast<float>(usableWidth) / static_cast<float>(width));
  if (fit < 1.0f) {
    width = std::max(1, static_cast<int>(static_cast<float>(width) * fit));
    height = std::max(1, static_cast<int>(static_cast<float>(height) * fit));
  }
}

#ifdef __EMSCRIPTEN__
namespace {
// What the page's GL context is asked for, before the window makes it.
void AskForBrowserContext() {
  // The 2D renderer never tests depth: a canvas without a depth buffer saves the browser clearing one
  // the size of the screen every frame.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // WebGL 2 where the browser has it: the renderer then copies its kept layer with a blit (LayerBlit).
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  // A canvas that keeps its pixels between frames: the renderer then draws again only what changed
  // (RenderService::SetTargetKeepsPixels; the browser loop checks the context got it). The 2D renderer
  // uses no WebGL extension, so the runtime does not switch on every one the browser offers (a round of
  // calls that held the start back).
  // The formatter would split the script's !== apart.
  // clang-format off
  EM_ASM({
    if (typeof EGL !== 'undefined' && EGL.contextAttributes) {
      EGL.contextAttributes.preserveDrawingBuffer = true;
      EGL.contextAttributes.enableExtensionsByDefault = false;
    }
  });
  // clang-format on
}
}  // namespace
#endif

// The window's renderer: accelerated with vsync where there is one, else the fallbacks (WebGL 1, then
// software into the page's canvas, in the browser; SDL's software renderer on the desktop). False only
// when the browser has no way to draw at all.
bool SdlWindow::CreateRenderer() {
#ifndef __EMSCRIPTEN__
  // Where OpenGL could only draw on the CPU (a virtual display, a remote desktop), SDL's software
  // renderer draws into the window's own image: the same work without Mesa's LLVM (some 60 MB
  // resident), its window-sized buffers and its shader compiler's memory. SDL's window image must then
  // be the X server's shared memory: by default SDL would present it through OpenGL too. A renderer
  // named in SDL_RENDER_DRIVER is the player's choice and is left to SDL.
  if (!std::getenv("SDL_RENDER_DRIVER") && WindowOpenGlDrawsOnCpu(window_)) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
      Log::Info("OpenGL on this display draws on the CPU: drawing in software into the window");
      return true;
    }
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  }
#endif
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
#ifdef __EMSCRIPTEN__
  if (!renderer_) {  // a browser without WebGL 2: WebGL 1 draws the same, copying the layer as a quad
    Log::Info("No WebGL 2 context ({0}); using WebGL 1", SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
#endif
  if (!renderer_) {
#ifdef __EMSCRIPTEN__
    Log::Warning("No WebGL ({0}); drawing in software into the page's canvas", SDL_GetError());
    if (!OpenCanvasSoftware()) return false;
#else
    Log::Warning("No accelerated renderer ({0}); drawing in software", SDL_GetError());
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
#endif
  }
  return true;
}

// What the renderer says about itself: vsync, software, and whether its buffer keeps its pixels.
void SdlWindow::ReadRendererInfo() {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
#ifndef __EMSCRIPTEN__  // the browser loop asks its canvas instead
    // SDL's software renderer draws into the window's image, memory that a present copies out and
    // leaves as it was.
    keepsPixels_ = software_;
    // The renderer's context is current now. Where the buffer keeps its pixels the renderer draws
    // again only what changed (a countdown's second over a standing board), not the whole window.
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int kGlRenderer = 0x1F01;  // GL_RENDERER
    if (std::string_view(info.name).rfind("opengl", 0) == 0 && getString && SDL_GL_GetCurrentContext())
      keepsPixels_ = BackBufferSurvivesPresent(reinterpret_cast<const char*>(getString(kGlRenderer)));
#endif
  }
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowConfig& config, RunResult* failure) {
  auto fail = [&](RunStatus status, std::string message) {
    if (failure) {
      failure->status = status;
      failure->message = std::move(message);
    }
    return nullptr;
  };
  const std::string hint = "; run with --headless --screenshot FILE.png to render without a window";
  if (config.requireDisplay && !HasDisplay())
    return fail(RunStatus::NoDisplay, "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)" + hint);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(RunStatus::NoDisplay, std::string("no display to open a window on (") + SDL_GetError() + ")" + hint);

  std::unique_ptr<SdlWindow> w(new SdlWindow());
  int width = std::max(1, config.width), height = std::max(1, config.height);
  // A phone-tall window may not fit a laptop screen: shrink it, keeping its shape.
#ifndef __EMSCRIPTEN__  // in the browser the page decides the canvas's size (see BrowserLoop.h)
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) FitWindowSize(width, height, config.sizeAsked, usable.w, usable.h);
#else
  AskForBrowserContext();
#endif
  Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#ifdef __EMSCRIPTEN__
  windowFlags |= SDL_WINDOW_OPENGL;  // else the renderer makes the window again, asking for OpenGL ES 2
#endif
  w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                windowFlags);
  if (!w->window_) {
    std::string why = SDL_GetError();
    return fail(RunStatus::NoDisplay, "no display to open a window on (" + why + ")" + hint);  // w quits video
  }
  if (!w->CreateRenderer()) {
    std::string why = SDL_GetError();
    return fail(RunStatus::RenderFailed, "cannot draw into the page: no WebGL and " + why);
  }
  if (!w->renderer_) {
    std::string why = SDL_GetError();
    return fail(RunStatus::RenderFailed, "cannot draw into the window (" + why + ")");  // w closes the window
  }
  w->ReadRendererInfo();
  return w;
}

bool BackBufferSurvivesPresent(const char* glRenderer) {
  if (!glRenderer) return false;
  const std::string_view name(glRenderer);
  return name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos;
}

SdlWindow::~SdlWindow() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
#ifdef __EMSCRIPTEN__
  if (canvasSurface_) SDL_FreeSurface(canvasSurface_);
#endif
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

#ifdef __EMSCRIPTEN__
namespace {
// The canvas's backing store in pixels (SDL sizes it to the page's size times the device's pixel ratio).
void CanvasPixels(int* w, int* h) {
  *w = EM_ASM_INT({ return Module.canvas ? Module.canvas.width : 0; });
  *h = EM_ASM_INT({ return Module.canvas ? Module.canvas.height : 0; });
}
}  // namespace

bool SdlWindow::OpenCanvasSoftware() {
  // Opaque: the game covers every pixel, and the browser need not blend the canvas with the page.
  const int context = EM_ASM_INT({
    var ctx = Module.canvas && Module.canvas.getContext('2d', {alpha : false});
    if (!ctx) return 0;
    Module.softwareCanvas2d = ctx;
    return 1;
  });
  if (!context) {
    SDL_SetError("the canvas gives no 2D context either");
    return false;
  }
  int w = 0, h = 0;
  CanvasPixels(&w, &h);
  // Byte for byte what the canvas's image data holds (R, G, B, A), so a frame is copied without a
  // conversion; the render service's textures have the same layout.
  canvasSurface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_ABGR8888);
  if (!canvasSurface_) return false;
  renderer_ = SDL_CreateSoftwareRenderer(canvasSurface_);
  if (!renderer_) return false;
  Log::Info("Drawing in software at {0} x {1} pixels", canvasSurface_->w, canvasSurface_->h);
  return true;
}

bool SdlWindow::FollowCanvasSize(Engine& engine) {
  if (!canvasSurface_) return false;
  int w = 0, h = 0;
  CanvasPixels(&w, &h);
  if (w <= 0 || h <= 0 || (w == canvasSurface_->w && h == canvasSurface_->h)) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {  // out of memory: keep drawing at the old size
    Log::Warning("Cannot draw at {0} x {1} pixels ({2}); keeping {3} x {4}", w, h, SDL_GetError(), canvasSurface_->w,
                 canvasSurface_->h);
    if (surface) SDL_FreeSurface(surface);
    return false;
  }
  auto& render = engine.services().Get<RenderService>();
  const bool attached = render.target() == renderer_;
  if (attached) render.SetTarget(nullptr);  // its textures belong to the old renderer
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(canvasSurface_);
  renderer_ = renderer;
  canvasSurface_ = surface;
  if (attached) {
    render.SetTarget(renderer_);
    render.SetTargetKeepsPixels(true);
  }
  return true;
}

void SdlWindow::CopyToCanvas(const std::vector<SDL_Rect>& regions) {
  if (!canvasSurface_ || canvasSurface_->pitch != canvasSurface_->w * 4) return;
  std::vector<int> rects;
  if (regions.empty()) {
    rects = {0, 0, canvasSurface_->w, canvasSurface_->h};
  } else {
    for (const SDL_Rect& r : regions)
      if (r.w > 0 && r.h > 0) rects.insert(rects.end(), {r.x, r.y, r.w, r.h});
  }
  if (rects.empty()) return;
  // The image data is a view of the surface's pixels in the module's memory: nothing is copied until
  // the canvas takes each rectangle.
  EM_ASM(
      {
        var ctx = Module.softwareCanvas2d;
        if (!ctx) return;
        var img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4), $1, $2);
        for (var i = 0; i < $4; i++) {
          var r = ($3 >> 2) + 4 * i;
          ctx.putImageData(img, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
        }
      },
      canvasSurface_->pixels, canvasSurface_->w, canvasSurface_->h, rects.data(), static_cast<int>(rects.size() / 4));
}
#endif

void SdlWindow::PixelSize(int* width, int* height) const {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) w = h = 0;
  if (width) *width = w;
  if (height) *height = h;
}

bool SdlWindow::SyncSize(Engine& engine) {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) return false;
  if (ww == windowW_ && wh == windowH_ && pw == pixelW_ && ph == pixelH_ &&
      engine.config().screenWidth == pw && engine.config().screenHeight == ph)
    return false;
  windowW_ = ww;
  windowH_ = wh;
  pixelW_ = pw;
  pixelH_ = ph;
  events_.SetMetrics(ww, wh, pw, ph);
  engine.SetScreenSize(pw, ph);
  return true;
}

bool SdlWindow::SaveScreenshot(Engine& engine, const std::string& path, std::string* error) {
  // Drawn again and read before presenting: after a present the back buffer's content is undefined.
  auto& service = engine.services().Get<RenderService>();
  if (!service.RenderFrame()) {
    *error = "nothing could be drawn";
    return false;
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!shot) {
    *error = SDL_GetError();
    return false;
  }
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, shot->pixels, shot->pitch) == 0;
  if (!ok) *error = SDL_GetError();
  if (ok && !SavePngFile(shot, path, error)) ok = false;
  SDL_FreeSurface(shot);
  SDL_RenderPresent(renderer_);
  return ok;
}

RunResult SdlWindow::Run(Engine& engine, int frames, const std::string& screenshot) {
  RunResult result;
  auto& service = engine.services().Get<RenderService>();
  service.SetPresentEnabled(true);
  service.SetTarget(renderer_);
  service.SetTargetKeepsPixels(keepsPixels_);
  windowW_ = windowH_ = pixelW_ = pixelH_ = 0;
  SyncSize(engine);
  // Frames are drawn only when something may look different; in between the loop sleeps (FramePacer).
  engine.pacing().SetDrawOnlyWhenBusy(true);
  engine.pacing().RequestRedraw();
  FramePacer pacer;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const double refreshHz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  pacer.SetVsync(vsync_, refreshHz);
  // Work posted from another thread (an ads answer, a finished loading step) ends an idle wait: the
  // frame that runs it is due at once. SDL_PushEvent may be called from any thread.
  static const Uint32 wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent != static_cast<Uint32>(-1))
    engine.SetMainThreadWakeHandler([] {
      SDL_Event e{};
      e.type = wakeEvent;
      SDL_PushEvent(&e);
    });

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  auto handle = [&](const SDL_Event& e) {
    // Window changes (shown, exposed, resized) and input the game took are drawn: a press or a hover
    // may change what is shown without moving anything.
    if (events_.Handle(e, engine) || e.type == SDL_WINDOWEVENT) engine.pacing().RequestRedraw();
  };
  long run = 0;
  while (!engine.quitRequested() && (frames <= 0 || run < frames)) {
    double wait = pacer.WaitBefore(engine, now());
    // A run of a set number of frames never waits for input that may not come.
    if (frames > 0) wait = std::min(wait, 1.0 / std::max(1, engine.time().targetFrameRate));
    SDL_Event e;
    if (wait > 0 && pacer.WakesOnInput(engine)) {
      // Idle: sleep until input or the next wake-up time, in slices short enough that a quit signal
      // (noted by its handler, not an event) ends the run soon.
      const double until = now() + wait;
      bool got = false;
      while (!got && !engine.quitRequested()) {
        double left = until - now();
        if (left <= 0) break;
        got = SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(std::min(left, 0.2) * 1000.0))) != 0;
      }
      if (got) handle(e);
    } else if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    while (SDL_PollEvent(&e)) handle(e);
    if (SyncSize(engine)) engine.pacing().RequestRedraw();
    if (engine.quitRequested()) break;
    const long presented = service.presentedFrameCount();
    pacer.RunFrame(engine, now());
    ++run;
    // A marker for start-up timing from outside (bench/window): the moment the player first sees a frame.
    if (presented == 0 && service.presentedFrameCount() > 0) Log::Info("First frame shown");
  }
  engine.SetMainThreadWakeHandler(nullptr);
  engine.pacing().SetDrawOnlyWhenBusy(false);
  result.frames = run;
  if (!screenshot.empty()) {
    std::string why;
    if (!SaveScreenshot(engine, screenshot, &why)) {
      result.status = RunStatus::ScreenshotFailed;
      result.message = "cannot write the screenshot " + screenshot + ": " + why;
    }
  }
  service.SetTarget(nullptr);  // frees the textures while the renderer still exists
  return result;
}

void SdlWindow::BeginFrames(Engine& engine) {
  auto& service = engine.services().Get<RenderService>();
  service.SetPresentEnabled(true);
  service.SetTarget(renderer_);
  service.SetTargetKeepsPixels(keepsPixels_);
  windowW_ = windowH_ = pixelW_ = pixelH_ = 0;
  SyncSize(engine);
}

bool SdlWindow::StepFrame(Engine& engine, float dt, bool takeInput) {
  using Clock = std::chrono::steady_clock;
  const auto frameStart = Clock::now();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (takeInput)
      events_.Handle(e, engine);
    else if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
      engine.RequestQuit();
  }
  if (takeInput) SyncSize(engine);
  if (engine.quitRequested()) return false;
  engine.Step(dt);
  std::this_thread::sleep_until(frameStart +
                                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt)));
  return !engine.quitRequested();
}

void SdlWindow::EndFrames(Engine& engine) {
  engine.services().Get<RenderService>().SetTarget(nullptr);  // frees the textures while the renderer exists
}

RunResult RunWindowed(Engine& engine, const WindowRunOptions& options) {
  RunResult failure;
  auto window = SdlWindow::Open(options.window, &failure);
  if (!window) return failure;
  return window->Run(engine, options.frames, options.screenshot);
}

}  // namespace eng::platform
