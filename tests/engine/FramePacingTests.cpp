// The window loop's pacing, driven by a simulated clock: frames at the frame rate while something
// moves, sleep while nothing does, and clocks that keep exact time across the sleeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/FramePacer.h"

using namespace eng;
using testsupport::EngineTest;

namespace {

// Moves its object a little every frame while running, like a snake on its way out.
class Runner : public Behaviour<Runner> {
 public:
  bool running = false;
  std::vector<float> deltas;  // of the frames it ran in
  void Update() override {
    if (!running) return;
    deltas.push_back(Time::deltaTime());
    transform()->SetLocalPosition(transform()->localPosition() + Vector3(0.01f, 0, 0));
  }
};

// A shown countdown: once a second of game time, one less, and the text would change.
class Countdown : public Behaviour<Countdown> {
 public:
  int left = 60;
  std::vector<double> ticks;      // simulated real time of each tick, from the test's clock
  std::vector<double> gameTicks;  // Time::time() at each tick
  const double* clock = nullptr;
  void Start() override { StartRoutine(Run()); }
  Routine Run() {
    while (left > 0) {
      co_await WaitForSeconds{1.0f};
      --left;
      ticks.push_back(*clock);
      gameTicks.push_back(Engine::Current().time().time);
      Engine::Current().pacing().RequestRedraw();
    }
  }
};

class FramePacingTest : public EngineTest {
 protected:
  // Runs the pacer until the simulated clock passes `until`; each frame costs `frameCost` seconds.
  // Returns the frames run. Input never arrives, so an idle wait runs to its end.
  long RunUntil(double until, double frameCost = 0.002) {
    long frames = 0;
    while (now < until) {
      double wait = pacer.WaitBefore(engine(), now);
      if (std::isinf(wait)) {
        now = until;
        break;
      }
      now += wait;
      if (now > until) break;
      pacer.RunFrame(engine(), now);
      now += frameCost;
      ++frames;
    }
    return frames;
  }
  // Input arrived: the window loop runs a frame at once.
  void Wake() {
    pacer.RunFrame(engine(), now);
    now += 0.002;
  }
  platform::FramePacer pacer;
  double now = 0;
};

}  // namespace

TEST_F(FramePacingTest, RunningObjectGetsEveryFrameAndAStandingOneLetsTheLoopSleep) {
  engine().pacing().SetDrawOnlyWhenBusy(true);
  auto* runner = engine().tree().CreateGameObject("Snake")->AddComponent<Runner>();
  RunUntil(0.5);
  // Standing: after the first frames, nothing is drawn and the loop waits for input only.
  long drawn = engine().pacing().framesDrawn();
  EXPECT_TRUE(std::isinf(pacer.WaitBefore(engine(), now)));
  EXPECT_LE(RunUntil(10.0), 0);
  EXPECT_EQ(engine().pacing().framesDrawn(), drawn);

  // A tap after the long pause: the first frame has an ordinary delta, the clocks have the whole span.
  runner->running = true;
  double before = now;
  Wake();
  long frames = 1 + RunUntil(now + 2.0);
  ASSERT_FALSE(runner->deltas.empty());
  EXPECT_NEAR(runner->deltas.front(), 1.0f / 60, 1e-6);
  EXPECT_NEAR(engine().time().time, now, 1.0 / 60);
  // Two seconds of running: 120 frames, every one drawn, none missed or doubled.
  EXPECT_NEAR(static_cast<double>(frames), 120.0, 1.0);
  EXPECT_EQ(engine().pacing().framesDrawn() - drawn, frames);
  for (float d : runner->deltas) EXPECT_NEAR(d, 1.0f / 60, 1e-3f);
  EXPECT_GE(now - before, 2.0);

  // It stops: the loop goes back to sleep after the frame that saw it stop.
  runner->running = false;
  RunUntil(now + 0.1);
  EXPECT_TRUE(std::isinf(pacer.WaitBefore(engine(), now)));
}

// Work handed in from outside the frame while the loop sleeps: a wake-up for now, and work posted to the
// main thread, each make the next frame due instead of waiting for input that may never come.
TEST_F(FramePacingTest, AWakeUpForNowAndPostedWorkEndAnIdleWait) {
  engine().pacing().SetDrawOnlyWhenBusy(true);
  RunUntil(1.0);
  ASSERT_TRUE(std::isinf(pacer.WaitBefore(engine(), now)));
  engine().pacing().WakeAt(engine().time().time);
  EXPECT_LE(pacer.WaitBefore(engine(), now), 1.0 / 60);
  const long drawn = engine().pacing().framesDrawn();
  // The frame due now, and the one after it that finds nothing changed.
  EXPECT_EQ(RunUntil(now + 0.5), 2);
  EXPECT_GE(engine().pacing().framesDrawn(), drawn + 1);
  ASSERT_TRUE(std::isinf(pacer.WaitBefore(engine(), now)));

  int ran = 0;
  engine().PostToMainThread([&] { ++ran; });
  EXPECT_LE(pacer.WaitBefore(engine(), now), 1.0 / 60);
  RunUntil(now + 0.5);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(std::isinf(pacer.WaitBefore(engine(), now)));
}

