#pragma once
// Behaviour attached to a GameObject, with the hooks the frame loop calls.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {

class GameObject;
class Transform;
class Collider2D;
struct Collision2D;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o)
      : Object(o), wantsUpdate_(o.wantsUpdate_), enabled_(o.enabled_), contactHooks_(o.contactHooks_) {}
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and on an object that is active in the scene.
  bool isActiveAndEnabled() const;

  // Hooks. Awake: creation step, once, when first active in the scene. Start: before the first Update.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // Not overridden: the loop stops calling it after the first frame (see Engine::RunUpdates).
  virtual void Update() { wantsUpdate_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Not overridden: they say so on their first call, and physics stops calling them.
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) { contactHooks_ &= ~kTriggerHook; }
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) { contactHooks_ &= ~kCollisionHook; }
  // Whether the contact hook may do something (false once its empty default has run).
  bool HasContactHook(bool trigger) const { return contactHooks_ & (trigger ? kTriggerHook : kCollisionHook); }

  // Deep-copy support for Instantiate: a fresh copy of this component's fields...
  virtual std::unique_ptr<Component> Clone() const = 0;
  // ...and the references among them, so refs into the copied hierarchy can point at the copy.
  virtual void RemapRefs(const RefRemap& /*remap*/) {}

  // Timed routines owned by this component; they end when it is destroyed or its object deactivated.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();
  // Whether the routine behind handle still runs (false once it finished, was stopped or never started).
  bool IsRoutineRunning(const RoutineHandle& handle) const;

  template <class T>
  T* GetComponent() const;

  // Room for a service to remember what this component is (its class never changes): the interface
  // layout notes there which of its kinds a component is, so it casts each component once, not every
  // frame. 0 until a service sets it.
  uint8_t serviceKind() const { return serviceKind_; }
  void SetServiceKind(uint8_t kind) const { serviceKind_ = kind; }

 protected:
  // Components without per-frame work (transforms, renderers) clear this so the loop skips them.
  bool wantsUpdate_ = true;

 private:
  friend class GameObject;
  friend class Engine;
  friend class SceneTree;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;
  bool registered_ = false;
  mutable uint8_t serviceKind_ = 0;
  static constexpr uint8_t kTriggerHook = 1, kCollisionHook = 2;
  uint8_t contactHooks_ = kTriggerHook | kCollisionHook;
  size_t updateIndex_ = 0;
  size_t tickIndex_ = static_cast<size_t>(-1);  // place in the engine's list of components to update
};

// dynamic_cast<T*> for components, remembered per concrete class: the first cast from each concrete
// class is a real dynamic_cast, later ones find the class by its type identity and apply the pointer
// offset that cast found (fixed for a given concrete class). A dynamic_cast that fails compares class
// names at every step up the class tree, and component lookups run such casts for every component of
// every object the interface lays out, every frame. The class of an object under construction or
// destruction is the one typeid sees, as for dynamic_cast, so the answers are the same.
template <class T>
T* ComponentCast(const Component* c) {
  using Base = std::conditional_t<std::is_const_v<T>, const Component, Component>;
  Base* from = const_cast<Base*>(c);
  if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
    return from;
  } else {
    thread_local detail::CastCache cache;  // one per T
    return detail::CachedCast<T*>(from, cache);
  }
}

// Gives a component its Clone from its copy constructor: class Foo : public Behaviour<Foo> { ... };
template <class Derived, class Base = Component>
class Behaviour : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace eng
