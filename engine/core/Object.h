#pragma once
// Base of every engine object, and the weak reference that reads as null once its target is destroyed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Assert.h"

namespace eng {

namespace detail {
// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct Anchor {
  bool alive = true;
};

// Memory for engine objects and their anchors. A board is tens of thousands of small objects (every
// segment is two game objects, their transforms, renderers, a collider and a script, each with an
// anchor), built and freed together whenever a level starts or ends: blocks of a few sizes are kept on
// per-thread free lists and handed out again, instead of going through the general heap each time.
// The memory is kept for the next board, never returned. Sanitizer builds use the plain heap, so a
// use after free is still caught.
void* AllocateObject(std::size_t size);
void FreeObject(void* p, std::size_t size) noexcept;
// The same for small blocks that need no more than 8-byte alignment (an anchor's shared block), cut
// to the nearest 8 bytes rather than 16.
void* AllocateSmall(std::size_t size);
void FreeSmall(void* p, std::size_t size) noexcept;
// Where the next block of a slab is cut: [cursor, end) is what is left of it.
struct SlabCursor {
  char* cursor = nullptr;
  char* end = nullptr;
};
// A block of `bytes` at `align` from the slab, or from a new one of slabBytes taken from newSlab when the
// rest (counted from the aligned cursor) is too small.
void* CarveBlock(SlabCursor& slab, std::size_t bytes, std::size_t align, void* (*newSlab)(std::size_t),
                 std::size_t slabBytes);

template <class T>
struct ObjectAllocator {
  using value_type = T;
  ObjectAllocator() = default;
  template <class U>
  ObjectAllocator(const ObjectAllocator<U>&) {}  // NOLINT: rebinding, as allocators do
  T* allocate(std::size_t n) {
    if constexpr (alignof(T) <= 8) return static_cast<T*>(AllocateSmall(n * sizeof(T)));
    return static_cast<T*>(AllocateObject(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if constexpr (alignof(T) <= 8) {
      FreeSmall(p, n * sizeof(T));
    } else {
      FreeObject(p, n * sizeof(T));
    }
  }
  template <class U>
  bool operator==(const ObjectAllocator<U>&) const { return true; }
};

inline std::shared_ptr<Anchor> MakeAnchor() { return std::allocate_shared<Anchor>(ObjectAllocator<Anchor>()); }
}  // namespace detail

class Object {
 public:
  Object() : anchor_(detail::MakeAnchor()) {}
  // A copy is a new object: it gets its own anchor, so refs to the original keep pointing there.
  Object(const Object&) : anchor_(detail::MakeAnchor()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { anchor_->alive = false; }

  // Every object (game objects, components) comes from the object memory above; over-aligned ones
  // from the plain heap.
  static void* operator new(std::size_t size) { return detail::AllocateObject(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::FreeObject(p, size); }
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
    // The unsized form: clang offers the sized global one only with -fsized-deallocation.
    ::operator delete(p, align);
  }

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

namespace detail {
// The pointer offsets a dynamic_cast to one target class found, by the concrete class it was cast
// from (fixed for a given concrete class): a small open-addressed table keyed by the class's type
// identity, zero at thread start. offset kNoOffset: that class is no such target.
struct CastCache {
  static constexpr std::size_t kSize = 32;
  static constexpr std::ptrdiff_t kNoOffset = PTRDIFF_MIN;
  const std::type_info* type[kSize];
  std::ptrdiff_t offset[kSize];
};

// dynamic_cast<To>(from) (To a pointer type, From a polymorphic class), remembered in cache per
// concrete class. A full table casts without remembering.
template <class To, class From>
To CachedCast(From* from, CastCache& cache) {
  using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
  if (!from) return nullptr;
  const std::type_info* type = &typeid(*from);
  std::size_t i = (reinterpret_cast<std::uintptr_t>(type) >> 4) & (CastCache::kSize - 1);
  for (std::size_t n = 0; n < CastCache::kSize; ++n, i = (i + 1) & (CastCache::kSize - 1)) {
    if (cache.type[i] == type)
      return cache.offset[i] == CastCache::kNoOffset ? nullptr
                                                     : reinterpret_cast<To>(reinterpret_cast<Byte*>(from) + cache.offset[i]);
    if (!cache.type[i]) {
      To to = dynamic_cast<To>(from);
      cache.type[i] = type;
      cache.offset[i] = to ? reinterpret_cast<Byte*>(to) - reinterpret_cast<Byte*>(from) : CastCache::kNoOffset;
      return to;
    }
  }
  return dynamic_cast<To>(from);
}

// dynamic_cast<T*> from an object, remembered per concrete class as ComponentCast does: copying a
// template remaps the references of the same few classes for every copy.
template <class T>
T* CachedObjectCast(Object* from) {
  thread_local CastCache cache;  // one per T
  return CachedCast<T*>(from, cache);
}
}  // namespace detail

// Maps objects of a copied template to their copies, so references inside the copy point at the copy.
// A flat list: a copied template holds a handful of objects, so a scan (or, for a large one, a binary
// search once sorted) beats a hash map that allocates a node per object. Adding an object again
// replaces its earlier copy.
class RefRemap {
 public:
  void Add(const Object* from, Object* to) {
    entries_.emplace_back(from, to);
    sorted_ = false;
  }
  void Clear() {
    entries_.clear();
    sorted_ = true;
  }
  void Reserve(size_t n) { entries_.reserve(n); }
  template <class T>
  void operator()(Ref<T>& r) const {
    if (!r.raw()) return;
    if (Object* to = Find(static_cast<const Object*>(r.raw()))) r = Ref<T>(detail::CachedObjectCast<T>(to));
  }
  template <class T>
  void operator()(std::vector<Ref<T>>& refs) const {
    for (auto& r : refs) (*this)(r);
  }

 private:
  Object* Find(const Object* from) const;
  mutable std::vector<std::pair<const Object*, Object*>> entries_;
  mutable bool sorted_ = true;
};

}  // namespace eng
