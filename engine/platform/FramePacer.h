#pragma once
// When the window loop runs a frame and how long it sleeps in between. While anything is busy (see the
// frame pacing part of Engine.h) or a pointer is held, frames come at the target frame rate. Once a
// frame changed nothing, the loop waits for input or for the engine's next wake-up time. The span slept
// is added to the clocks in one go before the next frame, and that frame gets an ordinary delta, so a
// snake set off by a tap after a long pause does not jump, and timers and routines keep exact time.
// The clock is any monotonic one in seconds, handed in, so tests can drive the pacer with their own.
namespace eng {
class Engine;
}

namespace eng::platform {

class FramePacer {
 public:
  // Seconds to wait before the next frame, the previous one having ended: 0 runs it at once, +infinity
  // waits for input only.
  double WaitBefore(Engine& engine, double now) const;
  // Whether that wait may end early when input arrives (an idle wait); a busy frame waits out its slot.
  bool WakesOnInput(Engine& engine) const;
  // Runs the next frame at `now`.
  void RunFrame(Engine& engine, double now);
  // With vsync the present waits for the display, so busy frames need no sleep of their own.
  void SetVsync(bool on) { vsync_ = on; }
  long frames() const { return frames_; }

 private:
  bool Running(Engine& engine) const;
  static double Interval(Engine& engine);
  double last_ = 0;
  long frames_ = 0;
  bool lastIdle_ = false;
  bool vsync_ = false;
};

}  // namespace eng::platform
