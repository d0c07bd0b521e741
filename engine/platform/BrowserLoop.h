#pragma once
// The browser build's frame loop. A page may not block: the browser calls back once per animation frame
// (requestAnimationFrame), and each call polls SDL's events, keeps the canvas at the page's size and runs
// an engine frame when the frame pacer says one is due (every call while anything moves or a finger is
// down; while nothing changes, only for input or the engine's next wake-up time).
//
// Touch: the browser's touches arrive as SDL finger events and again as SDL's synthetic mouse events; the
// window's event translator drops the synthetic ones here, so a tap counts once.
#ifdef __EMSCRIPTEN__
#include <functional>

namespace eng {
class Engine;
}

namespace eng::platform {

class SdlWindow;

// Hands the engine to the page's animation frames and returns at once; window and engine must outlive the
// page (the browser keeps calling back).
// onFrame, when set, runs after every callback that ran an engine frame, with the milliseconds that frame
// took (events, update, physics, drawing); the page's own per-frame hook (frame timing).
void RunInBrowser(SdlWindow& window, Engine& engine, std::function<void(double)> onFrame = {});

}  // namespace eng::platform
#endif
