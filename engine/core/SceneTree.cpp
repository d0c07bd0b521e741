/*
 * Builds, copies, updates and destroys the hierarchy of game objects, and calls the components'
 * hooks at the right moments. A component goes through Awake and OnEnable when it becomes active,
 * or at the outermost EndBuild while a build is on, then Start in RunStarts, then Update in
 * RunUpdates. Destroy only marks and queues; FlushDestroyQueue later runs the hooks, marks the
 * targets dead and frees them. Parents own their children, roots_ and templates_ own the rest, and
 * the update lists hold plain pointers that are cleared to null before a component is freed.
 */
#include "engine/core/SceneTree.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/ServiceRegistry.h"

namespace eng {

// Keys A, B, A with copies 1, 2, 3 would sort to A1, A3, B2: upper_bound for A stops at B2, and
// the entry before it is A3, the last one added, just as the backward scan finds.
Object* RefRemap::Find(const Object* from) const {
  constexpr size_t kScanLimit = 32;
  if (entries_.size() <= kScanLimit) {
    for (size_t i = entries_.size(); i-- > 0;)  // the last one added wins
      if (entries_[i].first == from) return entries_[i].second;
    return nullptr;
  }
  // std::less gives a total order over unrelated pointers, which the plain < operator does not
  // promise.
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

GameObject* SceneTree::CreateGameObject(std::string name, Transform* parent) {
  auto go = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = go.get();
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(std::move(go));
    NoteStructureEdit();
    raw->SetInScene(parent->gameObject()->inScene());
  } else {
    roots_.push_back(std::move(go));
    raw->SetInScene(true);
  }
  raw->RefreshActive();
  return raw;
}

GameObject* SceneTree::CreateTemplate(std::string name) {
  templates_.push_back(std::make_unique<GameObject>(std::move(name)));
  return templates_.back().get();
}

// Copies one object and, by recursion, its children, without running creation steps. References
// still point at the originals afterwards: a component may refer to an object that is copied
// later, so remapping has to wait until remap holds the whole hierarchy.
std::unique_ptr<GameObject> SceneTree::CloneHierarchy(const GameObject& src, RefRemap& remap,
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
    // The new object already has a transform, whose values were copied above; cloning this one too
    // would give it a second.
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

GameObject* SceneTree::Instantiate(const GameObject& original, Vector3 position, float rotation, Transform* parent) {
  return InstantiateImpl(original, parent, &position, rotation);
}

GameObject* SceneTree::Instantiate(const GameObject& original, Transform* parent) {
  return InstantiateImpl(original, parent, nullptr, 0);
}

GameObject* SceneTree::InstantiateLocal(const GameObject& original, Transform* parent, Vector3 localPosition,
                                        float localRotation) {
  return InstantiateImpl(original, parent, &localPosition, localRotation, /*local=*/true);
}

GameObject* SceneTree::InstantiateImpl(const GameObject& original, Transform* parent, const Vector3* position,
                                       float rotation, bool local) {
  // The scratch lists of the last copy are reused (taken here, so a copy made from inside a copy's
  // hooks gets lists of its own).
  RefRemap remap = std::move(remapScratch_);
  remap.Clear();
  std::vector<std::pair<const Component*, Component*>> pairs = std::move(pairsScratch_);
  pairs.clear();
  auto copy = CloneHierarchy(original, remap, pairs);
  // RemapRefs runs on the copies only, so the original keeps its references.
  for (auto& [from, to] : pairs) to->RemapRefs(remap);
  // The lists go back before the creation steps, so a copy made from one of those hooks can reuse
  // their room.
  remapScratch_ = std::move(remap);
  pairsScratch_ = std::move(pairs);
  GameObject* raw = copy.get();
  bool inScene = parent ? parent->gameObject()->inScene() : true;
  if (parent) {
    raw->transform_->parent_ = parent;
    parent->children_.push_back(std::move(copy));
    NoteStructureEdit();
  } else {
    roots_.push_back(std::move(copy));
  }
  // Without a position the copy keeps the local placement it took from the original.
  if (position && local) {
    raw->transform_->SetLocalPosition(*position);
    raw->transform_->SetLocalRotation(rotation);
  } else if (position) {
    raw->transform_->SetPosition(*position);
    raw->transform_->SetRotation(rotation);
  }
  // Creation steps run only now, with the copy placed and every reference remapped.
  if (inScene) {
    // Under a parent outside the scene, such as a template, this is skipped and the copy stays
    // dormant.
    raw->SetInScene(true);
    raw->RefreshActive();
  }
  return raw;
}

// Nothing is freed here, so callers may go on using the object until the queue is flushed. A
// delayed request does not mark the object: with a delay of 2 at time 10, FlushDestroyQueue calls
// Destroy again once the clock reaches 12, and an immediate Destroy before that still takes
// effect.
void SceneTree::Destroy(GameObject* go, float delay) {
  if (!go || go->pendingDestroy_) return;
  if (delay > 0) {
    delayedDestroy_.push_back({Ref<GameObject>(go), time_.time + delay});
    return;
  }
  go->pendingDestroy_ = true;
  ++destroyMarks_;
  NoteStructureEdit();
  destroyQueue_.emplace_back(go);
}

void SceneTree::Destroy(Component* c) {
  if (!c) return;
  if (c == c->gameObject()->transform()) {
    Log::Error("Cannot destroy the Transform of {0}", c->name());
    return;
  }
  // Queuing a component twice is harmless: the first pass marks it dead, so the second Ref reads
  // null and is skipped.
  componentDestroyQueue_.emplace_back(c);
}

void SceneTree::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  // Only a root can be kept alive; like other engines, a child takes its root with it.
  Transform* t = go->transform();
  while (t->parent()) t = t->parent();
  t->gameObject()->dontDestroyOnLoad_ = true;
}

std::vector<GameObject*> SceneTree::SceneRoots() const {
  std::vector<GameObject*> out;
  for (auto& r : roots_) out.push_back(r.get());
  return out;
}

// The transform stands for its object, so an object is compared once and not once per component.
// Among equal names the one registered first wins.
GameObject* SceneTree::Find(std::string_view name) const {
  for (Component* c : updateList_)
    if (c && c == c->gameObject()->transform() && c->gameObject()->activeInHierarchy() &&
        c->gameObject()->name() == name)
      return c->gameObject();
  return nullptr;
}

// Hands ownership to the caller, who frees the object or attaches it elsewhere; dropping the
// result destroys the hierarchy. Null means it was not in the list it should belong to.
std::unique_ptr<GameObject> SceneTree::DetachOwned(GameObject* go) {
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

// Uses the same inScene test as DetachOwned, so a root is later looked for in the list it was put
// in.
void SceneTree::AttachRoot(std::unique_ptr<GameObject> go) {
  (go->inScene() ? roots_ : templates_).push_back(std::move(go));
}

void SceneTree::EndBuild() {
  // Builds can nest, and only the outermost end releases the held creation steps.
  if (buildDepth_ == 0 || --buildDepth_ > 0) return;
  // Creation steps of everything the builder made, in creation order.
  auto pending = std::move(pendingAwake_);
  pendingAwake_.clear();
  // An earlier hook in this loop may have destroyed, awoken or deactivated a queued component. One
  // that is inactive now is awoken when it next becomes active.
  for (auto& r : pending)
    if (Component* c = r.get(); c && !c->awoken_ && c->gameObject()->activeInHierarchy()) Awaken(*c);
}

void SceneTree::OnComponentAttached(Component& c) {
  if (!c.registered_) {
    c.registered_ = true;
    // The stored index lets ReleaseComponent clear the slot without a search.
    c.updateIndex_ = updateList_.size();
    updateList_.push_back(&c);
    if (c.wantsUpdate_) {
      c.tickIndex_ = tickList_.size();
      tickList_.push_back(&c);
      // tickRunnable_ runs parallel to tickList_, so both must grow, shrink and be renumbered
      // together.
      tickRunnable_.push_back(Runnable(c));
    }
  }
  if (c.gameObject()->activeInHierarchy()) OnBecameActive(c);
}

void SceneTree::Awaken(Component& c) {
  if (buildDepth_ > 0) {
    pendingAwake_.emplace_back(&c);
    return;
  }
  // Set before the hook, so that activation changes made inside Awake do not awaken the component
  // again.
  c.awoken_ = true;
  Ref<Component> alive(&c);
  c.Awake();
  // Awake may have destroyed or disabled the component, or already caused its OnEnable.
  // enabledCalled_ keeps OnEnable and OnDisable in pairs.
  if (!alive || !c.isActiveAndEnabled() || c.enabledCalled_) return;
  c.enabledCalled_ = true;
  c.OnEnable();
  if (alive && !c.started_) pendingStart_.push_back(std::move(alive));  // the same reference, not another
}

void SceneTree::OnBecameActive(Component& c) {
  OnRunnableChanged(c);
  if (!c.awoken_) {
    Awaken(c);
    return;
  }
  if (c.enabled_ && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    Ref<Component> alive(&c);
    c.OnEnable();
    if (alive && !c.started_) pendingStart_.push_back(std::move(alive));
  }
}

void SceneTree::OnBecameInactive(Component& c) {
  OnRunnableChanged(c);
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.OnDisable();
  }
  // Deactivating an object ends its routines, as engines of this kind do.
  routines_.StopAllOf(c);
}

void SceneTree::RunStarts() {
  if (pendingStart_.empty()) return;
  std::vector<Ref<Component>> pending;
  // Swapping first leaves pendingStart_ free for components queued by a Start; those wait for the
  // next call.
  pending.swap(pendingStart_);
  for (auto& r : pending) {
    Component* c = r.get();
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again by its next OnEnable
    c->started_ = true;
    OnRunnableChanged(*c);
    c->Start();
  }
  // The list keeps its room for the next board's thousands of components, unless a Start queued more.
  pending.clear();
  if (pendingStart_.empty()) pendingStart_.swap(pending);
}

void SceneTree::RunUpdates() {
  // Components added during this loop wait for the next frame (their Start comes first).
  size_t n = tickList_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!tickRunnable_[i]) continue;  // a freed slot, or not started, disabled or inactive
    Component* c = tickList_[i];
    c->Update();
    // The empty default said so on its first call: it is not called again. (Only that Update clears
    // the flag, so dropping it now is dropping it at its next turn.) A component freed meanwhile has
    // left its slot.
    if (tickList_[i] == c && !c->wantsUpdate_) DropFromTickList(*c);
  }
}

