#pragma once
// Base of every engine object, and the weak reference that reads as null once its target is destroyed.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Assert.h"

namespace eng {

namespace detail {
// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct Anchor {
  bool alive = true;
};
}  // namespace detail

class Object {
 public:
  Object() : anchor_(std::make_shared<detail::Anchor>()) {}
  // A copy is a new object: it gets its own anchor, so refs to the original keep pointing there.
  Object(const Object&) : anchor_(std::make_shared<detail::Anchor>()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { anchor_->alive = false; }

  const std::shared_ptr<detail::Anchor>& anchor() const { return anchor_; }
  // Marks the object as gone for every Ref before its memory is released.
  void MarkDead() { anchor_->alive = false; }
  bool IsAlive() const { return anchor_->alive; }

 private:
  std::shared_ptr<detail::Anchor> anchor_;
};

// Weak handle to an engine object. Reads as null once the target is destroyed; never owns it.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* p) : ptr_(p) {   // NOLINT: refs are made from the pointers the engine hands out
    if (p) anchor_ = static_cast<const Object*>(p)->anchor();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}  // NOLINT

  T* get() const { return (anchor_ && anchor_->alive) ? ptr_ : nullptr; }
  // Dereferencing a null Ref (never set, or its target destroyed) is a bug caught here, not a crash
  // somewhere later; test with get() or bool first when the target may be gone.
  T* operator->() const {
    T* p = get();
    ENG_ASSERT(p != nullptr, "Ref dereferenced while null");
    return p;
  }
  T& operator*() const {
    T* p = get();
    ENG_ASSERT(p != nullptr, "Ref dereferenced while null");
    return *p;
  }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { ptr_ = nullptr; anchor_.reset(); }
  // The raw target even when dead; only for identity comparisons and reference remapping.
  T* raw() const { return ptr_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<detail::Anchor> anchor_;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.get()));
}

// Maps objects of a copied template to their copies, so references inside the copy point at the copy.
class RefRemap {
 public:
  void Add(const Object* from, Object* to) { map_[from] = to; }
  template <class T>
  void operator()(Ref<T>& r) const {
    auto it = map_.find(static_cast<const Object*>(r.raw()));
    if (r.raw() && it != map_.end()) r = Ref<T>(dynamic_cast<T*>(it->second));
  }
  template <class T>
  void operator()(std::vector<Ref<T>>& refs) const {
    for (auto& r : refs) (*this)(r);
  }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

}  // namespace eng
