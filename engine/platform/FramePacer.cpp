#include "engine/platform/FramePacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace eng::platform {

namespace {
// Waking a hair after a wake-up time makes sure the clocks have passed it when the frame runs.
constexpr double kWakeMargin = 1e-4;
// A present that waits for the display takes most of a refresh; drawn frames closer together than half
// of one, this many times in a row, mean the wait is not there.
constexpr int kQuickFramesBeforeDistrust = 3;
}  // namespace

double FramePacer::Interval(Engine& engine) {
  int fps = engine.time().targetFrameRate > 0 ? engine.time().targetFrameRate : 60;
  return 1.0 / fps;
}

double FramePacer::DisplayInterval(Engine& engine) const {
  return refreshHz_ > 0 ? 1.0 / refreshHz_ : Interval(engine);
}

void FramePacer::CheckVsync(Engine& engine, double now) {
  // Only a busy frame that was drawn (and so presented) and ran at once after the one before tells
  // anything.
  if (!vsync_ || vsyncBroken_ || frames_ == 0 || lastIdle_ || !lastPresented_) return;
  const double gap = now - last_;
  quickFrames_ = gap < 0.5 * DisplayInterval(engine) ? quickFrames_ + 1 : 0;
  if (quickFrames_ < kQuickFramesBeforeDistrust) return;
  vsyncBroken_ = true;
  Log::Info("The display's vsync does not hold (frames {0:.2f} ms apart); pacing frames to {1:.0f} Hz",
            gap * 1000.0, 1.0 / DisplayInterval(engine));
}

bool FramePacer::Running(Engine& engine) const {
  if (engine.pacing().lastFrameBusy() || engine.needsNextFrame()) return true;
  // Wake-up times are in game time, which stands still while the game is covered: whatever covers it
  // moves in real time, so frames keep coming until it is gone.
  if (engine.time().held) return true;
  // A held pointer may be a drag or a press being timed: keep the frames coming until it lifts.
  const Input& in = engine.input();
  return in.touchCount() > 0 || in.GetMouseButton(0) || in.GetMouseButton(1) || in.GetMouseButton(2);
}

bool FramePacer::WakesOnInput(Engine& engine) const { return frames_ > 0 && !Running(engine); }

double FramePacer::WaitBefore(Engine& engine, double now) const {
  if (frames_ == 0) return 0;
  const double slot = last_ + Interval(engine);
  if (Running(engine)) {
    // The present of a drawn frame waited for the display already; a frame that drew nothing presented
    // nothing, and waits out its slot like any other.
    if (vsyncHolds() && lastPresented_) return 0;
    const double busySlot = vsync_ ? last_ + DisplayInterval(engine) : slot;
    return std::max(0.0, busySlot - now);
  }
  const double wake = engine.NextWakeTime();
  const float scale = engine.time().timeScale;
  if (!std::isfinite(wake) || !(scale > 0)) return std::numeric_limits<double>::infinity();
  // The clocks stand at the last frame, which ran at last_.
  const double at = last_ + (wake - engine.time().time) / scale + kWakeMargin;
  return std::max(0.0, std::max(at, slot) - now);
}

void FramePacer::RunFrame(Engine& engine, double now) {
  CheckVsync(engine, now);
  const double interval = Interval(engine);
  double elapsed = frames_ == 0 ? interval : std::max(0.0, now - last_);
  if (frames_ > 0 && lastIdle_ && elapsed > interval) {
    // Nothing moved while we slept: the clocks take the span at once, the frame an ordinary step.
    engine.AdvanceIdle(elapsed - interval);
    elapsed = interval;
  }
  last_ = now;
  ++frames_;
  // While a pointer is held, draw every frame: pressed buttons and drags show at once even when what
  // they change is not a transform.
  const Input& in = engine.input();
  if (in.touchCount() > 0 || in.GetMouseButton(0) || in.GetMouseButton(1) || in.GetMouseButton(2))
    engine.pacing().RequestRedraw();
  const long drawnBefore = engine.pacing().framesDrawn();
  engine.Step(static_cast<float>(elapsed));
  lastPresented_ = engine.pacing().framesDrawn() > drawnBefore;
  lastIdle_ = !Running(engine);
}

void FramePacer::Resume(double now) {
  if (frames_ == 0) return;  // the first frame is an ordinary step anyway
  last_ = now;
  lastIdle_ = false;
  lastPresented_ = false;  // the gap tells nothing of the display's vsync
}

}  // namespace eng::platform
