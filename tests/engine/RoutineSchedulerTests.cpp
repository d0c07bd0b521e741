// The routine scheduler driven by hand: what each kind of wait tells a sleeping loop, when a routine
// resumes, and how routines end with their owner.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"

using namespace eng;
using testsupport::EngineTest;

namespace {

// Exercises the routine scheduler turn by turn. Owner supplies three coroutines that push numbers
// into steps around a wait, so the vector shows how far each has got. The fixture makes one Owner
// on demand and, through Turn, moves the clock before calling RunDue, which leaves each test in
// charge of when time passes. Only the test of a destroyed owner needs the engine's full Step,
// because the destruction is carried out there.
class Owner : public Behaviour<Owner> {
 public:
  std::vector<int> steps;
  bool flag = false;
  Routine Frames() {
    steps.push_back(1);
    co_await NextFrame{};
    steps.push_back(2);
  }
  Routine Seconds() {
    co_await WaitForSeconds{0.5f};
    steps.push_back(3);
  }
  Routine Until() {
    // The lambda reads flag through this each time it is asked, so a test can set it between
    // turns.
    co_await WaitUntil{[this] { return flag; }};
    steps.push_back(4);
  }
};

class RoutineSchedulerTest : public EngineTest {
 protected:
  Owner* owner() {
    // Made on first use and then cached. The pointer is not cleared when the object is destroyed,
    // so a test uses only its handles after that.
    if (!owner_) owner_ = engine().tree().CreateGameObject("Owner")->AddComponent<Owner>();
    return owner_;
  }
  // The frame's clock moves and the scheduler takes its turn, as in Engine::Step.
  void Turn(double seconds = 1.0 / 60) {
    // The count moves before RunDue, since a NextFrame wait does not resume while the frame is
    // still the one it began in.
    ++engine().time().frameCount;
    engine().time().time += seconds;
    routines().RunDue();
  }
  RoutineScheduler& routines() { return engine().routines(); }
  Owner* owner_ = nullptr;
};

TEST_F(RoutineSchedulerTest, EachWaitResumesWhenItsMomentComes) {
  RoutineHandle frames = routines().Start(*owner(), owner()->Frames());
  EXPECT_EQ(owner()->steps, std::vector<int>{1}) << "runs to its first wait at once";
  routines().RunDue();
  EXPECT_EQ(owner()->steps, std::vector<int>{1}) << "not again in the frame it waited in";
  EXPECT_TRUE(routines().NeedsNextFrame());
  Turn(0.25);  // quarters of a second add up exactly
  EXPECT_EQ(owner()->steps, (std::vector<int>{1, 2}));
  EXPECT_FALSE(routines().IsRunning(frames));

  const double start = engine().time().time;
  routines().Start(*owner(), owner()->Seconds());
  EXPECT_FALSE(routines().NeedsNextFrame()) << "a timed wait lets the loop sleep";
  EXPECT_DOUBLE_EQ(routines().NextWakeTime(), start + 0.5);
  // Half of the 0.5 seconds has passed, so steps keeps its two entries; the next quarter reaches
  // the wake time exactly.
  Turn(0.25);
  EXPECT_EQ(owner()->steps.size(), 2u);
  Turn(0.25);
  EXPECT_EQ(owner()->steps.back(), 3);

  routines().Start(*owner(), owner()->Until());
  EXPECT_TRUE(routines().NeedsNextFrame()) << "a condition is asked every frame";
  EXPECT_TRUE(std::isinf(routines().NextWakeTime()));
  Turn();
  EXPECT_EQ(owner()->steps.back(), 3);
  owner()->flag = true;
  Turn();
  EXPECT_EQ(owner()->steps.back(), 4);
  // Routines that run to their end leave the count without a Stop.
  EXPECT_EQ(routines().count(), 0u);
}

TEST_F(RoutineSchedulerTest, RoutinesEndWhenStoppedOrWithTheirOwner) {
  // The flag stays false throughout this test, so neither routine can finish by itself and any
  // drop in the count comes from the calls below.
  RoutineHandle a = routines().Start(*owner(), owner()->Until());
  RoutineHandle b = routines().Start(*owner(), owner()->Until());
  EXPECT_EQ(routines().count(), 2u);
  routines().Stop(a);
  EXPECT_FALSE(routines().IsRunning(a));
  EXPECT_TRUE(routines().IsRunning(b));
  routines().StopAllOf(*owner());
  EXPECT_FALSE(routines().IsRunning(b));
  EXPECT_EQ(routines().count(), 0u);

  RoutineHandle c = routines().Start(*owner(), owner()->Until());
  engine().tree().Destroy(owner()->gameObject());
  Step();
  EXPECT_FALSE(routines().IsRunning(c));
  EXPECT_EQ(routines().count(), 0u);
}

TEST_F(RoutineSchedulerTest, AnInactiveOwnerStartsNothing) {
  owner()->gameObject()->SetActive(false);
  EXPECT_FALSE(routines().Start(*owner(), owner()->Frames()));
  // Frames pushes 1 before its first wait, so an empty vector proves the body was never entered.
  EXPECT_TRUE(owner()->steps.empty());
  EXPECT_TRUE(log_.HasContaining(Log::Level::Warning, "Routine not started: Owner is inactive"));
}

}  // namespace
