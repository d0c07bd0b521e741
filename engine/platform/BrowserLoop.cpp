#include "engine/platform/BrowserLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderService.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Window.h"
#include "engine/services/Lifecycle.h"

namespace eng::platform {

namespace {

struct BrowserLoop {
  SdlWindow* window = nullptr;
  Engine* engine = nullptr;
  std::function<void(double)> onFrame;
  EventTranslator events;
  FramePacer pacer;
  int windowW = 0, windowH = 0, pixelW = 0, pixelH = 0;

  // The page's style sizes the canvas to the viewport and SDL follows it (a phone turned, a desktop
  // browser resized) with a backing store of the device's pixels, so the game is drawn at full resolution
  // on high-DPI screens; the engine takes the new pixel size here.
  bool SyncSize() {
    // Drawn in software, the surface follows the canvas first (the renderer is made again for it).
    const bool remade = window->FollowCanvasSize(*engine);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window->window(), &ww, &wh);
    int pw = 0, ph = 0;
    if (SDL_GetRendererOutputSize(window->renderer(), &pw, &ph) != 0 || pw <= 0 || ph <= 0) return false;
    if (!remade && ww == windowW && wh == windowH && pw == pixelW && ph == pixelH &&
        engine->config().screenWidth == pw && engine->config().screenHeight == ph)
      return false;
    windowW = ww;
    windowH = wh;
    pixelW = pw;
    pixelH = ph;
    events.SetMetrics(ww, wh, pw, ph);
    engine->SetScreenSize(pw, ph);
    return true;
  }

  // The page hidden (another tab or app in front, the phone's screen off) or shown again, heard from the
  // browser's visibilitychange as SDL turns it into window events, at once: no frame may come before the
  // page is frozen or closed. The game hears it (it pauses a level and the store is saved), the sound
  // stops with it and comes back with it, and the frames stop; the span away is not game time.
  void SetHidden(bool hidden) {
    auto& lifecycle = engine->services().Get<LifecycleService>();
    if (hidden == lifecycle.hidden()) return;
    lifecycle.SetHidden(hidden);
    EM_ASM(
        {
          var ctx = Module.SDL2 && Module.SDL2.audioContext;
          if (!ctx) return;
          if ($0) {
            if (ctx.state == 'running') {
              Module.serpentineAudioAway = true;
              ctx.suspend();
            }
          } else if (Module.serpentineAudioAway) {
            Module.serpentineAudioAway = false;
            ctx.resume();
          }
        },
        hidden);
    if (!hidden) {
      pacer.Resume(emscripten_get_now() / 1000.0);
      engine->pacing().RequestRedraw();
    }
  }

  static int WatchEvents(void* arg, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT &&
        (e->window.event == SDL_WINDOWEVENT_HIDDEN || e->window.event == SDL_WINDOWEVENT_SHOWN))
      static_cast<BrowserLoop*>(arg)->SetHidden(e->window.event == SDL_WINDOWEVENT_HIDDEN);
    return 1;
  }

  void Frame() {
    const double now = emscripten_get_now() / 1000.0;
    bool input = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (events.Handle(e, *engine) || e.type == SDL_WINDOWEVENT) {
        engine->pacing().RequestRedraw();
        input = true;
      }
    }
    // A browser may go on calling back for a hidden page (some do for a while): no frames until it is back.
    if (engine->services().Get<LifecycleService>().hidden()) return;
    if (SyncSize()) {
      engine->pacing().RequestRedraw();
      input = true;
    }
    // The browser paces the callbacks to the display; a frame is due when the pacer's wait is less than
    // half a callback away (its slots and the display's drift apart by fractions of a millisecond).
    const double wait = pacer.WaitBefore(*engine, now);
    const double half = 0.5 / std::max(1, engine->time().targetFrameRate);
    if (input || wait <= half) {
      auto& render = engine->services().Get<RenderService>();
      const long presented = render.presentedFrameCount();
      pacer.RunFrame(*engine, now);
      if (window->canvasSoftware() && render.presentedFrameCount() != presented)
        window->CopyToCanvas(render.redrawRegions());
      // A marker for start-up timing (the browser test's phone profile): the first frame the page shows.
      if (presented == 0 && render.presentedFrameCount() > 0) Log::Info("First frame shown");
      if (onFrame) onFrame(emscripten_get_now() - now * 1000.0);
    }
  }
};

void FrameCallback(void* arg) { static_cast<BrowserLoop*>(arg)->Frame(); }

// Browsers hold a page's sound back until the player has touched it, and only some input counts as that
// touch: the end of a tap, a click, a key, not the start of a touch (which is all SDL's own resume hears
// on a phone, once). Every such input resumes SDL's audio while it is held back, except on a hidden page
// (where the sound was stopped on purpose).
void ResumeAudioOnInput() {
  EM_ASM({
    var resume = function() {
      var ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (ctx && ctx.state == 'suspended' && !document.hidden) ctx.resume();
    };
    'pointerup touchend mouseup click keydown'.split(' ').forEach(
        function(type) { document.addEventListener(type, resume, true); });
  });
}

}  // namespace

void RunInBrowser(SdlWindow& window, Engine& engine, std::function<void(double)> onFrame) {
  // Lives as long as the page: the browser calls back into it until the tab closes.
  static std::unique_ptr<BrowserLoop> loop;
  loop = std::make_unique<BrowserLoop>();
  loop->window = &window;
  loop->engine = &engine;
  loop->onFrame = std::move(onFrame);
  auto& render = engine.services().Get<RenderService>();
  render.SetPresentEnabled(true);
  render.SetTarget(window.renderer());
  // The canvas keeps its pixels from frame to frame when the page's WebGL context was made so.
  const bool keeps = EM_ASM_INT({
    var c = typeof GL !== 'undefined' ? GL.currentContext : null;
    var a = c && c.GLctx && c.GLctx.getContextAttributes();
    return a && a.preserveDrawingBuffer ? 1 : 0;
  }) != 0;
  render.SetTargetKeepsPixels(keeps || window.canvasSoftware());  // a surface always keeps them
  Log::Info("Canvas {0} its pixels between frames", keeps || window.canvasSoftware() ? "keeps" : "does not keep");
  loop->SyncSize();
  engine.pacing().SetDrawOnlyWhenBusy(true);
  engine.pacing().RequestRedraw();
  // The display's own pace: every busy frame draws without a sleep of ours.
  loop->pacer.SetVsync(true);
  SDL_AddEventWatch(BrowserLoop::WatchEvents, loop.get());
  ResumeAudioOnInput();
  // 0 frames a second: the browser's animation frames. The caller returns (the loop and what it drives
  // live on the heap), so this may be called from a page callback.
  emscripten_set_main_loop_arg(FrameCallback, loop.get(), 0, false);
}

}  // namespace eng::platform
#endif
