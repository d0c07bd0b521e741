// Object model, lifetime, instantiate, the frame order and routines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace eng;
using testsupport::EngineTest;

namespace {

// Drives the engine frame by frame and checks what happened to objects, components, scenes and
// routines, often as an exact sequence of events. Lifecycle hooks call Note, which appends to the
// list of the EventsTest fixture now running, so the order across several objects can be read from
// one place. A test usually builds objects, steps some frames and compares, clearing the list
// first when earlier events do not matter. Calls made between frames and calls made inside an
// Update can act at different moments, so where a call stands relative to Step matters. Tests on
// the plain EngineTest fixture read engine state directly, and the slab test needs no engine.
std::vector<std::string>* g_events = nullptr;
// With no list set the text is dropped, so a hook that runs after the fixture has let go of its
// list does no harm.
void Note(const std::string& s) {
  if (g_events) g_events->push_back(s);
}

class Recorder : public Behaviour<Recorder> {
 public:
  // Tests that compare the Awake entry under a custom tag set it while Awake is still held back:
  // between BeginBuild and EndBuild, in a scene builder, or on a template.
  std::string tag = "r";
  void Awake() override { Note(tag + ".Awake"); }
  void OnEnable() override { Note(tag + ".OnEnable"); }
  void Start() override { Note(tag + ".Start"); }
  void Update() override { Note(tag + ".Update"); }
  void OnDisable() override { Note(tag + ".OnDisable"); }
  void OnDestroy() override { Note(tag + ".OnDestroy"); }
};

// A component with references, like a head that points at its own hint marker and at a shared board.
class Linker : public Behaviour<Linker> {
 public:
  Ref<GameObject> child;
  Ref<Recorder> recorder;
  Ref<GameObject> outside;
  // Instantiate uses this to redirect a copy's references. The remap points a Ref to the copied
  // counterpart when its target was copied too, and leaves it alone otherwise. A Ref member not
  // passed here is never seen by the remap, so a new Ref field needs its own line.
  void RemapRefs(const RefRemap& remap) override {
    remap(child);
    remap(recorder);
    remap(outside);
  }
};

class EventsTest : public EngineTest {
 protected:
  EventsTest() { g_events = &events; }
  // The pointer is cleared before the events member dies and before the EngineTest base is
  // destroyed, so hooks that run during the base's teardown find null instead of a dead vector.
  ~EventsTest() override { g_events = nullptr; }
  std::vector<std::string> events;
};

}  // namespace

TEST_F(EventsTest, RefReadsNullOnlyAfterEndOfFrameDestroy) {
  GameObject* go = engine().tree().CreateGameObject("A");
  auto* rec = go->AddComponent<Recorder>();
  // The Refs are taken while the objects live, because after the Step below the raw pointers go
  // and rec dangle and only a Ref can tell that its target is gone.
  Ref<GameObject> ref(go);
  Ref<Recorder> cref(rec);
  engine().tree().Destroy(go);
  EXPECT_TRUE(ref) << "destroy is deferred to the end of the frame";
  Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
  EXPECT_EQ(engine().tree().FindObjectOfType<Recorder>(), nullptr);
}

TEST_F(EventsTest, StartRunsBeforeFirstUpdateAndDestroyRunsHooksParentThenChildren) {
  engine().tree().BeginBuild();
  GameObject* parent = engine().tree().CreateGameObject("P");
  parent->AddComponent<Recorder>()->tag = "p";
  GameObject* child = engine().tree().CreateGameObject("C", parent->transform());
  child->AddComponent<Recorder>()->tag = "c";
  engine().tree().EndBuild();
  Step();
  engine().tree().Destroy(parent);
  Step();
  // The list covers two frames. Both Starts come before the first Update, and the parent precedes
  // the child throughout. Destroy was called between frames, so the second frame still updates
  // both before its end takes them down, and p gets both of its closing hooks before c gets its
  // first.
  std::vector<std::string> expected = {"p.Awake",  "p.OnEnable",  "c.Awake",   "c.OnEnable",  "p.Start",
                                       "c.Start",  "p.Update",    "c.Update",  "p.Update",    "c.Update",
                                       "p.OnDisable", "p.OnDestroy", "c.OnDisable", "c.OnDestroy"};
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(engine().tree().SceneRoots().empty());
}

TEST_F(EventsTest, BuildingHoldsAwakeUntilFieldsAreSet) {
  engine().tree().BeginBuild();
  auto* rec = engine().tree().CreateGameObject("A")->AddComponent<Recorder>();
  rec->tag = "configured";
  EXPECT_TRUE(events.empty());
  engine().tree().EndBuild();
  // Stops the test here on an empty list, since front() on an empty vector is undefined.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "configured.Awake");
}

