#pragma once
// Colliders follow their object's world position, rotation and lossy scale every frame. The physics
// layer only detects overlaps and reports them; it never pushes objects apart (everything is moved by
// code). Shapes are exact, with no skin: two 0.48 boxes whose centres are 0.5 apart do not touch.
//
// Which pairs report (a pair is reported once when it starts to overlap, again only after it separated):
//  - colliders on the same object, colliders attached to the same Rigidbody2D, disabled colliders and
//    colliders on inactive objects: never;
//  - either collider is a trigger: OnTriggerEnter2D(other collider) on the components of both objects;
//  - both solid, and at least one of them belongs to a Rigidbody2D that is Dynamic, or Kinematic with
//    useFullKinematicContacts: OnCollisionEnter2D(collision) on both.
// A collider belongs to the nearest enabled Rigidbody2D on its own object or a parent; with none (or
// with a Static one) it is static. A body made with sleepMode StartAsleep starts at rest: its colliders
// look for nothing when they appear, only once they move, so two such bodies placed over each other
// (snakes stacked on the same cells) never pair; a collider that moves into one still does. Contacts are found in the physics step of the frame (after updates,
// routines and tweens) and delivered after the whole detection pass; the hooks go to the enabled
// components of each object, and stop as soon as either collider is disabled or either object is
// deactivated or destroyed.
#include <atomic>
#include <cstdint>
#include <vector>

#include "../core/Component.h"
#include "../core/Math.h"

namespace eng {

namespace physics {
// Bumped by every assignment to a collider's shape setting; the physics step compares the shapes of its
// colliders with what it last synced only when this moved, so a frame where no shape was edited looks
// at none of them.
inline std::atomic<uint64_t> shapeEdits{0};
}  // namespace physics

// A collider's shape setting (size, offset, radius, direction, trigger flag): reads like the plain value,
// and an assignment tells the physics layer a shape may have changed.
template <class T>
class ShapeSetting {
 public:
  explicit constexpr ShapeSetting(T value) : value_(value) {}
  ShapeSetting(const ShapeSetting&) = default;
  ShapeSetting& operator=(const T& value) {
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

class Rigidbody2D;
class PhysicsService;

enum class ColliderKind { Box, Circle, Capsule };

class Collider2D : public Component {
 public:
  Collider2D() { wantsUpdate_ = false; }
  // A copy is a new, unregistered collider with the same settings.
  Collider2D(const Collider2D& o) : Component(o), isTrigger(o.isTrigger), offset(o.offset) {}
  Collider2D& operator=(const Collider2D&) = delete;

  ShapeSetting<bool> isTrigger{false};
  ShapeSetting<Vector2> offset{Vector2{}};  // shape centre in the object's local space (scaled and rotated with it)
  // The shape, by the concrete type. Only the three colliders below take part in physics.
  ColliderKind kind() const;
  // The nearest enabled Rigidbody2D on this object or a parent; nullptr when there is none.
  Rigidbody2D* attachedRigidbody() const;
  // World-space axis-aligned bounds of the shape as it stands now.
  Rect bounds() const;
  // Whether a world point lies inside the shape as it stands now (edges count as inside).
  bool OverlapPoint(Vector2 worldPoint) const;

  void OnEnable() override;
  void OnDisable() override;
  ~Collider2D() override;
  int proxyId = -1;  // the physics layer's handle; -1 when not registered

 private:
  friend class PhysicsService;
  PhysicsService* world_ = nullptr;  // the service holding the registration, if any
  int slot_ = -1;                    // index of the registration inside that service
};

class BoxCollider2D : public Behaviour<BoxCollider2D, Collider2D> {
 public:
  ShapeSetting<Vector2> size{Vector2{1, 1}};
};

class CircleCollider2D : public Behaviour<CircleCollider2D, Collider2D> {
 public:
  ShapeSetting<float> radius{0.5f};  // scaled by the larger of the object's lossy x and y scale
};

enum class CapsuleDirection2D { Vertical, Horizontal };

// A stadium: width and height of its bounding box in local units; the ends are half circles across
// the shorter side. When the long side is not the one `direction` names, the capsule is a circle.
class CapsuleCollider2D : public Behaviour<CapsuleCollider2D, Collider2D> {
 public:
  ShapeSetting<Vector2> size{Vector2{0.5f, 1}};
  ShapeSetting<CapsuleDirection2D> direction{CapsuleDirection2D::Vertical};
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
// StartAwake: colliders look for contacts as soon as they appear. StartAsleep: only once they move.
enum class RigidbodySleepMode2D { StartAwake, StartAsleep };

class Rigidbody2D : public Behaviour<Rigidbody2D> {
 public:
  Rigidbody2D() { wantsUpdate_ = false; }
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float gravityScale = 1;  // kept for completeness; bodies are moved by code, nothing falls
  bool useFullKinematicContacts = false;
  RigidbodySleepMode2D sleepMode = RigidbodySleepMode2D::StartAwake;

  // Tell the physics layer that which colliders belong to which body may have changed.
  void OnEnable() override;
  void OnDisable() override;
};

struct Collision2D {
  GameObject* gameObject = nullptr;  // the other object
  Collider2D* collider = nullptr;    // the other collider
  Collider2D* otherCollider = nullptr;  // ours
  Vector2 point{};                   // an approximate contact point in world space
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vector2 point{};
  float distance = 0;
  float fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
};

// Queries see the colliders as of the last physics step (or, for colliders enabled since, as of their
// enabling); call SyncTransforms first to see moves made since.
namespace Physics2D {
// The collider under a world point (triggers included, disabled ones never); nullptr when none. When
// several overlap, the one registered last wins (the one drawn on top in our scenes).
Collider2D* OverlapPoint(Vector2 point);
// Every collider under the point, the one registered last first.
std::vector<Collider2D*> OverlapPointAll(Vector2 point);
// Every collider the ray from origin along direction meets within distance, nearest first. A collider
// that contains the origin is hit at distance 0. fraction is distance / the distance asked for (for an
// infinite distance: over the length actually cast, which reaches past every collider). A zero or
// non-finite direction or origin, or a negative distance, gives no hits and a warning.
std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance);
// Brings every collider's shape up to its object's current transform now (the physics step does this
// each frame anyway). Contacts are still found only in the physics step.
void SyncTransforms();
}  // namespace Physics2D

}  // namespace eng
