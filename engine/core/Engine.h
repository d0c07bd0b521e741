#pragma once
// The engine: owns the scene, the templates and the services, and runs the frame loop.
// One Engine is "current" at a time (the app makes one; each test makes its own); the static helpers
// below (FindObjectOfType, Destroy, Instantiate, Time::...) act on it.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineService.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace eng {

class SceneManager;
class Input;
class KeyValueStore;

struct EngineConfig {
  int screenWidth = 540;
  int screenHeight = 960;
  std::string resourceRoot;  // folder holding Resources/ content; empty: none
  std::string dataDir;       // folder for the persistent store; empty: memory only
  bool headless = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  const EngineConfig& config() const { return config_; }
  // The window backend calls this when the window is resized.
  void SetScreenSize(int width, int height) {
    config_.screenWidth = width;
    config_.screenHeight = height;
  }
  TimeState& time() { return time_; }
  Input& input() { return *input_; }
  SceneManager& scenes() { return *scenes_; }
  KeyValueStore& store() { return *store_; }

  // --- objects
  // A new object in the running scene (under parent when given).
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  // A new template root: outside the scene, never updated, only copied.
  GameObject* CreateTemplate(std::string name);
  // Deep copy of a hierarchy; references inside it are remapped to the copy. The copy is placed at the
  // given world position and rotation, under parent (nullptr: a scene root), and its creation steps run.
  GameObject* Instantiate(const GameObject& original, Vector3 position, float rotation,
                          Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  // The same, placed at a position and rotation in parent's own space: for many copies under one
  // parent, whose world-to-local map the caller works out once (toParent.Apply(world) and
  // world rotation - parent->rotation() give the world form's placement exactly).
  GameObject* InstantiateLocal(const GameObject& original, Transform* parent, Vector3 localPosition,
                               float localRotation);
  // Deferred to the end of the frame (or after delay seconds of game time).
  void Destroy(GameObject* go, float delay = 0);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* go);
  // Every root object of the running scene, kept-alive ones included.
  std::vector<GameObject*> SceneRoots() const;
  GameObject* Find(std::string_view name) const;  // first active scene object with that name

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : updateList_)
      if (c && (includeInactive || c->gameObject()->activeInHierarchy()) && !c->gameObject()->pendingDestroy())
        if (auto* t = ComponentCast<T>(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : updateList_)
      if (c && (includeInactive || c->gameObject()->activeInHierarchy()) && !c->gameObject()->pendingDestroy())
        if (auto* t = ComponentCast<T>(c)) out.push_back(t);
    return out;
  }

  // --- building: while building, creation steps wait and then run together in creation order, so a
  // scene builder can set fields on components before their Awake sees them.
  void BeginBuild();
  void EndBuild();

  // --- frame loop
  // One frame with the given real delta in seconds.
  void Step(float realDelta);
  // n frames of a fixed delta (headless runs and tests).
  void StepFrames(int n, float fixedDelta = 1.0f / 60.0f);
  // Runs until the condition holds or maxFrames pass; true if it held.
  bool StepUntil(const std::function<bool()>& condition, int maxFrames, float fixedDelta = 1.0f / 60.0f);
  void PostToMainThread(std::function<void()> fn);
  // Work posted and not yet run (any thread may ask).
  size_t pendingMainThreadWork();

  // --- frame pacing. A window draws a frame only when the screen may look different, and between such
  // frames sleeps until input arrives or the next wake-up time (so a standing board costs next to
  // nothing). A frame is busy (drawn) when, during it:
  //  - a transform changed (snakes running, something tweened, the camera following), found through
  //    transformChanges();
  //  - RequestRedraw() was called: anything in the world that is not a transform (a sprite's colour
  //    or art swapped by code, a window resize);
  //  - the interface shows something else: the UI service compares what a fresh layout places (texts,
  //    colours, art, fill, rectangles, opacity) with what was drawn last, so interface code needs no
  //    call of its own. A frame busy only for that reuses the world drawn before;
  //  - a busy source registered with AddBusySource says so: something animating (a tween runner with
  //    live tweens, particles alive, a camera zoom), asked once per frame after physics.
  // A frame is needed (run, drawn only when busy) while a routine waits for the next frame or a
  // condition. Otherwise the loop sleeps until NextWakeTime(): the earliest routine WaitForSeconds, a
  // delayed Destroy or a WakeAt time. Anything counting time should read Time::time() or wait with
  // WaitForSeconds, and a shown countdown asks WakeAt(the time its text changes next): idle spans are
  // added to the clocks in one go (AdvanceIdle), without Updates in between.
  void RequestRedraw() { redrawRequested_ = true; }
  // The id for RemoveBusySource. An interface source only changes what the interface overlay shows:
  // a frame busy for such sources alone leaves the world as last drawn (see lastFrameInterfaceOnly).
  int AddBusySource(std::function<bool()> busy, bool interfaceOnly = false);
  void RemoveBusySource(int id);
  void WakeAt(double gameTime);
  // The earliest game time (Time::time()) at which a frame has work; +infinity when none.
  double NextWakeTime() const;
  // Whether the last Step was busy, and whether a routine needs the next frame to run.
  bool lastFrameBusy() const { return lastFrameBusy_; }
  // The last Step was busy only through interface sources: no transform changed, no redraw was asked
  // for, no other source was busy. The renderer may then reuse the world it drew before.
  bool lastFrameInterfaceOnly() const { return lastFrameInterfaceOnly_; }
  bool needsNextFrame() const;
  // With this on, Step runs the render services only in busy frames (the window sets it; headless
  // runs and tests draw every frame).
  void SetDrawOnlyWhenBusy(bool on) { drawOnlyWhenBusy_ = on; }
  bool drawOnlyWhenBusy() const { return drawOnlyWhenBusy_; }
  long framesDrawn() const { return framesDrawn_; }
  // Objects marked for destruction, ever: the mark never comes off, so an unchanged count means no
  // object has started going away since.
  long destroyMarks() const { return destroyMarks_; }
  // Moves the clocks on by seconds of real time without running a frame (the sleep between frames).
  void AdvanceIdle(double seconds);
  // The spans AdvanceIdle added since the last frame ended, in order (a recording keeps them, so a
  // replay moves the clocks exactly as the window did).
  const std::vector<double>& idleSinceLastFrame() const { return idleSpans_; }
  TransformChanges& transformChanges() { return transformChanges_; }
  void RequestQuit() { quitRequested_ = true; }
  // Asked to quit by the game or by a signal from outside (see NoteQuitSignal).
  bool quitRequested() const { return quitRequested_ || quitSignal() != 0; }
  // A quit asked for from outside the process (SIGTERM, SIGINT): only stores the number, so it is safe
  // inside a signal handler. Every engine's frame loop stops at the end of the frame it is in.
  static void NoteQuitSignal(int signal);
  // The signal that asked to quit; 0 when none. ClearQuitSignal is for tests.
  static int quitSignal();
  static void ClearQuitSignal();
  // True while Step runs (from its first hook to its last): scene switches asked for now wait for the
  // frame's switch point.
  bool inFrame() const { return inFrame_; }

  // --- services, created on first use and kept for the engine's life
  // Looked up by a small number per service type (components ask for their services on every
  // creation and in many frame hooks; a hash of the type's name each time cost more than the call).
  template <class T>
  T& GetService() {
    const size_t id = ServiceId<T>();
    if (id < serviceById_.size() && serviceById_[id]) return static_cast<T&>(*serviceById_[id]);
    auto s = std::make_unique<T>();
    T& ref = *s;
    serviceOrder_.push_back(s.get());
    if (serviceById_.size() <= id) serviceById_.resize(id + 1, nullptr);
    serviceById_[id] = s.get();
    services_.emplace(std::type_index(typeid(T)), std::move(s));
    return ref;
  }
  template <class T>
  T* FindService() const {
    const size_t id = ServiceId<T>();
    return id < serviceById_.size() ? static_cast<T*>(serviceById_[id]) : nullptr;
  }

  // --- routines (used through Component::StartRoutine)
  RoutineHandle StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopRoutinesOf(const Component& owner);
  // Whether the routine behind handle still runs (a routine that asked to stop itself counts as ended).
  bool IsRoutineRunning(RoutineHandle handle) const;
  size_t routineCount() const;

  // --- scene switching (used by SceneManager)
  void UnloadSceneObjects();
  bool building() const { return buildDepth_ > 0; }

  // Ownership moves used by Transform::SetParent: takes go out of its parent or root list / puts a
  // parentless object back among the roots (scene roots or templates, by where it lives).
  std::unique_ptr<GameObject> DetachOwned(GameObject* go);
  void AttachRoot(std::unique_ptr<GameObject> go);

  // Internal hooks called by GameObject.
  void OnComponentAttached(Component& c);
  void OnBecameActive(Component& c);
  void OnBecameInactive(Component& c);

 private:
  struct RoutineEntry {
    uint64_t id;
    Ref<Component> owner;
    Routine::Handle handle;
    long suspendedFrame = 0;
    bool stopRequested = false;
  };
  struct DelayedDestroy {
    Ref<GameObject> target;
    double when;
  };
  void RunStarts();
  void RunUpdates();
  void RunRoutines();
  void DrainMainThreadQueue();
  void FlushDestroyQueue();
  void DestroyNow(GameObject* go);
  void CallDestroyHooks(GameObject* go);
  void ReleaseComponent(Component* c);
  void Awaken(Component& c);
  void ResumeAt(size_t index);
  GameObject* InstantiateImpl(const GameObject& original, Transform* parent, const Vector3* position,
                              float rotation, bool local = false);
  std::unique_ptr<GameObject> CloneHierarchy(const GameObject& src, RefRemap& remap,
                                             std::vector<std::pair<const Component*, Component*>>& pairs);
  RefRemap remapScratch_;
  std::vector<std::pair<const Component*, Component*>> pairsScratch_;

  bool BusyNow();

  EngineConfig config_;
  TimeState time_;
  TransformChanges transformChanges_;  // before the objects: outlives every transform
  long changesAtFrameStart_ = 0;
  bool redrawRequested_ = true;  // the first frame is always drawn
  bool lastFrameBusy_ = true;
  bool drawOnlyWhenBusy_ = false;
  long framesDrawn_ = 0;
  long destroyMarks_ = 0;
  struct BusySource {
    int id;
    std::function<bool()> busy;
    bool interfaceOnly;
  };
  std::vector<BusySource> busySources_;
  bool lastFrameInterfaceOnly_ = false;
  int nextBusySourceId_ = 1;
  std::vector<double> wakeTimes_;
  std::vector<double> idleSpans_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<KeyValueStore> store_;

  GameObjectList roots_;
  GameObjectList templates_;
  std::vector<Component*> updateList_;  // every scene component in creation order; nulls are freed slots
  size_t updateListNulls_ = 0;
  // The components with an Update, in creation order: the frame walks only these (a full board has
  // thousands of components and only a few hundred with per-frame work).
  std::vector<Component*> tickList_;
  size_t tickListNulls_ = 0;
  void DropFromTickList(Component& c);
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> pendingAwake_;
  int buildDepth_ = 0;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<DelayedDestroy> delayedDestroy_;

  std::vector<RoutineEntry> routines_;
  uint64_t nextRoutineId_ = 1;
  uint64_t runningRoutine_ = 0;

  std::mutex mainQueueMutex_;
  std::vector<std::function<void()>> mainQueue_;

  std::unordered_map<std::type_index, std::unique_ptr<EngineService>> services_;
  std::vector<EngineService*> serviceById_;  // by ServiceId; null where none was made (or it is gone)
  static size_t NextServiceId();
  template <class T>
  static size_t ServiceId() {
    static const size_t id = NextServiceId();
    return id;
  }
  std::vector<EngineService*> serviceOrder_;
  bool quitRequested_ = false;
  bool inFrame_ = false;
  int frameDepth_ = 0;  // inside the part of a frame where components run (asserted on by the guards)
  Engine* previous_ = nullptr;
};

// Shorthands on the current engine, in the style game code expects.
inline GameObject* Instantiate(const GameObject& t, Vector3 pos, float rot, Transform* parent = nullptr) {
  return Engine::Current().Instantiate(t, pos, rot, parent);
}
inline GameObject* Instantiate(const GameObject& t, Transform* parent = nullptr) {
  return Engine::Current().Instantiate(t, parent);
}
inline void Destroy(GameObject* go, float delay = 0) { Engine::Current().Destroy(go, delay); }
inline void Destroy(Component* c) { Engine::Current().Destroy(c); }
inline void DontDestroyOnLoad(GameObject* go) { Engine::Current().DontDestroyOnLoad(go); }
inline GameObject* CreateGameObject(std::string name, Transform* parent = nullptr) {
  return Engine::Current().CreateGameObject(std::move(name), parent);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Engine::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace eng
