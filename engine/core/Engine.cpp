#include "engine/core/Engine.h"

#include <algorithm>
#include <csignal>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"

namespace eng {

namespace {
Engine* g_current = nullptr;
volatile std::sig_atomic_t g_quitSignal = 0;

// Runs a hook of every service, in the order they were made (by index: a hook may make another, and
// order() grows under it).
template <class Hook>
void ForEachService(const ServiceRegistry& services, Hook hook) {
  const auto& order = services.order();
  for (size_t si = 0; si < order.size(); ++si) hook(*order[si]);
}
}  // namespace

void Engine::NoteQuitSignal(int signal) { g_quitSignal = signal; }
int Engine::quitSignal() { return g_quitSignal; }
void Engine::ClearQuitSignal() { g_quitSignal = 0; }

Engine& Engine::Current() { return *g_current; }
bool Engine::HasCurrent() { return g_current != nullptr; }

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  previous_ = g_current;
  g_current = this;
  input_ = std::make_unique<Input>();
  scenes_ = std::make_unique<SceneManager>(*this);
  store_ = std::make_unique<KeyValueStore>(config_.dataDir);
}

Engine::~Engine() {
  // A background load's worker posts into the main-thread queue: it ends before anything goes.
  scenes_->CancelBackgroundLoad();
  // Routines first (their frames may hold refs), then every object with its destruction step, then the
  // services the objects' components talked to.
  routines_.Clear();
  tree_.CallDestroyHooksOnAll();
  routines_.Clear();
  tree_.Clear();
  services_.Clear();
  g_current = previous_;
}

void Engine::SetScreenSize(int width, int height) {
  config_.screenWidth = width;
  config_.screenHeight = height;
}

void Engine::UnloadSceneObjects() {
  // Tearing the scene down under a running component frees it while it runs; LoadScene waits for the
  // end of the frame instead.
  ENG_ASSERT(frameDepth_ == 0, "scene objects unloaded from inside a frame");
  tree_.UnloadSceneObjects();
}

// ---------------------------------------------------------------- the frame

void Engine::Step(float realDelta) {
  ENG_ASSERT(frameDepth_ == 0, "Engine::Step called from inside a frame");
  if (realDelta < 0) realDelta = 0;
  // The delta is capped so a long hitch cannot move anything far enough to pass through something.
  float capped = std::min(realDelta, TimeState::kMaxDelta);
  ++time_.frameCount;
  time_.unscaledDeltaTime = capped;
  time_.deltaTime = time_.held ? 0.0f : capped * time_.timeScale;
  time_.unscaledTime += capped;
  time_.time += time_.deltaTime;
  pacing_.BeginFrame();  // wake-up times that have come: this frame is drawn for them

  // Services are walked by index throughout: a hook may create another service on first use.
  inFrame_ = true;
  // 1. Input first: every later step of this frame sees the same presses and positions.
  ++frameDepth_;
  input_->BeginFrame(time_.unscaledTime);
  ForEachService(services_, [](EngineService& s) { s.OnBeginFrame(); });
  // 2. First-frame steps, so a component's Start always runs before its first Update.
  tree_.RunStarts();
  // 3. Updates in creation order.
  tree_.RunUpdates();
  // 4. Routines after updates, so a routine sees the state this frame's updates left.
  routines_.RunDue();
  // 5-6. Tweens, then physics: contacts are found from the positions updates, routines and tweens set.
  ForEachService(services_, [this](EngineService& s) { s.OnTweens(time_.deltaTime); });
  ForEachService(services_, [](EngineService& s) { s.OnPhysics(); });
  // 7. Work handed over from other threads (ads answers, finished loading steps) joins here, on the
  //    main thread.
  DrainMainThreadQueue();
  // 8. Rendering sees the frame's final state (in a window, only when something may look different).
  if (pacing_.DecideDraw()) ForEachService(services_, [](EngineService& s) { s.OnRender(); });
  --frameDepth_;
  // 9. Destruction last, so nothing this frame touches a freed object.
  tree_.FlushDestroyQueue();
  // 10. The switch point: a scene switch asked for anywhere in this frame (LoadScene, or
  //     LoadSceneImmediate from inside the frame) or a background load whose activation is allowed
  //     happens here and only here, when no component of the old scene is running any more. The new
  //     scene's creation steps run now; its first Start and Update come in the next frame.
  scenes_->ProcessPending();
  tree_.FlushDestroyQueue();
  ForEachService(services_, [](EngineService& s) { s.OnEndFrame(); });
  if (!transformChanges_.drainedByPhysics) transformChanges_.Drain();
  pacing_.EndFrame();
  idleSpans_.clear();
  inFrame_ = false;
}

// ---------------------------------------------------------------- frame pacing

double Engine::NextWakeTime() const {
  return std::min({routines_.NextWakeTime(), tree_.NextDelayedDestroy(), pacing_.NextWakeTime()});
}

void Engine::AdvanceIdle(double seconds) {
  if (!(seconds > 0)) return;
  idleSpans_.push_back(seconds);
  time_.unscaledTime += seconds;
  if (!time_.held) time_.time += seconds * static_cast<double>(time_.timeScale);
}

void Engine::StepFrames(int n, float fixedDelta) {
  for (int i = 0; i < n && !quitRequested(); ++i) Step(fixedDelta);
}

bool Engine::StepUntil(const std::function<bool()>& condition, int maxFrames, float fixedDelta) {
  for (int i = 0; i < maxFrames && !quitRequested(); ++i) {
    if (condition()) return true;
    Step(fixedDelta);
  }
  return condition();
}

void Engine::PostToMainThread(std::function<void()> fn) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mainQueueMutex_);
    mainQueue_.push_back(std::move(fn));
    wake = mainThreadWake_;
  }
  if (wake) wake();
}

void Engine::SetMainThreadWakeHandler(std::function<void()> wake) {
  std::lock_guard lock(mainQueueMutex_);
  mainThreadWake_ = std::move(wake);
}

size_t Engine::pendingMainThreadWork() const {
  std::lock_guard lock(mainQueueMutex_);
  return mainQueue_.size();
}

void Engine::DrainMainThreadQueue() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(mainQueueMutex_);
    work.swap(mainQueue_);
  }
  for (auto& fn : work) fn();
}

}  // namespace eng