TEST_F(EventsTest, InactiveObjectsAreNotUpdatedAndWakeWhenActivated) {
  GameObject* go = engine().tree().CreateGameObject("A");
  // The object is switched off before the component is added, so the component has never been
  // awake. That is why the later list starts with Awake and not with OnEnable.
  go->SetActive(false);
  go->AddComponent<Recorder>();
  Step();
  EXPECT_TRUE(events.empty());
  go->SetActive(true);
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
  // The child is made under an active parent and never switched off itself. Its own flag therefore
  // stays true while the parent's state makes it inactive in the hierarchy.
  GameObject* child = engine().tree().CreateGameObject("B", go->transform());
  go->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
}

namespace {
// Notes its Update, then runs what it was given.
class Switcher : public Behaviour<Switcher> {
 public:
  // May be empty, in which case the Update is merely noted.
  std::function<void()> then;
  void Update() override {
    Note("s.Update");
    if (then) then();
  }
};
}  // namespace

TEST_F(EventsTest, AnUpdateSeesWhatUpdatesBeforeItInTheFrameSwitchedOnOrOff) {
  // Made first, so its Update comes first in every frame.
  auto* switcher = engine().tree().CreateGameObject("S")->AddComponent<Switcher>();
  auto make = [&](const char* tag, Transform* parent = nullptr) {
    auto* r = engine().tree().CreateGameObject(tag, parent)->AddComponent<Recorder>();
    r->tag = tag;
    return r;
  };
  Recorder* b = make("b");
  Recorder* c = make("c");
  Recorder* d = make("d");
  Recorder* e = make("e");
  make("f", e->transform());
  // This frame gets the Start calls out of the way, so the lists compared below hold no first-time
  // hooks.
  Step();
  d->SetEnabled(false);
  e->gameObject()->SetActive(false);
  // Drops the OnDisable notes of the two lines above along with the first frame's events.
  events.clear();
  Step();
  // f is missing although nobody switched it off: it is a child of e, and inactivity reaches down
  // the hierarchy.
  EXPECT_EQ(events, (std::vector<std::string>{"s.Update", "b.Update", "c.Update"}));
  // Switched in the first Update of the frame: the later ones are called or passed over as they stand.
  switcher->then = [&] {
    b->SetEnabled(false);
    c->gameObject()->SetActive(false);
    d->SetEnabled(true);
    e->gameObject()->SetActive(true);
    switcher->then = nullptr;
  };
  events.clear();
  Step();
  // b and c were on when the frame began and still get no Update, while d, e and f were off and
  // get theirs in this same frame. The list of components to update therefore cannot be fixed at
  // the start of the frame. Activating e also enables its child f, and none of them repeats Awake
  // or Start.
  EXPECT_EQ(events, (std::vector<std::string>{"s.Update", "b.OnDisable", "c.OnDisable", "d.OnEnable", "e.OnEnable",
                                              "f.OnEnable", "d.Update", "e.Update", "f.Update"}));
}

TEST_F(EventsTest, InstantiateCopiesHierarchyAndRemapsInnerReferences) {
  GameObject* shared = engine().tree().CreateGameObject("Board");
  GameObject* tmpl = engine().tree().CreateTemplate("Head");
  // Parenting to the template is enough to keep the marker out of the scene too, which is why its
  // Recorder stays silent through the Step below.
  GameObject* marker = engine().tree().CreateGameObject("Hint", tmpl->transform());
  auto* rec = marker->AddComponent<Recorder>();
  rec->tag = "hint";
  auto* link = tmpl->AddComponent<Linker>();
  link->child = marker;
  link->recorder = rec;
  link->outside = shared;
  tmpl->transform()->SetLocalScale({2, 2, 1});
  Step();
  EXPECT_TRUE(events.empty()) << "templates are outside the scene";

  // The arguments after the template are the position, the rotation in degrees and the parent of
  // the copy.
  GameObject* copy = engine().tree().Instantiate(*tmpl, Vector3{3, 4, 0}, 90.0f, shared->transform());
  auto* copyLink = copy->GetComponent<Linker>();
  ASSERT_NE(copyLink, nullptr);
  ASSERT_TRUE(copyLink->child);
  // Still pointing at marker would mean the copy drives the template's child, so inequality is
  // checked as well as the exact target.
  EXPECT_NE(copyLink->child.get(), marker);
  EXPECT_EQ(copyLink->child.get(), copy->transform()->Find("Hint")->gameObject());
  EXPECT_EQ(copyLink->recorder.get(), copy->transform()->Find("Hint")->gameObject()->GetComponent<Recorder>());
  EXPECT_EQ(copyLink->outside.get(), shared) << "references outside the copy stay";
  EXPECT_EQ(copyLink->recorder->tag, "hint");
  EXPECT_NEAR(copy->transform()->position().x, 3, 1e-5);
  EXPECT_NEAR(copy->transform()->rotation(), 90, 1e-4);
  EXPECT_EQ(copy->transform()->localScale().x, 2);
  // No Step lies between Instantiate and this check, so Awake and OnEnable ran inside the call,
  // and Start is left for a later frame. The tag in the text shows that fields were copied before
  // the hooks ran.
  EXPECT_EQ(events, (std::vector<std::string>{"hint.Awake", "hint.OnEnable"}));
  // The template is untouched and its own references still point inside it.
  EXPECT_EQ(link->child.get(), marker);
}

