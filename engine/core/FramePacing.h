#pragma once
// Whether a frame needs drawing, and when the next one has work. A window draws a frame only when the
// screen may look different, and between such frames sleeps until input arrives or the next wake-up
// time (so a standing board costs next to nothing; platform/FramePacer does the sleeping). A frame is
// busy (drawn) when, during it:
//  - a transform changed (snakes running, something tweened, the camera following), found through the
//    engine's TransformChanges;
//  - RequestRedraw() was called: anything in the world that is not a transform (a sprite's colour
//    or art swapped by code, a window resize);
//  - the interface shows something else: the UI service compares what a fresh layout places (texts,
//    colours, art, fill, rectangles, opacity) with what was drawn last, so interface code needs no
//    call of its own. A frame busy only for that reuses the world drawn before;
//  - a busy source registered with AddBusySource says so: something animating (a tween runner with
//    live tweens, particles alive, a camera zoom), asked once per frame after physics.
// A frame is needed (run, drawn only when busy) while a routine waits for the next frame or a
// condition. Otherwise the loop sleeps until Engine::NextWakeTime(): the earliest routine
// WaitForSeconds, a delayed Destroy or a WakeAt time. Anything counting time should read Time::time()
// or wait with WaitForSeconds, and a shown countdown asks WakeAt(the time its text changes next): idle
// spans are added to the clocks in one go (Engine::AdvanceIdle), without Updates in between.
#include <functional>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace eng {

class FramePacing {
 public:
  FramePacing(const TimeState& time, const TransformChanges& changes) : time_(time), changes_(changes) {}

  void RequestRedraw() { redrawRequested_ = true; }
  // The id for RemoveBusySource. An interface source only changes what the interface overlay shows:
  // a frame busy for such sources alone leaves the world as last drawn (see lastFrameInterfaceOnly).
  int AddBusySource(std::function<bool()> busy, bool interfaceOnly = false);
  void RemoveBusySource(int id);
  // The frame at or after this game time is drawn; the loop wakes for it.
  void WakeAt(double gameTime);
  // The earliest WakeAt time still to come; +infinity when none.
  double NextWakeTime() const;
  // Whether the last frame was busy.
  bool lastFrameBusy() const { return lastFrameBusy_; }
  // The last frame was busy only through interface sources: no transform changed, no redraw was asked
  // for, no other source was busy. The renderer may then reuse the world it drew before.
  bool lastFrameInterfaceOnly() const { return lastFrameInterfaceOnly_; }
  // With this on, the render hooks run only in busy frames (the window sets it; headless runs and tests
  // draw every frame).
  void SetDrawOnlyWhenBusy(bool on) { drawOnlyWhenBusy_ = on; }
  bool drawOnlyWhenBusy() const { return drawOnlyWhenBusy_; }
  long framesDrawn() const { return framesDrawn_; }

  // The frame loop's side. At the frame's start: wake-up times that have come make it busy.
  void BeginFrame();
  // After the frame's work, before rendering: whether the render hooks run in this frame.
  bool DecideDraw();
  // At the frame's end: the transform changes so far are the next frame's starting point.
  void EndFrame() { changesAtFrameStart_ = changes_.changes; }

 private:
  bool BusyNow();

  const TimeState& time_;
  const TransformChanges& changes_;
  long changesAtFrameStart_ = 0;
  bool redrawRequested_ = true;  // the first frame is always drawn
  bool lastFrameBusy_ = true;
  bool lastFrameInterfaceOnly_ = false;
  bool drawOnlyWhenBusy_ = false;
  long framesDrawn_ = 0;
  struct BusySource {
    int id;
    std::function<bool()> busy;
    bool interfaceOnly;
  };
  std::vector<BusySource> busySources_;
  int nextBusySourceId_ = 1;
  std::vector<double> wakeTimes_;
};

}  // namespace eng
