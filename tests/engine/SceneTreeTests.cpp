// The scene tree's own bookkeeping: creation steps held back while building, the destroy queues a
// frame must still run, delayed destruction a sleeping loop waits for, and what a scene unload keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneTree.h"

using namespace eng;
using testsupport::EngineTest;

namespace {

// Records component callbacks as text and checks the scene tree against that record. Noted writes
// its object's name, the callback and the current setting to the vector behind this pointer, which
// the fixture aims at its own events for the length of a test. The tests change the tree, call
// Step where a frame has to pass, and then compare the events or ask the tree what it still holds.
std::vector<std::string>* g_events = nullptr;

class Noted : public Behaviour<Noted> {
 public:
  int setting = 0;
  void Awake() override { Note("Awake"); }
  void Start() override { Note("Start"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Note(const char* what) {
    // The setting is read at the moment of the callback, so "A.Awake(1)" also proves that the
    // field was assigned before Awake ran.
    if (g_events) g_events->push_back(gameObject()->name() + "." + what + "(" + std::to_string(setting) + ")");
  }
};

class SceneTreeTest : public EngineTest {
 protected:
  SceneTreeTest() { g_events = &events; }
  // This body runs before events and the base fixture are torn down, so a callback arriving later
  // finds null and writes nothing.
  ~SceneTreeTest() override { g_events = nullptr; }
  SceneTree& tree() { return engine().tree(); }
  std::vector<std::string> events;
};

TEST_F(SceneTreeTest, BuildingHoldsCreationStepsBackUntilTheEndInCreationOrder) {
  tree().BeginBuild();
  tree().BeginBuild();  // builds nest
  Noted* a = tree().CreateGameObject("A")->AddComponent<Noted>();
  Noted* b = tree().CreateGameObject("B")->AddComponent<Noted>();
  // Assigned after AddComponent has returned: an Awake run inside that call would have logged 0.
  a->setting = 1;
  b->setting = 2;
  // Closes only the inner build, so both Awake calls are still held.
  tree().EndBuild();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(tree().building());
  tree().EndBuild();
  EXPECT_FALSE(tree().building());
  EXPECT_EQ(events, (std::vector<std::string>{"A.Awake(1)", "B.Awake(2)"})) << "Awake sees the builder's fields";
  EXPECT_TRUE(tree().HasPendingWork()) << "their Start waits for the next frame";
  Step();
  EXPECT_EQ(events.back(), "B.Start(2)");
  EXPECT_FALSE(tree().HasPendingWork());
}

TEST_F(SceneTreeTest, DestructionWaitsForTheEndOfTheFrameOrItsDelay) {
  GameObject* now = tree().CreateGameObject("Now");
  GameObject* later = tree().CreateGameObject("Later");
  // Lets the creation work finish first, so that the pending work seen below comes from Destroy.
  Step();
  const long marks = tree().destroyMarks();
  tree().Destroy(now);
  tree().Destroy(now);  // twice is once
  EXPECT_EQ(tree().destroyMarks(), marks + 1);
  EXPECT_TRUE(tree().HasPendingWork());
  // A destroy without a delay is pending work but sets no wake time; infinity means that no
  // delayed one is waiting.
  EXPECT_TRUE(std::isinf(tree().NextDelayedDestroy()));
  tree().Destroy(later, 0.5f);
  EXPECT_DOUBLE_EQ(tree().NextDelayedDestroy(), engine().time().time + 0.5);
  Step();
  EXPECT_EQ(tree().Find("Now"), nullptr);
  EXPECT_NE(tree().Find("Later"), nullptr);
  Step(30);
  EXPECT_EQ(tree().Find("Later"), nullptr);
  EXPECT_TRUE(std::isinf(tree().NextDelayedDestroy()));
}

TEST_F(SceneTreeTest, UnloadingTheSceneKeepsWhatIsKeptAliveAndTheTemplates) {
  GameObject* kept = tree().CreateGameObject("Kept");
  tree().DontDestroyOnLoad(tree().CreateGameObject("Child", kept->transform()));  // a child keeps its root
  tree().CreateGameObject("Gone")->AddComponent<Noted>();
  GameObject* pattern = tree().CreateTemplate("Pattern");
  pattern->AddComponent<Noted>()->setting = 7;
  Step();
  engine().UnloadSceneObjects();
  // Had the template's component been destroyed after it, the last event would name Pattern
  // instead.
  EXPECT_EQ(events.back(), "Gone.OnDestroy(0)");
  // Child sits under Kept and the template is not listed as a root, which leaves one.
  ASSERT_EQ(tree().SceneRoots().size(), 1u);
  EXPECT_EQ(tree().SceneRoots()[0], kept);
  GameObject* copy = tree().Instantiate(*pattern);
  EXPECT_EQ(events.back(), "Pattern.Awake(7)") << "the template is still there to copy";
  // The template holds a Noted too, but the search must return the copy's.
  EXPECT_EQ(tree().FindObjectOfType<Noted>(), copy->GetComponent<Noted>());
}

}  // namespace