// The slot is emptied, not erased, so the indices of other components and a running RunUpdates
// loop stay valid. An index of -1 means no slot, which makes a second call do nothing.
void SceneTree::DropFromTickList(Component& c) {
  if (c.tickIndex_ == static_cast<size_t>(-1)) return;
  tickList_[c.tickIndex_] = nullptr;
  tickRunnable_[c.tickIndex_] = 0;
  c.tickIndex_ = static_cast<size_t>(-1);
  ++tickListNulls_;
}

// Runs the hooks from parent to children while the whole hierarchy is still alive. The loops go by
// index because a hook may add components or children, which would invalidate iterators.
void SceneTree::CallDestroyHooks(GameObject* go) {
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    routines_.StopAllOf(*c);
  }
  for (size_t i = 0; i < go->transform_->children_.size(); ++i) CallDestroyHooks(go->transform_->children_[i].get());
}

// Services are told first, while Refs to the component still read as live. Routines are stopped
// after that, which also ends one started by a service's hook. The caller frees the memory.
void SceneTree::ReleaseComponent(Component* c) {
  const auto& services = services_.order();  // by index: a hook may make another service
  for (size_t si = 0; si < services.size(); ++si) services[si]->OnComponentDestroyed(*c);
  routines_.StopAllOf(*c);
  c->MarkDead();
  if (c->registered_) {
    updateList_[c->updateIndex_] = nullptr;
    ++updateListNulls_;
    DropFromTickList(*c);
    c->registered_ = false;
  }
}

