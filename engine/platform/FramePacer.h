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
  // The loop ran no frames for a while on purpose (the application was away, see LifecycleService): the
  // next frame is an ordinary step from `now`, and the span away is added to neither clock.
  void Resume(double now);
  // With vsync the present waits for the display, so busy frames need no sleep of their own, as long
  // as it really waits: some drivers (a virtual display's among them) claim vsync and return at once.
  // Drawn frames that follow one another much faster than the display refreshes show it, and from then
  // on busy frames are paced by sleeping, to the display's refresh rate (refreshHz; the target frame
  // rate when it is not known).
  void SetVsync(bool on, double refreshHz = 0) {
    vsync_ = on;
    refreshHz_ = refreshHz;
  }
  // False once vsync was claimed but found not to hold.
  bool vsyncHolds() const { return vsync_ && !vsyncBroken_; }
  long frames() const { return frames_; }

 private:
  bool Running(Engine& engine) const;
  static double Interval(Engine& engine);
  // The display's refresh interval, for busy frames when vsync does not hold.
  double DisplayInterval(Engine& engine) const;
  void CheckVsync(Engine& engine, double now);
  double last_ = 0;
  long frames_ = 0;
  bool lastIdle_ = false;
  bool vsync_ = false;
  bool vsyncBroken_ = false;
  double refreshHz_ = 0;
  bool lastPresented_ = false;  // the last frame was drawn
  int quickFrames_ = 0;  // drawn busy frames in a row that came far sooner than the display refreshes
};

}  // namespace eng::platform
