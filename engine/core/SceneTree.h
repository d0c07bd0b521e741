#pragma once
// The objects of a running engine: the scene's root objects, the templates (outside the scene, only
// copied), copying a hierarchy (Instantiate), the life-cycle lists (every scene component in creation
// order, the ones with an Update, the Awake and Start steps still to run) and the destroy queues. The
// frame loop runs its steps at their places in Engine::Step (RunStarts, RunUpdates, FlushDestroyQueue).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace eng {

class RoutineScheduler;
class ServiceRegistry;

class SceneTree {
 public:
  SceneTree(const TimeState& time, ServiceRegistry& services, RoutineScheduler& routines)
      : time_(time), services_(services), routines_(routines) {}
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  // --- objects
  // A new object in the running scene (under parent when given).
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  // A new template root: outside the scene, never updated, only copied.
  GameObject* CreateTemplate(std::string name);
  // Deep copy of a hierarchy; references inside it are remapped to the copy. The copy is placed at the
  // given world position and rotation, under parent (nullptr: a scene root), and its creation steps run.
  GameObject* Instantiate(const GameObject& original, Vector3 position, float rotation, Transform* parent = nullptr);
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
  // Objects marked for destruction, ever: the mark never comes off, so an unchanged count means no
  // object has started going away since.
  long destroyMarks() const { return destroyMarks_; }

  // --- building: while building, creation steps wait and then run together in creation order, so a
  // scene builder can set fields on components before their Awake sees them.
  void BeginBuild() { ++buildDepth_; }
  void EndBuild();
  bool building() const { return buildDepth_ > 0; }

  // --- the frame's steps
  void RunStarts();   // first-frame steps, so a component's Start always runs before its first Update
  void RunUpdates();  // Updates in creation order
  void FlushDestroyQueue();
  // Creation or destruction steps are waiting for the next frame.
  bool HasPendingWork() const {
    return !pendingStart_.empty() || !destroyQueue_.empty() || !componentDestroyQueue_.empty();
  }
  // The earliest game time a delayed Destroy is due; +infinity when none.
  double NextDelayedDestroy() const;
  // Destroys every scene object not kept alive, at once.
  void UnloadSceneObjects();
  // The engine going away: every object's destruction steps, then every object freed.
  void CallDestroyHooksOnAll();
  void Clear();

  // Ownership moves used by Transform::SetParent: takes go out of its parent or root list / puts a
  // parentless object back among the roots (scene roots or templates, by where it lives).
  std::unique_ptr<GameObject> DetachOwned(GameObject* go);
  void AttachRoot(std::unique_ptr<GameObject> go);
  // Hooks called by GameObject and Component.
  void OnComponentAttached(Component& c);
  void OnBecameActive(Component& c);
  void OnBecameInactive(Component& c);
  // A component's started, enabled or active-in-hierarchy state changed: whether the frame calls its
  // Update is looked up again.
  void OnRunnableChanged(Component& c) {
    if (c.tickIndex_ != static_cast<size_t>(-1)) tickRunnable_[c.tickIndex_] = Runnable(c);
  }

 private:
  struct DelayedDestroy {
    Ref<GameObject> target;
    double when;
  };
  void DestroyNow(GameObject* go);
  void CallDestroyHooks(GameObject* go);
  void ReleaseComponent(Component* c);
  void Awaken(Component& c);
  void DropFromTickList(Component& c);
  static bool Runnable(const Component& c) { return c.started_ && c.enabled_ && c.gameObject_->activeInHierarchy_; }
  void DestroyQueued();
  void CompactLists();
  GameObject* InstantiateImpl(const GameObject& original, Transform* parent, const Vector3* position, float rotation,
                              bool local = false);
  std::unique_ptr<GameObject> CloneHierarchy(const GameObject& src, RefRemap& remap,
                                             std::vector<std::pair<const Component*, Component*>>& pairs);

  const TimeState& time_;
  ServiceRegistry& services_;   // told of every component and object freed
  RoutineScheduler& routines_;  // a component's routines end with it
  RefRemap remapScratch_;
  std::vector<std::pair<const Component*, Component*>> pairsScratch_;
  GameObjectList roots_;
  GameObjectList templates_;
  std::vector<Component*> updateList_;  // every scene component in creation order; nulls are freed slots
  size_t updateListNulls_ = 0;
  // The components with an Update, in creation order: the frame walks only these (a full board has
  // thousands of components and only a few hundred with per-frame work).
  std::vector<Component*> tickList_;
  // Beside each entry of tickList_: started, enabled and on an object active in the hierarchy, kept up
  // to date by the steps that change those, so the frame's walk reads one flag per entry instead of
  // two objects (most entries on a game screen belong to hidden screens).
  std::vector<char> tickRunnable_;
  size_t tickListNulls_ = 0;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> pendingAwake_;
  int buildDepth_ = 0;
  long destroyMarks_ = 0;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<DelayedDestroy> delayedDestroy_;
};

}  // namespace eng
