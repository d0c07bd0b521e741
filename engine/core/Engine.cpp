#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <iterator>
#include <limits>

#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace eng {

namespace {
Engine* g_current = nullptr;
volatile std::sig_atomic_t g_quitSignal = 0;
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
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  std::vector<GameObject*> roots;
  for (auto& r : roots_) roots.push_back(r.get());
  for (GameObject* go : roots) CallDestroyHooks(go);
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  roots_.clear();
  templates_.clear();
  updateList_.clear();
  tickList_.clear();
  serviceOrder_.clear();
  // One by one, in the map's order: a service going away no longer answers FindService, the others
  // still do.
  for (auto it = services_.begin(); it != services_.end();) {
    std::replace(serviceById_.begin(), serviceById_.end(), it->second.get(), static_cast<EngineService*>(nullptr));
    it = services_.erase(it);
  }
  g_current = previous_;
}

size_t Engine::NextServiceId() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
  auto go = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = go.get();
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(std::move(go));
    raw->SetInScene(parent->gameObject()->inScene());
  } else {
    roots_.push_back(std::move(go));
    raw->SetInScene(true);
  }
  raw->RefreshActive();
  return raw;
}

GameObject* Engine::CreateTemplate(std::string name) {
  templates_.push_back(std::make_unique<GameObject>(std::move(name)));
  return templates_.back().get();
}

Object* RefRemap::Find(const Object* from) const {
  constexpr size_t kScanLimit = 32;
  if (entries_.size() <= kScanLimit) {
    for (size_t i = entries_.size(); i-- > 0;)  // the last one added wins
      if (entries_[i].first == from) return entries_[i].second;
    return nullptr;
  }
  auto byKey = [](const std::pair<const Object*, Object*>& a, const std::pair<const Object*, Object*>& b) {
    return std::less<const Object*>()(a.first, b.first);
  };
  if (!sorted_) {
    std::stable_sort(entries_.begin(), entries_.end(), byKey);  // equal keys keep the order they came in
    sorted_ = true;
  }
  auto it = std::upper_bound(entries_.begin(), entries_.end(), std::pair<const Object*, Object*>(from, nullptr), byKey);
  if (it == entries_.begin() || std::prev(it)->first != from) return nullptr;
  return std::prev(it)->second;
}

std::unique_ptr<GameObject> Engine::CloneHierarchy(const GameObject& src, RefRemap& remap,
                                                   std::vector<std::pair<const Component*, Component*>>& pairs) {
  auto go = std::make_unique<GameObject>(src.name(), src.components_.size());
  go->activeSelf_ = src.activeSelf_;
  Transform* t = go->transform_;
  t->localPosition_ = src.transform_->localPosition_;
  t->localRotation_ = src.transform_->localRotation_;
  t->localScale_ = src.transform_->localScale_;
  remap.Add(&src, go.get());
  remap.Add(src.transform_, t);
  for (auto& c : src.components_) {
    if (c.get() == src.transform_) continue;
    auto copy = c->Clone();
    pairs.emplace_back(c.get(), copy.get());
    remap.Add(c.get(), copy.get());
    copy->gameObject_ = go.get();
    go->components_.push_back(std::move(copy));
  }
  for (auto& ch : src.transform_->children_) {
    auto child = CloneHierarchy(*ch, remap, pairs);
    child->transform_->parent_ = t;
    t->children_.push_back(std::move(child));
  }
  return go;
}

GameObject* Engine::Instantiate(const GameObject& original, Vector3 position, float rotation, Transform* parent) {
  return InstantiateImpl(original, parent, &position, rotation);
}

GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
  return InstantiateImpl(original, parent, nullptr, 0);
}

GameObject* Engine::InstantiateLocal(const GameObject& original, Transform* parent, Vector3 localPosition,
                                     float localRotation) {
  return InstantiateImpl(original, parent, &localPosition, localRotation, /*local=*/true);
}