TEST_F(FramePacingTest, CountdownKeepsExactTimeOverAMinuteWhileTheBoardStands) {
  engine().pacing().SetDrawOnlyWhenBusy(true);
  auto* countdown = engine().tree().CreateGameObject("Countdown")->AddComponent<Countdown>();
  countdown->clock = &now;
  long frames = RunUntil(61.0);
  ASSERT_EQ(countdown->ticks.size(), 60u);
  // Each tick comes within one frame after its second, the last one after exactly a minute.
  for (size_t i = 0; i < countdown->ticks.size(); ++i) {
    double due = static_cast<double>(i + 1);
    EXPECT_GE(countdown->ticks[i], due - 1e-9) << "tick " << i;
    EXPECT_LE(countdown->ticks[i], due + 1.0 / 60) << "tick " << i;
  }
  // The game's clock agrees with the real one at every tick: within the one frame the first frame
  // counts, and without drifting over the minute.
  const double offset = countdown->gameTicks[0] - countdown->ticks[0];
  EXPECT_LE(std::fabs(offset), 1.0 / 60 + 1e-4);
  for (size_t i = 0; i < countdown->ticks.size(); ++i)
    EXPECT_NEAR(countdown->gameTicks[i] - countdown->ticks[i], offset, 1e-4) << "tick " << i;
  // About one frame per tick rather than 3,600: the loop slept in between.
  EXPECT_LE(frames, 130);
  EXPECT_GE(engine().pacing().framesDrawn(), 60);
}

// The application away (a hidden browser tab) for half a minute, idle or with something running: the
// loop runs no frames, resumes, and neither clock has the span away; the countdown goes on from where
// it stood. Without the resume the idle span would be added to the clocks in one go.
TEST_F(FramePacingTest, ASpanAwayIsNotGameTimeAfterAResume) {
  engine().pacing().SetDrawOnlyWhenBusy(true);
  auto* countdown = engine().tree().CreateGameObject("Countdown")->AddComponent<Countdown>();
  countdown->clock = &now;
  auto* runner = engine().tree().CreateGameObject("Snake")->AddComponent<Runner>();
  for (bool running : {false, true}) {
    runner->running = running;
    RunUntil(now + 2.3);
    const int left = countdown->left;
    const double game = engine().time().time, unscaled = engine().time().unscaledTime;
    now += 30;
    pacer.Resume(now);
    Wake();
    EXPECT_LE(engine().time().time - game, 1.0 / 60) << (running ? "running" : "idle");
    EXPECT_LE(engine().time().unscaledTime - unscaled, 1.0 / 60) << (running ? "running" : "idle");
    EXPECT_EQ(countdown->left, left) << (running ? "running" : "idle");
    RunUntil(now + 1.0);
    EXPECT_EQ(countdown->left, left - 1) << "one second later, one tick";
  }
  ASSERT_FALSE(runner->deltas.empty());
  for (float d : runner->deltas) EXPECT_LE(d, 1.0f / 60 + 1e-3f) << "no frame stepped over the span away";
}

TEST_F(FramePacingTest, RoutinesWaitingForFramesAndHeldPointersKeepFramesComing) {
  struct Poller : Behaviour<Poller> {
    int polls = 0;
    bool done = false;
    void Start() override {
      StartRoutine([](Poller* self) -> Routine {
        co_await WaitUntil{[self] { return ++self->polls, self->done; }};
      }(this));
    }
  };
  auto* poller = engine().tree().CreateGameObject("Poller")->AddComponent<Poller>();
  long frames = RunUntil(1.0);
  EXPECT_NEAR(static_cast<double>(frames), 60.0, 2.0);
  poller->done = true;
  RunUntil(1.1);
  EXPECT_TRUE(std::isinf(pacer.WaitBefore(engine(), now)));
  engine().input().QueuePointerDown({10, 10});
  Wake();
  EXPECT_FALSE(std::isinf(pacer.WaitBefore(engine(), now)));
  EXPECT_LT(pacer.WaitBefore(engine(), now), 1.0 / 60 + 1e-9);
}

// A driver that claims vsync may return from the present at once (a virtual display's does), and a busy
// frame that draws nothing presents nothing: such frames came back to back, tens of thousands a second.
// Once drawn frames come far sooner than the display refreshes they are paced to its rate by sleeping,
// and an undrawn busy frame always waits out its slot; a present that really waits needs no sleep.
TEST_F(FramePacingTest, ClaimedVsyncThatDoesNotHoldIsPacedToTheDisplay) {
  struct Case {
    const char* name;
    double presentCost;  // seconds a drawn frame takes, the present's wait included
    double refreshHz;
    bool holds;
    double framesPerSecond;
    bool draws = true;  // false: busy (a routine polls every frame) but nothing moves
  };
  const Case cases[] = {
      {"the present waits for a 60 Hz display", 1.0 / 60, 60, true, 60},
      {"the present returns at once, 60 Hz display", 0.0002, 60, false, 60},
      {"the present returns at once, 75 Hz display", 0.0002, 75, false, 75},
      {"the present returns at once, refresh rate unknown", 0.0002, 0, false, 60},
      {"busy frames that draw nothing", 0.0002, 60, true, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEngine();
    engine().pacing().SetDrawOnlyWhenBusy(true);
    if (c.draws) {
      engine().tree().CreateGameObject("Snake")->AddComponent<Runner>()->running = true;
    } else {
      engine().tree().CreateGameObject("Waiter")->AddComponent<Runner>()->StartRoutine(
          []() -> Routine { co_await WaitUntil{[] { return false; }}; }());
    }
    pacer = platform::FramePacer();
    pacer.SetVsync(true, c.refreshHz);
    now = 0;
    const long frames = RunUntil(2.0, c.presentCost);
    EXPECT_EQ(pacer.vsyncHolds(), c.holds);
    EXPECT_NEAR(static_cast<double>(frames) / 2.0, c.framesPerSecond, 2.0);
  }
}
