#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace eng {

namespace physics {
// Bumped by every assignment to a collider's shape setting; the physics step compares the shapes of its
// colliders with what it last synced only when this moved, so a frame where no shape was edited looks
// at none of them.
inline std::atomic<uint64_t> shapeEdits{0};
}  // namespace physics

// A collider's shape setting (size, offset, radius, direction, trigger flag): reads like the plain value,
// and an assignment tells the physics layer a shape may have changed. Assigning the very value it holds
// (bit for bit, as the physics layer compares them) changes nothing and tells nobody: a board whose
// segments all set their template's size again asks for no comparison of every collider.
template <class T>
class ShapeSetting {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit constexpr ShapeSetting(T value) : value_(value) {}
  ShapeSetting(const ShapeSetting&) = default;
  ShapeSetting& operator=(const T& value) {
    if (std::memcmp(&value_, &value, sizeof(T)) == 0) return *this;
    value_ = value;
    physics::shapeEdits.fetch_add(1, std::memory_order_relaxed);
    return *this;
  }
  ShapeSetting& operator=(const ShapeSetting& o) { return *this = o.value_; }
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_;
};

}  // namespace eng
