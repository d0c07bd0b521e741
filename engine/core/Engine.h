#pragma once
// The engine: owns its parts and runs the frame loop (Step, in the order written there). The parts:
// the scene tree (objects, templates, life-cycle lists), the routine scheduler, the frame pacing state
// and the service registry. One Engine is "current" at a time (the app makes one; each test makes its
// own); the static helpers below (FindObjectOfType, Destroy, Instantiate, Time::...) act on it.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/FramePacing.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneTree.h"
#include "engine/core/ServiceRegistry.h"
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
  void SetScreenSize(int width, int height);  // the window backend calls this when the window is resized
  TimeState& time() { return time_; }
  Input& input() { return *input_; }
  SceneManager& scenes() { return *scenes_; }
  KeyValueStore& store() { return *store_; }
  SceneTree& tree() { return tree_; }
  const SceneTree& tree() const { return tree_; }
  RoutineScheduler& routines() { return routines_; }
  FramePacing& pacing() { return pacing_; }
  ServiceRegistry& services() { return services_; }
  TransformChanges& transformChanges() { return transformChanges_; }

  // --- the frame loop
  void Step(float realDelta);                               // one frame with the given real delta in seconds
  void StepFrames(int n, float fixedDelta = 1.0f / 60.0f);  // n frames of a fixed delta (headless runs, tests)
  // Runs until the condition holds or maxFrames pass; true if it held.
  bool StepUntil(const std::function<bool()>& condition, int maxFrames, float fixedDelta = 1.0f / 60.0f);
  // Runs fn on the main thread in the next frame, after physics (any thread may post); work posted and
  // not yet run. Queued work makes that frame due (needsNextFrame), and the wake handler, when set, is
  // called from the posting thread after each post, so a loop asleep until input wakes for it (the
  // window pushes an event that ends its wait); empty to stop.
  void PostToMainThread(std::function<void()> fn);
  size_t pendingMainThreadWork() const;
  void SetMainThreadWakeHandler(std::function<void()> wake);
  // The earliest game time (Time::time()) at which a frame has work; +infinity when none.
  double NextWakeTime() const;
  // A routine, a creation or destruction step or work posted to the main thread needs the next frame.
  bool needsNextFrame() const {
    return tree_.HasPendingWork() || routines_.NeedsNextFrame() || pendingMainThreadWork() > 0;
  }
  // Moves the clocks on by seconds of real time without running a frame (the sleep between frames).
  void AdvanceIdle(double seconds);
  // The spans AdvanceIdle added since the last frame ended, in order (a recording keeps them, so a
  // replay moves the clocks exactly as the window did).
  const std::vector<double>& idleSinceLastFrame() const { return idleSpans_; }
  // True while Step runs (from its first hook to its last): scene switches asked for now wait for the
  // frame's switch point.
  bool inFrame() const { return inFrame_; }
  // Destroys the scene's objects (those not kept alive); never from inside a frame (SceneManager).
  void UnloadSceneObjects();

  // --- quitting: asked by the game, or from outside the process (SIGTERM, SIGINT) through
  // NoteQuitSignal, which only stores the number and so is safe inside a signal handler. Every engine's
  // frame loop stops at the end of the frame it is in. ClearQuitSignal is for tests.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_ || quitSignal() != 0; }
  static void NoteQuitSignal(int signal);
  static int quitSignal();  // the signal that asked to quit; 0 when none
  static void ClearQuitSignal();

 private:
  void DrainMainThreadQueue();

  EngineConfig config_;
  TimeState time_;
  TransformChanges transformChanges_;  // before the objects: outlives every transform
  FramePacing pacing_{time_, transformChanges_};
  ServiceRegistry services_;
  RoutineScheduler routines_{time_};
  SceneTree tree_{time_, services_, routines_};
  std::vector<double> idleSpans_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<KeyValueStore> store_;
  mutable std::mutex mainQueueMutex_;
  std::vector<std::function<void()>> mainQueue_;
  std::function<void()> mainThreadWake_;
  bool quitRequested_ = false;
  bool inFrame_ = false;
  int frameDepth_ = 0;  // inside the part of a frame where components run (asserted on by the guards)
  Engine* previous_ = nullptr;
};

// Shorthands on the current engine, in the style game code expects.
inline GameObject* Instantiate(const GameObject& t, Vector3 pos, float rot, Transform* parent = nullptr) {
  return Engine::Current().tree().Instantiate(t, pos, rot, parent);
}
inline GameObject* Instantiate(const GameObject& t, Transform* parent = nullptr) {
  return Engine::Current().tree().Instantiate(t, parent);
}
inline void Destroy(GameObject* go, float delay = 0) { Engine::Current().tree().Destroy(go, delay); }
inline void Destroy(Component* c) { Engine::Current().tree().Destroy(c); }
inline void DontDestroyOnLoad(GameObject* go) { Engine::Current().tree().DontDestroyOnLoad(go); }
inline GameObject* CreateGameObject(std::string name, Transform* parent = nullptr) {
  return Engine::Current().tree().CreateGameObject(std::move(name), parent);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current().tree().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Engine::Current().tree().FindObjectsOfType<T>(includeInactive);
}

}  // namespace eng
