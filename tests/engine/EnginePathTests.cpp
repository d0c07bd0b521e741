// Engine paths that game code leans on without always noticing: delayed and component destruction,
// routines that end themselves or wait for a condition, routine handles, and the guards that stop the
// program at misuse (a null Ref dereferenced, the scene torn down or a frame stepped mid-frame).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

using namespace eng;
using testsupport::EngineTest;

namespace {

class Probe : public Behaviour<Probe> {
 public:
  std::vector<std::string>* events = nullptr;
  std::function<void(Probe&)> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate(*this);
  }
  void OnDisable() override {
    if (events) events->push_back(gameObject()->name() + ".OnDisable");
  }
  void OnDestroy() override {
    if (events) events->push_back(gameObject()->name() + ".OnDestroy");
  }

  int steps = 0;
  bool flag = false;
  RoutineHandle handle;
  Routine StopsItself() {
    for (;;) {
      ++steps;
      if (steps == 3) StopRoutine(handle);  // asked from inside: it ends at this wait
      co_await NextFrame{};
    }
  }
  Routine WaitsForFlag() {
    ++steps;
    co_await WaitUntil{[this] { return flag; }};
    ++steps;
  }
};

using EnginePathTest = EngineTest;

}  // namespace

TEST_F(EnginePathTest, DelayedDestroyWaitsForGameTimeThenRunsTheHooks) {
  std::vector<std::string> events;
  GameObject* go = engine().tree().CreateGameObject("Later");
  go->AddComponent<Probe>()->events = &events;
  Ref<GameObject> ref(go);
  engine().tree().Destroy(go, 0.5f);
  Step(29);  // 29/60 s: not yet
  EXPECT_TRUE(ref);
  EXPECT_TRUE(events.empty());
  Step(2);
  EXPECT_FALSE(ref) << "gone once half a second of game time has passed";
  EXPECT_EQ(events, (std::vector<std::string>{"Later.OnDisable", "Later.OnDestroy"}));
  // Game time, not frames: with time stopped it never comes.
  GameObject* frozen = engine().tree().CreateGameObject("Frozen");
  Ref<GameObject> frozenRef(frozen);
  engine().tree().Destroy(frozen, 0.1f);
  engine().time().timeScale = 0;
  Step(60);
  EXPECT_TRUE(frozenRef);
  engine().time().timeScale = 1;
  Step(7);
  EXPECT_FALSE(frozenRef);
}

TEST_F(EnginePathTest, DestroyingTheOnlyComponentLeavesTheObjectAndItsTransform) {
  std::vector<std::string> events;
  GameObject* go = engine().tree().CreateGameObject("Lone");
  Probe* p = go->AddComponent<Probe>();
  p->events = &events;
  Ref<Probe> ref(p);
  engine().tree().Destroy(p);
  EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
  Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(events, (std::vector<std::string>{"Lone.OnDisable", "Lone.OnDestroy"}));
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_NE(go->transform(), nullptr);
  EXPECT_EQ(engine().tree().Find("Lone"), go);
  // The transform itself cannot go.
  engine().tree().Destroy(go->transform());
  Step();
  EXPECT_TRUE(log_.Has(Log::Level::Error, "Cannot destroy the Transform of Lone"));
  EXPECT_NE(go->transform(), nullptr);
}

TEST_F(EnginePathTest, RoutineThatStopsItselfEndsAtItsNextWait) {
  Probe* p = engine().tree().CreateGameObject("R")->AddComponent<Probe>();
  p->handle = p->StartRoutine(p->StopsItself());
  EXPECT_TRUE(p->IsRoutineRunning(p->handle));
  Step(10);
  EXPECT_EQ(p->steps, 3);
  EXPECT_FALSE(p->IsRoutineRunning(p->handle));
  EXPECT_EQ(engine().routines().count(), 0u);
}

TEST_F(EnginePathTest, WaitUntilChecksOncePerFrameAndResumesWhenTrue) {
  Probe* p = engine().tree().CreateGameObject("W")->AddComponent<Probe>();
  p->handle = p->StartRoutine(p->WaitsForFlag());
  Step(30);
  EXPECT_EQ(p->steps, 1);
  EXPECT_TRUE(p->IsRoutineRunning(p->handle));
  p->flag = true;
  Step();
  EXPECT_EQ(p->steps, 2);
  EXPECT_FALSE(p->IsRoutineRunning(p->handle)) << "finished";
}

TEST_F(EnginePathTest, RoutineHandlesTellWhetherTheirRoutineStillRuns) {
  Probe* p = engine().tree().CreateGameObject("H")->AddComponent<Probe>();
  EXPECT_FALSE(p->IsRoutineRunning(RoutineHandle{}));
  EXPECT_FALSE(p->IsRoutineRunning(RoutineHandle{987654}));
  RoutineHandle a = p->StartRoutine(p->WaitsForFlag());
  RoutineHandle b = p->StartRoutine(p->WaitsForFlag());
  p->StopRoutine(a);
  EXPECT_FALSE(p->IsRoutineRunning(a));
  EXPECT_TRUE(p->IsRoutineRunning(b));
  p->gameObject()->SetActive(false);  // deactivation ends routines
  EXPECT_FALSE(p->IsRoutineRunning(b));
}

// The guards abort with a message; they stay on in release-with-debug-info builds.
TEST_F(EnginePathTest, MisuseStopsTheProgramWithAMessage) {
  if (!kEngineAsserts) GTEST_SKIP() << "engine checks are compiled out in this build (plain Release)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Ref<GameObject> empty;
        empty->SetName("x");
      },
      "Ref dereferenced while null");
  EXPECT_DEATH(
      {
        GameObject* go = engine().tree().CreateGameObject("Gone");
        Ref<GameObject> ref(go);
        engine().tree().Destroy(go);
        Step();
        (*ref).SetName("x");
      },
      "Ref dereferenced while null");
  // Tearing the scene down from a component's Update would free the component while it runs.
  EXPECT_DEATH(
      {
        engine().tree().CreateGameObject("U")->AddComponent<Probe>()->onUpdate = [this](Probe&) {
          engine().UnloadSceneObjects();
        };
        Step(2);
      },
      "scene objects unloaded from inside a frame");
  EXPECT_DEATH(
      {
        engine().tree().CreateGameObject("S")->AddComponent<Probe>()->onUpdate = [this](Probe&) {
          engine().Step(0.1f);
        };
        Step(2);
      },
      "Engine::Step called from inside a frame");
  // The same calls between frames are fine.
  engine().tree().CreateGameObject("Fine");
  engine().UnloadSceneObjects();
  EXPECT_EQ(engine().tree().Find("Fine"), nullptr);
  Step();
}
