#pragma once
// Behaviour attached to a GameObject, with the hooks the frame loop calls.
#include <memory>

#include "Object.h"
#include "Routine.h"

namespace eng {

class GameObject;
class Transform;
class Collider2D;
struct Collision2D;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o) : Object(o), wantsUpdate_(o.wantsUpdate_), enabled_(o.enabled_) {}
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
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}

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

 protected:
  // Components without per-frame work (transforms, renderers) clear this so the loop skips them.
  bool wantsUpdate_ = true;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;
  bool registered_ = false;
  size_t updateIndex_ = 0;
  size_t tickIndex_ = static_cast<size_t>(-1);  // place in the engine's list of components to update
};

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