GameObject* Engine::InstantiateImpl(const GameObject& original, Transform* parent, const Vector3* position,
                                    float rotation, bool local) {
  // The scratch lists of the last copy are reused (taken here, so a copy made from inside a copy's
  // hooks gets lists of its own).
  RefRemap remap = std::move(remapScratch_);
  remap.Clear();
  std::vector<std::pair<const Component*, Component*>> pairs = std::move(pairsScratch_);
  pairs.clear();
  auto copy = CloneHierarchy(original, remap, pairs);
  for (auto& [from, to] : pairs) to->RemapRefs(remap);
  remapScratch_ = std::move(remap);
  pairsScratch_ = std::move(pairs);
  GameObject* raw = copy.get();
  bool inScene = parent ? parent->gameObject()->inScene() : true;
  if (parent) {
    raw->transform_->parent_ = parent;
    parent->children_.push_back(std::move(copy));
  } else {
    roots_.push_back(std::move(copy));
  }
  if (position && local) {
    raw->transform_->SetLocalPosition(*position);
    raw->transform_->SetLocalRotation(rotation);
  } else if (position) {
    raw->transform_->SetPosition(*position);
    raw->transform_->SetRotation(rotation);
  }
  // Creation steps run only now, with the copy placed and every reference remapped.
  if (inScene) {
    raw->SetInScene(true);
    raw->RefreshActive();
  }
  return raw;
}

void Engine::Destroy(GameObject* go, float delay) {
  if (!go || go->pendingDestroy_) return;
  if (delay > 0) {
    delayedDestroy_.push_back({Ref<GameObject>(go), time_.time + delay});
    return;
  }
  go->pendingDestroy_ = true;
  ++destroyMarks_;
  destroyQueue_.emplace_back(go);
}

void Engine::Destroy(Component* c) {
  if (!c) return;
  if (c == c->gameObject()->transform()) {
    Log::Error("Cannot destroy the Transform of {0}", c->name());
    return;
  }
  componentDestroyQueue_.emplace_back(c);
}

void Engine::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  // Only a root can be kept alive; like other engines, a child takes its root with it.
  Transform* t = go->transform();
  while (t->parent()) t = t->parent();
  t->gameObject()->dontDestroyOnLoad_ = true;
}

std::vector<GameObject*> Engine::SceneRoots() const {
  std::vector<GameObject*> out;
  for (auto& r : roots_) out.push_back(r.get());
  return out;
}

GameObject* Engine::Find(std::string_view name) const {
  for (Component* c : updateList_)
    if (c && c == c->gameObject()->transform() && c->gameObject()->activeInHierarchy() &&
        c->gameObject()->name() == name)
      return c->gameObject();
  return nullptr;
}

std::unique_ptr<GameObject> Engine::DetachOwned(GameObject* go) {
  Transform* p = go->transform_->parent_;
  auto& list = p ? p->children_ : (go->inScene() ? roots_ : templates_);
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == go) {
      auto owned = std::move(*it);
      list.erase(it);
      go->transform_->parent_ = nullptr;
      return owned;
    }
  return nullptr;
}

void Engine::AttachRoot(std::unique_ptr<GameObject> go) {
  (go->inScene() ? roots_ : templates_).push_back(std::move(go));
}

// ---------------------------------------------------------------- lifecycle

void Engine::BeginBuild() { ++buildDepth_; }

void Engine::EndBuild() {
  if (buildDepth_ == 0 || --buildDepth_ > 0) return;
  // Creation steps of everything the builder made, in creation order.
  auto pending = std::move(pendingAwake_);
  pendingAwake_.clear();
  for (auto& r : pending)
    if (Component* c = r.get(); c && !c->awoken_ && c->gameObject()->activeInHierarchy()) Awaken(*c);
}

void Engine::OnComponentAttached(Component& c) {
  if (!c.registered_) {
    c.registered_ = true;
    c.updateIndex_ = updateList_.size();
    updateList_.push_back(&c);
    if (c.wantsUpdate_) {
      c.tickIndex_ = tickList_.size();
      tickList_.push_back(&c);
    }
  }
  if (c.gameObject()->activeInHierarchy()) OnBecameActive(c);
}

void Engine::Awaken(Component& c) {
  if (buildDepth_ > 0) {
    pendingAwake_.emplace_back(&c);
    return;
  }
  c.awoken_ = true;
  Ref<Component> alive(&c);
  c.Awake();
  if (!alive || !c.isActiveAndEnabled() || c.enabledCalled_) return;
  c.enabledCalled_ = true;
  c.OnEnable();
  if (alive && !c.started_) pendingStart_.emplace_back(&c);
}

void Engine::OnBecameActive(Component& c) {
  if (!c.awoken_) {
    Awaken(c);
    return;
  }
  if (c.enabled_ && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    Ref<Component> alive(&c);
    c.OnEnable();
    if (alive && !c.started_) pendingStart_.emplace_back(&c);
  }
}

