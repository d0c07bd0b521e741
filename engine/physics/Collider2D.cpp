/*
 * Ties colliders and bodies to the current engine's PhysicsService and forwards the Physics2D
 * queries to it. Enabling a collider registers it, disabling or destroying it unregisters it, and
 * world_ tells whether a service holds it. The collider's own bounds and OverlapPoint build the
 * shape afresh from the transform, while the Physics2D queries read shapes the service stored.
 */
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsService.h"
#include "engine/physics/WorldShape.h"

namespace eng {

ColliderKind Collider2D::kind() const {
  ColliderKind k = ColliderKind::Box;
  physics::KindOf(*this, k);
  return k;
}

// The collider's own object is searched before its parents, and a disabled body is skipped, so one
// further up can take over.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  for (Transform* t = transform(); t; t = t->parent())
    for (auto& c : t->gameObject()->components())
      if (auto* body = ComponentCast<Rigidbody2D>(c.get()); body && body->enabled()) return body;
  return nullptr;
}

Rect Collider2D::bounds() const {
  ColliderKind k;
  if (!transform() || !physics::KindOf(*this, k)) return {};
  b2AABB box = physics::MakeShape(*this, k, physics::PoseOf(*transform())).Bounds();
  // Lower corner, then size: corners (1, 2) and (4, 3) give {1, 2, 3, 1}.
  return Rect{box.lowerBound.x, box.lowerBound.y, box.upperBound.x - box.lowerBound.x,
              box.upperBound.y - box.lowerBound.y};
}

bool Collider2D::OverlapPoint(Vector2 worldPoint) const {
  ColliderKind k;
  if (!transform() || !physics::KindOf(*this, k)) return false;
  return physics::ContainsPoint(physics::MakeShape(*this, k, physics::PoseOf(*transform())),
                                b2Vec2(worldPoint.x, worldPoint.y));
}

void Collider2D::OnEnable() {
  if (!world_ && Engine::HasCurrent()) Engine::Current().services().Get<PhysicsService>().Register(*this);
}

void Collider2D::OnDisable() {
  if (world_) world_->Unregister(*this);
}

Collider2D::~Collider2D() {
  // The service holds a raw pointer to this collider, so it must let go first; after OnDisable
  // world_ is already null.
  if (world_) world_->Unregister(*this);
}

// The service caches each collider's body, and a body switched on makes those answers stale.
void Rigidbody2D::OnEnable() {
  if (Engine::HasCurrent())
    if (auto* physics = Engine::Current().services().Find<PhysicsService>()) physics->BodiesChanged();
}

void Rigidbody2D::OnDisable() {
  if (Engine::HasCurrent())
    if (auto* physics = Engine::Current().services().Find<PhysicsService>()) physics->BodiesChanged();
}

namespace Physics2D {

namespace {
// Null without a current engine, which the queries turn into empty results.
PhysicsService* Service() {
  return Engine::HasCurrent() ? &Engine::Current().services().Get<PhysicsService>() : nullptr;
}
}  // namespace

Collider2D* OverlapPoint(Vector2 point) {
  PhysicsService* s = Service();
  return s ? s->OverlapPoint(point) : nullptr;
}

std::vector<Collider2D*> OverlapPointAll(Vector2 point) {
  std::vector<Collider2D*> out;
  if (PhysicsService* s = Service()) s->OverlapPointAll(point, out);
  return out;
}

std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance) {
  std::vector<RaycastHit2D> out;
  if (PhysicsService* s = Service()) s->RaycastAll(origin, direction, distance, out);
  return out;
}

void SyncTransforms() {
  if (PhysicsService* s = Service()) s->SyncTransforms();
}

}  // namespace Physics2D

}  // namespace eng
