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
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/ShapeSetting.h"

namespace eng {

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
  // The shape, by the concrete type. Only the box, circle and capsule colliders take part in physics.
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

}  // namespace eng

// Code written when this header held every collider, the body and the queries still finds them here;
// new code includes the header of the class it uses.
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