void Engine::OnBecameInactive(Component& c) {
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.OnDisable();
  }
  // Deactivating an object ends its routines, as engines of this kind do.
  StopRoutinesOf(c);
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
  if (!wakeTimes_.empty()) {
    // Wake-up times that have come: this frame is drawn for them.
    size_t before = wakeTimes_.size();
    wakeTimes_.erase(std::remove_if(wakeTimes_.begin(), wakeTimes_.end(), [&](double t) { return t <= time_.time; }),
                     wakeTimes_.end());
    if (wakeTimes_.size() != before) redrawRequested_ = true;
  }

  // Services are walked by index throughout: a hook may create another service on first use.
  inFrame_ = true;
  // 1. Input first: every later step of this frame sees the same presses and positions.
  ++frameDepth_;
  input_->BeginFrame();
  for (size_t si = 0; si < serviceOrder_.size(); ++si) serviceOrder_[si]->OnBeginFrame();
  // 2. First-frame steps, so a component's Start always runs before its first Update.
  RunStarts();
  // 3. Updates in creation order.
  RunUpdates();
  // 4. Routines after updates, so a routine sees the state this frame's updates left.
  RunRoutines();
  // 5-6. Tweens, then physics: contacts are found from the positions updates, routines and tweens set.
  for (size_t si = 0; si < serviceOrder_.size(); ++si) serviceOrder_[si]->OnTweens(time_.deltaTime);
  for (size_t si = 0; si < serviceOrder_.size(); ++si) serviceOrder_[si]->OnPhysics();
  // 7. Work handed over from other threads (ads answers, finished loading steps) joins here, on the
  //    main thread.
  DrainMainThreadQueue();
  // 8. Rendering sees the frame's final state (in a window, only when something may look different).
  lastFrameBusy_ = BusyNow();
  redrawRequested_ = false;  // asked for from here on (a scene switch below): the next frame draws
  if (lastFrameBusy_ || !drawOnlyWhenBusy_) {
    ++framesDrawn_;
    for (size_t si = 0; si < serviceOrder_.size(); ++si) serviceOrder_[si]->OnRender();
  }
  --frameDepth_;
  // 9. Destruction last, so nothing this frame touches a freed object.
  FlushDestroyQueue();
  // 10. The switch point: a scene switch asked for anywhere in this frame (LoadScene, or
  //     LoadSceneImmediate from inside the frame) or a background load whose activation is allowed
  //     happens here and only here, when no component of the old scene is running any more. The new
  //     scene's creation steps run now; its first Start and Update come in the next frame.
  scenes_->ProcessPending();
  FlushDestroyQueue();
  for (size_t si = 0; si < serviceOrder_.size(); ++si) serviceOrder_[si]->OnEndFrame();
  if (!transformChanges_.drainedByPhysics) transformChanges_.Drain();
  changesAtFrameStart_ = transformChanges_.changes;
  idleSpans_.clear();
  inFrame_ = false;
}

// ---------------------------------------------------------------- frame pacing

bool Engine::BusyNow() {
  bool world = redrawRequested_ || transformChanges_.changes != changesAtFrameStart_;
  bool busy = world;
  // Every source is asked, so each sees one call per frame.
  for (size_t i = 0; i < busySources_.size(); ++i)
    if (busySources_[i].busy()) {
      busy = true;
      if (!busySources_[i].interfaceOnly) world = true;
    }
  lastFrameInterfaceOnly_ = busy && !world;
  return busy;
}

int Engine::AddBusySource(std::function<bool()> busy, bool interfaceOnly) {
  int id = nextBusySourceId_++;
  busySources_.push_back(BusySource{id, std::move(busy), interfaceOnly});
  return id;
}

void Engine::RemoveBusySource(int id) {
  busySources_.erase(std::remove_if(busySources_.begin(), busySources_.end(),
                                    [id](const BusySource& s) { return s.id == id; }),
                     busySources_.end());
}

void Engine::WakeAt(double gameTime) {
  // Game time stands still while held, so a later time would never come; the frames keep coming while
  // held (FramePacer), and this one is drawn.
  if (time_.held || !(gameTime > time_.time)) {  // due already (or not a number): the next frame handles it
    redrawRequested_ = true;
    return;
  }
  wakeTimes_.push_back(gameTime);
}

bool Engine::needsNextFrame() const {
  if (!pendingStart_.empty() || !destroyQueue_.empty() || !componentDestroyQueue_.empty()) return true;
  for (const RoutineEntry& r : routines_)
    if (r.handle && r.handle.promise().wait != Routine::promise_type::Wait::Seconds) return true;
  return false;
}