TEST_F(EventsTest, TransformHierarchyPathsSiblingsAndWorldSpace) {
  GameObject* root = engine().tree().CreateGameObject("Root");
  GameObject* a = engine().tree().CreateGameObject("A", root->transform());
  GameObject* b = engine().tree().CreateGameObject("B", a->transform());
  GameObject* c = engine().tree().CreateGameObject("C", root->transform());
  EXPECT_EQ(root->transform()->Find("A/B"), b->transform());
  EXPECT_EQ(root->transform()->Find("A/X"), nullptr);
  EXPECT_EQ(root->transform()->Find("C"), c->transform());
  // C was the second child at index 1. Moving it to 0 pushes A from 0 to 1.
  c->transform()->SetAsFirstSibling();
  EXPECT_EQ(root->transform()->GetChild(0), c->transform());
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);

  root->transform()->SetLocalPosition({10, 0, 0});
  root->transform()->SetLocalRotation(90);
  a->transform()->SetLocalPosition({1, 0, 0});
  // A's local (1, 0) turned by the root's 90 degrees becomes (0, 1), and adding the root's (10, 0)
  // gives (10, 1) in world space.
  Vector3 p = a->transform()->position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  // SetPosition takes world coordinates, so the local position has to be worked back through both
  // parents. From A at (10, 1) the origin is (-10, -1), which undoing the 90 degrees turns into a
  // local (-1, 10).
  b->transform()->SetPosition({0, 0, 0});
  EXPECT_NEAR(b->transform()->position().x, 0, 1e-4);
  EXPECT_NEAR(b->transform()->position().y, 0, 1e-4);
  // Reparenting keeps the world position.
  b->transform()->SetParent(nullptr);
  // Had the local (-1, 10) been carried over unchanged, x would read -1 here.
  EXPECT_NEAR(b->transform()->position().x, 0, 1e-4);
  EXPECT_EQ(b->transform()->parent(), nullptr);
}

TEST_F(EventsTest, FindObjectsSkipsInactiveUnlessAsked) {
  engine().tree().CreateGameObject("A")->AddComponent<Recorder>();
  GameObject* b = engine().tree().CreateGameObject("B");
  b->AddComponent<Recorder>();
  b->SetActive(false);
  EXPECT_EQ(engine().tree().FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(engine().tree().FindObjectsOfType<Recorder>(true).size(), 2u);
}

TEST_F(EventsTest, SceneLoadKeepsOnlyKeptAliveObjects) {
  engine().scenes().RegisterScene("One", [] {
    CreateGameObject("Keeper")->AddComponent<Recorder>()->tag = "keeper";
    CreateGameObject("Local")->AddComponent<Recorder>()->tag = "local";
  });
  engine().scenes().RegisterScene("Two", [] { CreateGameObject("Other"); });
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("One"));
  // The mark must be set before the switch takes place. Loading scene One outside a frame happened
  // at once, so Keeper can already be found.
  engine().tree().DontDestroyOnLoad(engine().tree().Find("Keeper"));
  // This call only records the request; the Step after it performs the switch.
  engine().scenes().LoadScene("Two");
  Step();
  EXPECT_EQ(engine().scenes().activeSceneName(), "Two");
  EXPECT_NE(engine().tree().Find("Keeper"), nullptr);
  EXPECT_EQ(engine().tree().Find("Local"), nullptr);
  EXPECT_NE(engine().tree().Find("Other"), nullptr);
  // An unregistered name is refused at the call itself, with false and an error in the log, rather
  // than at the next switch point.
  EXPECT_FALSE(engine().scenes().LoadScene("Missing"));
  EXPECT_TRUE(log_.Has(Log::Level::Error, "Scene 'Missing' is not registered"));
}

