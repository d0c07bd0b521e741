#pragma once
// Colliders follow their object's world position and rotation every frame. The physics layer only
// detects overlaps and reports them; it never pushes objects apart (everything is moved by code).
//
// Which pairs report (a pair is reported once when it starts to overlap, again only after it separated):
//  - either collider is a trigger: OnTriggerEnter2D(other collider) on the components of both objects;
//  - both solid, and at least one of them belongs to a Rigidbody2D that is Dynamic, or Kinematic with
//    useFullKinematicContacts: OnCollisionEnter2D(collision) on both;
//  - colliders on the same object, or disabled colliders / inactive objects: never.
// A collider belongs to the Rigidbody2D on its own object or the nearest parent; with none it is static.
#include <vector>

#include "../core/Component.h"
#include "../core/Math.h"

namespace eng {

class Rigidbody2D;

class Collider2D : public Component {
 public:
  Collider2D() { wantsUpdate_ = false; }
  bool isTrigger = false;
  Vector2 offset{};
  Rigidbody2D* attachedRigidbody() const;
  // World-space axis-aligned bounds of the shape as it stands now.
  Rect bounds() const;
  // Whether a world point lies inside the shape.
  bool OverlapPoint(Vector2 worldPoint) const;

  void OnEnable() override;
  void OnDisable() override;
  ~Collider2D() override;
  int proxyId = -1;  // the physics layer's handle; -1 when not registered
};

class BoxCollider2D : public Behaviour<BoxCollider2D, Collider2D> {
 public:
  Vector2 size{1, 1};
};

class CircleCollider2D : public Behaviour<CircleCollider2D, Collider2D> {
 public:
  float radius = 0.5f;
};

enum class CapsuleDirection2D { Vertical, Horizontal };

class CapsuleCollider2D : public Behaviour<CapsuleCollider2D, Collider2D> {
 public:
  Vector2 size{0.5f, 1};
  CapsuleDirection2D direction = CapsuleDirection2D::Vertical;
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

class Rigidbody2D : public Behaviour<Rigidbody2D> {
 public:
  Rigidbody2D() { wantsUpdate_ = false; }
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float gravityScale = 1;  // kept for completeness; bodies are moved by code, nothing falls
  bool useFullKinematicContacts = false;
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

namespace Physics2D {
// The collider under a world point (triggers included, disabled ones never); nullptr when none. When
// several overlap, the one registered last wins (the one drawn on top in our scenes).
Collider2D* OverlapPoint(Vector2 point);
std::vector<Collider2D*> OverlapPointAll(Vector2 point);
// Every collider the ray from origin along direction meets within distance, nearest first.
std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance);
}  // namespace Physics2D

}  // namespace eng