double Engine::NextWakeTime() const {
  double next = std::numeric_limits<double>::infinity();
  for (const RoutineEntry& r : routines_)
    if (r.handle && r.handle.promise().wait == Routine::promise_type::Wait::Seconds)
      next = std::min(next, r.handle.promise().wakeTime);
  for (const DelayedDestroy& d : delayedDestroy_) next = std::min(next, d.when);
  for (double t : wakeTimes_) next = std::min(next, t);
  return next;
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

void Engine::RunStarts() {
  if (pendingStart_.empty()) return;
  std::vector<Ref<Component>> pending;
  pending.swap(pendingStart_);
  for (auto& r : pending) {
    Component* c = r.get();
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again by its next OnEnable
    c->started_ = true;
    c->Start();
  }
  // The list keeps its room for the next board's thousands of components, unless a Start queued more.
  pending.clear();
  if (pendingStart_.empty()) pendingStart_.swap(pending);
}

void Engine::RunUpdates() {
  // Components added during this loop wait for the next frame (their Start comes first).
  size_t n = tickList_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = tickList_[i];
    if (!c) continue;
    if (!c->wantsUpdate_) {  // its Update is the empty default, which said so on its first call
      DropFromTickList(*c);
      continue;
    }
    if (c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_) c->Update();
  }
}

void Engine::DropFromTickList(Component& c) {
  if (c.tickIndex_ == static_cast<size_t>(-1)) return;
  tickList_[c.tickIndex_] = nullptr;
  c.tickIndex_ = static_cast<size_t>(-1);
  ++tickListNulls_;
}

void Engine::PostToMainThread(std::function<void()> fn) {
  std::lock_guard lock(mainQueueMutex_);
  mainQueue_.push_back(std::move(fn));
}

size_t Engine::pendingMainThreadWork() {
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

// ---------------------------------------------------------------- destruction

void Engine::CallDestroyHooks(GameObject* go) {
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    StopRoutinesOf(*c);
  }
  for (size_t i = 0; i < go->transform_->children_.size(); ++i) CallDestroyHooks(go->transform_->children_[i].get());
}

void Engine::ReleaseComponent(Component* c) {
  for (size_t si = 0; si < serviceOrder_.size(); ++si) serviceOrder_[si]->OnComponentDestroyed(*c);
  StopRoutinesOf(*c);
  c->MarkDead();
  if (c->registered_) {
    updateList_[c->updateIndex_] = nullptr;
    ++updateListNulls_;
    DropFromTickList(*c);
    c->registered_ = false;
  }
}

void Engine::DestroyNow(GameObject* go) {
  CallDestroyHooks(go);
  // Mark the whole hierarchy dead before freeing it, so every Ref reads null from here on.
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (size_t si = 0; si < serviceOrder_.size(); ++si) serviceOrder_[si]->OnGameObjectDestroyed(*g);
    for (auto& c : g->components_) ReleaseComponent(c.get());
    g->MarkDead();
    for (auto& ch : g->transform_->children_) stack.push_back(ch.get());
  }
  auto owned = DetachOwned(go);
  owned.reset();
}

void Engine::FlushDestroyQueue() {
  for (auto& d : delayedDestroy_)
    if (d.target && time_.time >= d.when) Destroy(d.target.get());
  delayedDestroy_.erase(std::remove_if(delayedDestroy_.begin(), delayedDestroy_.end(),
                                       [&](const DelayedDestroy& d) { return !d.target || d.target->pendingDestroy(); }),
                        delayedDestroy_.end());
  // Destruction steps may destroy more; keep going until the queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      if (c->awoken_) c->OnDestroy();
      ReleaseComponent(c);
      auto& list = c->gameObject_->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }), list.end());
    }
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& r : objs)
      if (GameObject* go = r.get()) DestroyNow(go);
  }
  // Sweep stopped routines.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const RoutineEntry& e) { return !e.handle; }),
                  routines_.end());
  // Compact the update list once it is mostly holes.
  if (updateListNulls_ > 64 && updateListNulls_ * 2 > updateList_.size()) {
    size_t w = 0;
    for (size_t i = 0; i < updateList_.size(); ++i)
      if (Component* c = updateList_[i]) {
        c->updateIndex_ = w;
        updateList_[w++] = c;
      }
    updateList_.resize(w);
    updateListNulls_ = 0;
  }
  if (tickListNulls_ > 64 && tickListNulls_ * 2 > tickList_.size()) {
    size_t w = 0;
    for (size_t i = 0; i < tickList_.size(); ++i)
      if (Component* c = tickList_[i]) {
        c->tickIndex_ = w;
        tickList_[w++] = c;
      }
    tickList_.resize(w);
    tickListNulls_ = 0;
  }
}

