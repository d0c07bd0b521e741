#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Collider2D;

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
