#include "engine/platform/FramePacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace eng::platform {

namespace {
// Waking a hair after a wake-up time makes sure the clocks have passed it when the frame runs.
constexpr double kWakeMargin = 1e-4;
}  // namespace

double FramePacer::Interval(Engine& engine) {
  int fps = engine.time().targetFrameRate > 0 ? engine.time().targetFrameRate : 60;
  return 1.0 / fps;
}

bool FramePacer::Running(Engine& engine) const {
  if (engine.lastFrameBusy() || engine.needsNextFrame()) return true;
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
  if (Running(engine)) return vsync_ ? 0 : std::max(0.0, slot - now);
  const double wake = engine.NextWakeTime();
  const float scale = engine.time().timeScale;
  if (!std::isfinite(wake) || !(scale > 0)) return std::numeric_limits<double>::infinity();
  // The clocks stand at the last frame, which ran at last_.
  const double at = last_ + (wake - engine.time().time) / scale + kWakeMargin;
  return std::max(0.0, std::max(at, slot) - now);
}

void FramePacer::RunFrame(Engine& engine, double now) {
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
    engine.RequestRedraw();
  engine.Step(static_cast<float>(elapsed));
  lastIdle_ = !Running(engine);
}

}  // namespace eng::platform