void Engine::UnloadSceneObjects() {
  // Tearing the scene down under a running component frees it while it runs; LoadScene waits for the
  // end of the frame instead.
  ENG_ASSERT(frameDepth_ == 0, "scene objects unloaded from inside a frame");
  std::vector<GameObject*> doomed;
  for (auto& r : roots_)
    if (!r->dontDestroyOnLoad_) doomed.push_back(r.get());
  for (GameObject* go : doomed) {
    go->pendingDestroy_ = true;
    ++destroyMarks_;
    DestroyNow(go);
  }
  FlushDestroyQueue();
}

// ---------------------------------------------------------------- routines

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = Wait::Seconds;
  wakeTime = Engine::Current().time().time + static_cast<double>(w.seconds);
  return {};
}

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
  if (!owner.gameObject() || !owner.gameObject()->activeInHierarchy()) {
    Log::Warning("Routine not started: {0} is inactive", owner.name());
    return {};
  }
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint64_t id = nextRoutineId_++;
  routines_.push_back({id, Ref<Component>(&owner), h, 0});
  size_t index = routines_.size() - 1;
  // Like other engines, a routine runs up to its first wait at once.
  uint64_t outer = std::exchange(runningRoutine_, id);
  ResumeAt(index);
  runningRoutine_ = outer;
  for (auto& e : routines_)
    if (e.id == id && e.stopRequested && e.handle) {
      e.handle.destroy();
      e.handle = {};
    }
  return RoutineHandle{id};
}

void Engine::ResumeAt(size_t index) {
  Routine::Handle h = routines_[index].handle;
  uint64_t id = routines_[index].id;
  h.resume();
  // The vector may have grown while the routine ran; find the entry again by id.
  for (size_t i = std::min(index, routines_.size() - 1);; --i) {
    if (routines_[i].id == id) {
      if (h.done()) {
        h.destroy();
        routines_[i].handle = {};
      } else {
        routines_[i].suspendedFrame = time_.frameCount;
      }
      return;
    }
    if (i == 0) break;
  }
}

void Engine::StopRoutine(RoutineHandle handle) {
  for (auto& e : routines_)
    if (e.id == handle.id && e.handle) {
      if (e.id == runningRoutine_) {
        e.stopRequested = true;  // it is running right now; it ends when it next waits
        return;
      }
      e.handle.destroy();
      e.handle = {};
    }
}

void Engine::StopRoutinesOf(const Component& owner) {
  for (auto& e : routines_)
    if (e.handle && e.owner.raw() == &owner) {
      if (e.id == runningRoutine_) {
        e.stopRequested = true;
        continue;
      }
      e.handle.destroy();
      e.handle = {};
    }
}

bool Engine::IsRoutineRunning(RoutineHandle handle) const {
  if (!handle) return false;
  for (const RoutineEntry& e : routines_)
    if (e.id == handle.id) return e.handle && !e.stopRequested;
  return false;
}

size_t Engine::routineCount() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return bool(e.handle); }));
}

void Engine::RunRoutines() {
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = routines_[i];
    if (!e.handle) continue;
    if (!e.owner) {
      e.handle.destroy();
      e.handle = {};
      continue;
    }
    auto& p = e.handle.promise();
    bool ready = false;
    switch (p.wait) {
      case Routine::promise_type::Wait::None:
      case Routine::promise_type::Wait::Frame: ready = time_.frameCount > e.suspendedFrame; break;
      case Routine::promise_type::Wait::Seconds: ready = time_.time >= p.wakeTime; break;
      case Routine::promise_type::Wait::Until: ready = !p.until || p.until(); break;
    }
    if (!ready) continue;
    runningRoutine_ = e.id;
    ResumeAt(i);
    runningRoutine_ = 0;
    // Stopped from inside itself: end it now that it is suspended.
    RoutineEntry& again = routines_[i];
    if (again.stopRequested && again.handle) {
      again.handle.destroy();
      again.handle = {};
    }
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const RoutineEntry& e) { return !e.handle; }),
                  routines_.end());
}

}  // namespace eng