void SceneTree::DestroyNow(GameObject* go) {
  CallDestroyHooks(go);
  // Mark the whole hierarchy dead before freeing it, so every Ref reads null from here on.
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    const auto& services = services_.order();
    for (size_t si = 0; si < services.size(); ++si) services[si]->OnGameObjectDestroyed(*g);
    for (auto& c : g->components_) ReleaseComponent(c.get());
    g->MarkDead();
    for (auto& ch : g->transform_->children_) stack.push_back(ch.get());
  }
  // The object leaves its owner's list before it is freed, so its destructor runs with the list
  // already consistent.
  auto owned = DetachOwned(go);
  owned.reset();
}

void SceneTree::FlushDestroyQueue() {
  for (auto& d : delayedDestroy_)
    if (d.target && time_.time >= d.when) Destroy(d.target.get());
  // Targets that just came due are marked pending by Destroy, so they drop out here with those
  // already gone.
  delayedDestroy_.erase(
      std::remove_if(delayedDestroy_.begin(), delayedDestroy_.end(),
                     [&](const DelayedDestroy& d) { return !d.target || d.target->pendingDestroy(); }),
      delayedDestroy_.end());
  DestroyQueued();
  // Sweep stopped routines.
  routines_.Sweep();
  CompactLists();
}

void SceneTree::DestroyQueued() {
  // Destruction steps may destroy more; keep going until the queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // Hooks may queue more while this batch runs; those land in the emptied member list and are
    // taken by the next turn of the outer loop.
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
      // Erasing the owning pointer frees the component, so this must come after the release.
      list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }), list.end());
      NoteStructureEdit();
    }
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& r : objs)
      if (GameObject* go = r.get()) DestroyNow(go);
  }
}

