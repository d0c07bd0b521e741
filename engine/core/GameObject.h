#pragma once
// A named object in a scene (or a template outside it) with a Transform and components.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace eng {

class GameObject final : public Object {
 public:
  // componentCapacity: room for that many components (the transform included) from the start.
  explicit GameObject(std::string name, size_t componentCapacity = 1);
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  Transform* transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  // Part of the running scene (false for templates and their children).
  bool inScene() const { return inScene_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first; inactive objects included only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // The list's memory comes from the engine's object pools, as the components' own does: a board is
  // thousands of objects, each with its list.
  using ComponentList = std::vector<std::unique_ptr<Component>, detail::ObjectAllocator<std::unique_ptr<Component>>>;
  const ComponentList& components() const { return components_; }
  void AttachComponent(std::unique_ptr<Component> c);
  bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class Engine;
  friend class SceneTree;
  friend class Transform;
  void RefreshActive();  // recomputes activeInHierarchy here and below, running enable/disable hooks
  void SetInScene(bool inScene);

  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool inScene_ = false;
  bool pendingDestroy_ = false;
  bool dontDestroyOnLoad_ = false;
  Transform* transform_ = nullptr;
  ComponentList components_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (int i = 0; i < transform_->childCount(); ++i)
    if (auto* t = transform_->GetChild(i)->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_ && inScene_) return out;
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (int i = 0; i < transform_->childCount(); ++i)
    for (auto* t : transform_->GetChild(i)->gameObject()->GetComponentsInChildren<T>(includeInactive))
      out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace eng
