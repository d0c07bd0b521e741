#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"

namespace eng {

GameObject::GameObject(std::string name, size_t componentCapacity) : name_(std::move(name)) {
  components_.reserve(componentCapacity < 1 ? 1 : componentCapacity);
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->gameObject_ = this;
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  MarkDead();
  // Children go first so that nothing below outlives its parent's components.
  transform_->children_.clear();
  for (auto& c : components_) c->MarkDead();
  // Last added first, the transform last: a component's destructor may still read its transform.
  while (components_.size() > 1) components_.pop_back();
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  NoteStructureEdit();
  if (inScene_ && Engine::HasCurrent()) Engine::Current().tree().OnComponentAttached(ref);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive();
}

void GameObject::RefreshActive() {
  Transform* p = transform_->parent();
  bool now = activeSelf_ && inScene_ && (!p || p->gameObject()->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  NoteStructureEdit();
  if (Engine::HasCurrent()) {
    Engine& e = Engine::Current();
    // Index loop: a hook may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
      if (now)
        e.tree().OnBecameActive(*components_[i]);
      else
        e.tree().OnBecameInactive(*components_[i]);
      if (activeInHierarchy_ != now) return;  // a hook flipped us again; that call finished the job
    }
  }
  for (size_t i = 0; i < transform_->children_.size(); ++i) transform_->children_[i]->RefreshActive();
}

void GameObject::SetInScene(bool inScene) {
  inScene_ = inScene;
  if (inScene && Engine::HasCurrent())
    for (size_t i = 0; i < components_.size(); ++i) Engine::Current().tree().OnComponentAttached(*components_[i]);
  for (auto& ch : transform_->children_) ch->SetInScene(inScene);
}

}  // namespace eng