namespace {
// Closes the holes of a component list once it is mostly holes, renumbering each component's place in it.
// True when it did.
bool CompactList(std::vector<Component*>& list, size_t& nulls, size_t Component::*index) {
  // Compacts only above 64 holes and when more than half the list is holes: a list of 200 stays as
  // it is with 100 holes and is compacted with 101. This spreads the cost of moving entries over
  // many removals.
  if (nulls <= 64 || nulls * 2 <= list.size()) return false;
  size_t w = 0;
  for (Component* c : list)
    if (c) {
      c->*index = w;
      list[w++] = c;
    }
  list.resize(w);
  nulls = 0;
  return true;
}
}  // namespace

void SceneTree::CompactLists() {
  CompactList(updateList_, updateListNulls_, &Component::updateIndex_);
  if (CompactList(tickList_, tickListNulls_, &Component::tickIndex_)) {
    tickRunnable_.resize(tickList_.size());
    // The list has no nulls left after compacting, so each entry can be dereferenced.
    for (size_t i = 0; i < tickList_.size(); ++i) tickRunnable_[i] = Runnable(*tickList_[i]);
  }
}

void SceneTree::UnloadSceneObjects() {
  // Collected first, because DestroyNow erases from roots_.
  std::vector<GameObject*> doomed;
  for (auto& r : roots_)
    if (!r->dontDestroyOnLoad_) doomed.push_back(r.get());
  for (GameObject* go : doomed) {
    // Marked as Destroy would do, so a Destroy of the same object from its own hooks queues
    // nothing.
    go->pendingDestroy_ = true;
    ++destroyMarks_;
    NoteStructureEdit();
    DestroyNow(go);
  }
  // Carries out what the hooks above queued, before the next scene is built.
  FlushDestroyQueue();
}

// Gives positive infinity when nothing is waiting.
double SceneTree::NextDelayedDestroy() const {
  double next = std::numeric_limits<double>::infinity();
  for (const DelayedDestroy& d : delayedDestroy_) next = std::min(next, d.when);
  return next;
}

// Runs the hooks but frees nothing. The roots are copied first because a hook may create new ones.
void SceneTree::CallDestroyHooksOnAll() {
  std::vector<GameObject*> roots;
  for (auto& r : roots_) roots.push_back(r.get());
  for (GameObject* go : roots) CallDestroyHooks(go);
}

// Frees the objects without calling OnDisable or OnDestroy; CallDestroyHooksOnAll must come first
// where those are wanted.
void SceneTree::Clear() {
  roots_.clear();
  templates_.clear();
  updateList_.clear();
  tickList_.clear();
  tickRunnable_.clear();
}

}  // namespace eng