TEST_F(EventsTest, AsyncLoadReportsProgressAndWaitsForActivation) {
  engine().scenes().RegisterScene("Game", [] { CreateGameObject("GameRoot"); });
  auto op = engine().scenes().LoadSceneAsync("Game");
  op->allowSceneActivation = false;
  // Starts below zero so that a first reading of 0 passes the check that progress never falls.
  float last = -1;
  for (int i = 0; i < 20; ++i) {
    Step();
    EXPECT_GE(op->progress, last);
    EXPECT_LE(op->progress, 0.9f);
    last = op->progress;
  }
  // The last tenth stands for activation, so a load that is ready but held rests at 0.9 and
  // reaches 1.0 only after the scene has been switched.
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  op->allowSceneActivation = true;
  Step();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(op->progress, 1.0f);
  EXPECT_EQ(engine().scenes().activeSceneName(), "Game");
}

namespace {

// Switches scenes from its own Update, then goes on using its own fields and object, as game code
// does after asking for a scene change (e.g. logging its own name).
class SceneSwitcher : public Behaviour<SceneSwitcher> {
 public:
  std::string target;
  bool viaAsync = false;
  int updatesAfterSwitch = 0;
  std::string nameSeenAfterSwitch;
  void Update() override {
    // An empty target means there is nothing to do. Clearing it after the request makes this a
    // single request, even if the component were updated again.
    if (target.empty()) return;
    if (viaAsync)
      Engine::Current().scenes().LoadSceneAsync(target);
    else
      Engine::Current().scenes().LoadSceneImmediate(target);
    target.clear();
    // Under ASan this is a use-after-free if the switch destroyed this object.
    nameSeenAfterSwitch = gameObject()->name() + "/" + transform()->gameObject()->name();
    ++updatesAfterSwitch;
    Note("switcher.AfterSwitch");
  }
  void OnDestroy() override { Note("switcher.OnDestroy"); }
};

}  // namespace

// Frames until the condition holds, a millisecond apart so a worker thread gets its time (5 s at most).
bool StepUntilRealTime(const std::function<bool()>& condition) {
  // The condition is tested before each frame, so no frame runs when it already holds.
  for (int i = 0; i < 5000 && !condition(); ++i) {
    Engine::Current().Step(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asked once more to tell success from running out of tries, so the condition should have no
  // side effects.
  return condition();
}

TEST_F(EventsTest, SceneSwitchFromInsideAnUpdateWaitsForTheSwitchPoint) {
  engine().scenes().RegisterScene("Empty", [] {});
  for (bool viaAsync : {false, true}) {
    SCOPED_TRACE(viaAsync ? "LoadSceneAsync" : "LoadSceneImmediate");
    // Returns to a scene without objects, so that the second pass does not start with the first
    // pass's scene Two. The hooks of that teardown are cleared from the list next.
    ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Empty"));
    events.clear();
    engine().scenes().RegisterScene("One", [viaAsync] {
      auto* s = CreateGameObject("Switcher")->AddComponent<SceneSwitcher>();
      s->target = "Two";
      s->viaAsync = viaAsync;
      CreateGameObject("Later")->AddComponent<Recorder>()->tag = "later";
    });
    engine().scenes().RegisterScene("Two", [] { CreateGameObject("Other")->AddComponent<Recorder>()->tag = "two"; });
    ASSERT_TRUE(engine().scenes().LoadSceneImmediate("One"));  // outside a frame: at once
    EXPECT_EQ(engine().scenes().activeSceneName(), "One");
    // A Ref rather than a raw pointer, because the test asks about this object after it has been
    // destroyed.
    Ref<SceneSwitcher> switcher(engine().tree().FindObjectOfType<SceneSwitcher>());
    ASSERT_TRUE(switcher);
    Step();
    EXPECT_EQ(engine().scenes().activeSceneName(), "Two");
    EXPECT_FALSE(switcher) << "the old scene is gone after the frame";
    EXPECT_NE(engine().tree().Find("Other"), nullptr);
    EXPECT_EQ(engine().tree().Find("Later"), nullptr);
    // The caller finished its Update on a live object, and the rest of the old scene still had its
    // frame (its Update ran after the switch was asked for) before everything was destroyed.
    std::vector<std::string> expected = {"later.Awake", "later.OnEnable", "later.Start", "switcher.AfterSwitch",
                                         "later.Update", "switcher.OnDestroy", "later.OnDisable", "later.OnDestroy",
                                         "two.Awake", "two.OnEnable"};
    // Both ways of loading must give this same list. Old objects go in creation order, and the new
    // scene's Awake and OnEnable follow within the same frame, but its Start does not.
    EXPECT_EQ(events, expected);
    Step();
    EXPECT_EQ(events.back(), "two.Update") << "the new scene starts and updates from the next frame";
  }
}

TEST_F(EventsTest, SwitchesAskedForInOneFrameLastOneWinsAndBuildersWaitAFrame) {
  int builtThree = 0;
  engine().scenes().RegisterScene("Two", [] { CreateGameObject("InTwo"); });
  // A builder that asks for another scene: that switch comes at the next frame's switch point.
  engine().scenes().RegisterScene("Three", [&builtThree] {
    ++builtThree;
    CreateGameObject("InThree");
    // The builder runs in the middle of a switch, so even the immediate form is only noted and
    // shows up as the pending scene. Carrying it out here would tear down the scene being built.
    Engine::Current().scenes().LoadSceneImmediate("Two");
  });
  engine().scenes().RegisterScene("One", [] { CreateGameObject("InOne"); });
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("One"));
  ASSERT_TRUE(engine().scenes().LoadScene("Two"));
  // Replaces the request for Two made just above, so Two is not built in the coming frame and the
  // pending name seen afterwards comes from the builder of Three.
  ASSERT_TRUE(engine().scenes().LoadScene("Three"));
  Step();
  EXPECT_EQ(engine().scenes().activeSceneName(), "Three");
  EXPECT_EQ(builtThree, 1);
  EXPECT_EQ(engine().scenes().pendingSceneName(), "Two");
  Step();
  EXPECT_EQ(engine().scenes().activeSceneName(), "Two");
  EXPECT_NE(engine().tree().Find("InTwo"), nullptr);
  EXPECT_EQ(engine().tree().Find("InThree"), nullptr);
  EXPECT_EQ(builtThree, 1);
}

TEST_F(EventsTest, BackgroundLoadRunsPreparationOnAWorkerAndProgressFollowsTheWeights) {
  // Each step's work waits for the test to let it go, so the progress can be read between steps.
  std::mutex m;
  std::condition_variable cv;
  int released = 0;
  std::vector<std::thread::id> workThreads;
  std::vector<std::thread::id> finishThreads;
  auto step = [&](std::string name, float weight, int index) {
    ScenePreparationStep s;
    s.name = std::move(name);
    s.weight = weight;
    // The index is captured by value because it is a parameter of this helper and is gone by the
    // time the worker calls the work. The other captures are locals of the test and outlive the
    // helper.
    s.work = [&, index] {
      std::unique_lock lock(m);
      // Step i passes once released exceeds i: release(1) lets index 0 through and holds index 1,
      // release(2) lets both through. The wait returns with the lock held, which also covers the
      // push below.
      cv.wait(lock, [&] { return released > index; });
      workThreads.push_back(std::this_thread::get_id());
    };
    s.finish = [&] { finishThreads.push_back(std::this_thread::get_id()); };
    return s;
  };
  engine().scenes().RegisterScene("Game", [] { CreateGameObject("GameRoot"); });
  engine().scenes().SetScenePreparation("Game", [&] {
    return std::vector<ScenePreparationStep>{step("art", 1, 0), step("sounds", 3, 1)};
  });
  auto op = engine().scenes().LoadSceneAsync("Game");
  op->allowSceneActivation = false;
  auto release = [&](int n) {
    {
      // The count changes under the lock so that a worker which has just found it too low cannot
      // miss the notification before it falls asleep.
      std::lock_guard lock(m);
      released = n;
    }
    cv.notify_all();
  };
  // Whatever happens below, the worker is let go, so the engine can join it when the test ends.
  struct ReleaseAll {
    std::function<void()> fn;
    ~ReleaseAll() { fn(); }
  } releaseAll{[&] { release(1000); }};
  auto stepUntilFinished = [&](size_t n) { return StepUntilRealTime([&] { return finishThreads.size() >= n; }); };
  Step(3);
  EXPECT_FLOAT_EQ(op->progress, 0.0f) << "nothing is done until the first step's work is";
  release(1);
  ASSERT_TRUE(stepUntilFinished(1));
  // The weights are 1 and 3, so the first step is a quarter of the preparation: 0.9 * 1 / 4 =
  // 0.225. The second adds the other three quarters and brings it to 0.9.
  EXPECT_NEAR(op->progress, 0.9f * 1 / 4, 1e-5);
  release(2);
  ASSERT_TRUE(stepUntilFinished(2));
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  Step(5);
  EXPECT_FALSE(op->isDone) << "held until activation is allowed";
  EXPECT_EQ(engine().tree().Find("GameRoot"), nullptr);
  op->allowSceneActivation = true;
  Step();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(op->progress, 1.0f);
  EXPECT_EQ(engine().scenes().activeSceneName(), "Game");
  ASSERT_EQ(workThreads.size(), 2u);
  EXPECT_NE(workThreads[0], std::this_thread::get_id()) << "the work runs on a worker thread";
  EXPECT_EQ(finishThreads, (std::vector<std::thread::id>(2, std::this_thread::get_id())))
      << "the results are taken on the main thread";
}

TEST_F(EventsTest, BackgroundLoadStepFailureIsReportedAndTheLoadGoesOnAndShutdownJoinsTheWorker) {
  engine().scenes().RegisterScene("Game", [] { CreateGameObject("GameRoot"); });
  engine().scenes().RegisterScene("Here", [] { CreateGameObject("HereRoot"); });
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Here"));
  bool laterStepRan = false;
  engine().scenes().SetScenePreparation("Game", [&] {
    // The finish part fails the test if called, which proves that a step whose work threw does not
    // have its result taken.
    ScenePreparationStep bad{"levels", 1, [] { throw std::runtime_error("disk on fire"); }, [] { FAIL(); }};
    ScenePreparationStep good{"sounds", 1, [] {}, [&] { laterStepRan = true; }};
    return std::vector<ScenePreparationStep>{bad, good};
  });
  auto op = engine().scenes().LoadSceneAsync("Game");
  op->allowSceneActivation = false;
  // Reaching 0.9 shows that the failed step still counts towards progress; otherwise this wait
  // would run out.
  ASSERT_TRUE(StepUntilRealTime([&] { return op->progress >= 0.9f; }));
  EXPECT_TRUE(log_.Has(Log::Level::Error, "Loading 'Game': step 'levels' failed: disk on fire"));
  EXPECT_TRUE(laterStepRan);
  // The failed flag is not raised by a broken step. It marks a load that could not begin, as with
  // the unknown scene further down.
  EXPECT_FALSE(op->failed);
  op->allowSceneActivation = true;
  Step();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(engine().scenes().activeSceneName(), "Game");

  // An unknown scene cannot start loading at all.
  EXPECT_TRUE(engine().scenes().LoadSceneAsync("Missing")->failed);
  EXPECT_TRUE(log_.Has(Log::Level::Error, "Scene 'Missing' is not registered"));

  // A load still running when the engine goes: the worker is told to stop and joined first.
  std::atomic<bool> secondRan{false};
  engine().scenes().SetScenePreparation("Game", [&] {
    // The 50 ms keep the worker inside the first step while the engine is being destroyed, so the
    // stop request arrives before the second step can begin.
    ScenePreparationStep slow{"slow", 1, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, {}};
    ScenePreparationStep after{"after", 1, [&] { secondRan = true; }, {}};
    return std::vector<ScenePreparationStep>{slow, after};
  });
  engine().scenes().LoadSceneAsync("Game");
  // Destroys the engine in the middle of the load, so engine() must not be used after this line.
  engine_.reset();
  EXPECT_FALSE(secondRan) << "a cancelled load runs no further step";
}

TEST_F(EngineTest, FrameDeltaIsCappedAndTimeScaled) {
  // Five seconds is over the cap, so the frame counts as a third of a second. The next one is
  // under it and is only scaled: 0.1 * 0.5 = 0.05.
  engine().Step(5.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 3.0f);
  Time::SetTimeScale(0.5f);
  engine().Step(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  // Game time is the sum of the capped and scaled deltas, about 0.383, not the 5.1 seconds passed
  // in.
  EXPECT_NEAR(Time::time(), 1.0f / 3.0f + 0.05f, 1e-6);
  EXPECT_EQ(Time::frameCount(), 2);
}

// ------------------------------------------------------------ routines

namespace {
class Timer : public Behaviour<Timer> {
 public:
  std::vector<float> marks;
  int frames = 0;
  RoutineHandle handle;
  // Leaves one mark before the first wait, one after it and one a frame later, so the number of
  // marks tells which wait the routine is in. It touches the component's fields after each wait,
  // so it must not be resumed once the component is gone.
  Routine Wait(float seconds) {
    marks.push_back(Time::time());
    co_await WaitForSeconds{seconds};
    marks.push_back(Time::time());
    co_await NextFrame{};
    ++frames;
    marks.push_back(Time::time());
  }
};
}  // namespace

TEST_F(EngineTest, RoutineWaitsGameSecondsThenOneFrame) {
  auto* t = engine().tree().CreateGameObject("T")->AddComponent<Timer>();
  t->handle = t->StartRoutine(t->Wait(1.0f));
  ASSERT_EQ(t->marks.size(), 1u) << "runs to its first wait at once";
  Step(59);
  EXPECT_EQ(t->marks.size(), 1u);
  Step(1);  // t = 1.0 (within float rounding of 60 frames)
  // Adding 1/60 sixty times can land just below 1.0, in which case the wait ends one frame later.
  // This extra frame allows for that, and so does the upper bound below.
  Step(1);
  ASSERT_GE(t->marks.size(), 2u);
  EXPECT_GE(t->marks[1], 1.0f - 1e-4f);
  EXPECT_LE(t->marks[1], 1.0f + 2.0f / 60.0f);
  Step(1);
  // Holds in both cases: a wait that ended in frame 60 left its third mark in frame 61, and one
  // that ended in frame 61 leaves it in this frame, the 62nd.
  ASSERT_EQ(t->marks.size(), 3u);
  EXPECT_NEAR(t->marks[2] - t->marks[1], 1.0f / 60.0f, 1e-4);
  EXPECT_EQ(engine().routines().count(), 0u);
}

TEST_F(EngineTest, StoppedOrOrphanedRoutinesNeverResume) {
  auto* a = engine().tree().CreateGameObject("A")->AddComponent<Timer>();
  auto* b = engine().tree().CreateGameObject("B")->AddComponent<Timer>();
  auto* c = engine().tree().CreateGameObject("C")->AddComponent<Timer>();
  a->handle = a->StartRoutine(a->Wait(0.5f));
  b->handle = b->StartRoutine(b->Wait(0.5f));
  c->handle = c->StartRoutine(c->Wait(0.5f));
  a->StopRoutine(a->handle);
  engine().tree().Destroy(b->gameObject());
  c->gameObject()->SetActive(false);  // deactivation ends routines too
  // Two seconds of game time, four times the wait, so a routine that was still alive would have
  // left more marks.
  Step(120);
  EXPECT_EQ(a->marks.size(), 1u);
  EXPECT_EQ(c->marks.size(), 1u);
  // This also covers b, whose marks cannot be read because the component has been destroyed.
  EXPECT_EQ(engine().routines().count(), 0u);
  // Starting on an inactive object is refused with a warning.
  RoutineHandle h = c->StartRoutine(c->Wait(0.1f));
  EXPECT_FALSE(h);
  EXPECT_TRUE(log_.HasContaining(Log::Level::Warning, "inactive"));
}

TEST_F(EngineTest, MainThreadQueueRunsWorkPostedFromAnotherThreadAndMakesTheNextFrameDue) {
  int ran = 0, wakes = 0;
  // Uses up whatever makes a first frame due, so the check below starts from an idle engine.
  Step();
  EXPECT_FALSE(engine().needsNextFrame());
  engine().SetMainThreadWakeHandler([&] { ++wakes; });
  // Joining at once means the post and the wake call are over before the counters are read. The
  // work itself stays queued until a frame runs on the main thread.
  std::thread([&] { engine().PostToMainThread([&] { ++ran; }); }).join();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(wakes, 1);  // a loop asleep until input is woken for it
  EXPECT_TRUE(engine().needsNextFrame());
  Step();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(engine().needsNextFrame());
  engine().SetMainThreadWakeHandler(nullptr);
  // With the handler removed, posting still works but wakes nobody, so the count stays at 1.
  engine().PostToMainThread([] {});
  EXPECT_EQ(wakes, 1);
}

// Blocks cut from a slab that is only 8-byte aligned, as the browser build's heap hands them out: every
// block lies inside a slab, however the small and the 16-byte aligned ones follow one another.
TEST(ObjectMemory, BlocksStayInsideSlabsThatAreOnlyEightByteAligned) {
  constexpr std::size_t kSlab = 256;
  // These are static because the allocator below is passed as a plain function pointer and cannot
  // capture locals. Statics outlast one run of the test, hence the reset further down.
  static std::vector<std::pair<char*, char*>> slabs;
  alignas(16) static char arena[16 * (kSlab + 16)];
  static std::size_t used = 0;
  slabs.clear();
  used = 0;
  auto newSlab = +[](std::size_t bytes) -> void* {
    char* s = arena + used + 8;  // 8 past a 16-byte boundary
    // A slab takes 256 + 16 = 272 bytes, a multiple of 16, so the next one again starts 8 past a
    // boundary. Slabs cover offsets 8 to 264, 280 to 536 and so on, and a block that runs over an
    // end lands in the 16-byte gap, where inside() rejects it.
    used += bytes + 16;
    slabs.emplace_back(s, s + bytes);
    return s;
  };
  detail::SlabCursor cursor;
  auto inside = [](void* p, std::size_t bytes) {
    for (auto [begin, end] : slabs)
      if (static_cast<char*>(p) >= begin && static_cast<char*>(p) + bytes <= end) return true;
    return false;
  };
  // 8-byte blocks fill the first slab to its last byte; the next 16-byte aligned block must come from a
  // new slab, not from just past the old one's end.
  for (std::size_t i = 0; i < kSlab / 8; ++i) ASSERT_TRUE(inside(detail::CarveBlock(cursor, 8, 8, newSlab, kSlab), 8));
  ASSERT_EQ(slabs.size(), 1u);
  // The cursor stands at offset 264, the end of the first slab. Rounding up to 16 gives 272,
  // already past that end, so the room left must not be worked out as if the rounded address were
  // still inside.
  void* big = detail::CarveBlock(cursor, 32, 16, newSlab, kSlab);
  EXPECT_TRUE(inside(big, 32));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 16, 0u);
  EXPECT_EQ(slabs.size(), 2u);
  // Mixed sizes never cross an end either.
  for (int i = 0; i < 40; ++i) {
    const bool wide = i % 3 == 0;
    // A round of three blocks takes 48 + 24 + 24 bytes. The 40 blocks add up to 1296 bytes, more
    // than five slabs' worth, so slab ends are met several times with both alignments.
    const std::size_t bytes = wide ? 48 : 24;
    void* p = detail::CarveBlock(cursor, bytes, wide ? 16 : 8, newSlab, kSlab);
    ASSERT_TRUE(inside(p, bytes)) << "block " << i;
    if (wide) {
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    }
  }
}

namespace {
// Lookups by a base class, by an interface that is not a component (at a non-zero offset inside the
// object), and by a class the component is not.
class Tagged {
 public:
  // The virtual destructor makes the class polymorphic, which a dynamic cast to or from it
  // requires.
  virtual ~Tagged() = default;
  int tag = 7;
};
class Plain : public Behaviour<Plain> {};
// The component base comes first and Tagged second, so a Tagged pointer to this object differs
// from the object's own address. A lookup that returned the address unadjusted would read tag from
// the wrong place.
class Marked : public Behaviour<Marked, Plain>, public Tagged {};
class Other : public Behaviour<Other> {};
}  // namespace

TEST_F(EngineTest, ComponentLookupsAnswerAsDynamicCastDoesForEveryClassAgain) {
  GameObject* a = engine().tree().CreateGameObject("A");
  GameObject* b = engine().tree().CreateGameObject("B");
  auto* plain = a->AddComponent<Plain>();
  auto* marked = b->AddComponent<Marked>();
  // Twice over: the second round is answered from what the first one learned.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(a->GetComponent<Plain>(), plain);
    // A miss has to be remembered as a miss: a holds a Plain, and the base class must not be taken
    // for the class derived from it.
    EXPECT_EQ(a->GetComponent<Marked>(), nullptr);
    EXPECT_EQ(a->GetComponent<Tagged>(), nullptr);
    EXPECT_EQ(b->GetComponent<Plain>(), static_cast<Plain*>(marked));
    EXPECT_EQ(b->GetComponent<Marked>(), marked);
    Tagged* tagged = b->GetComponent<Tagged>();
    ASSERT_EQ(tagged, static_cast<Tagged*>(marked));
    EXPECT_NE(static_cast<void*>(tagged), static_cast<void*>(marked));  // the offset was applied
    EXPECT_EQ(tagged->tag, 7);
    EXPECT_EQ(b->GetComponent<Other>(), nullptr);
    // A component found through its base class is listed once, not once for each class it matches.
    EXPECT_EQ(b->GetComponents<Plain>().size(), 1u);
    EXPECT_EQ(ComponentCast<const Marked>(static_cast<const Component*>(marked)), marked);
  }
}
