#pragma once
// A collider's shape placed in the world, and the exact tests the physics layer runs on it: overlap of
// two shapes, point containment and ray casts. Shapes have no skin (Box2D's polygon radius is zeroed),
// so shapes that only come close never count as overlapping; touching edges do.
#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

namespace eng::physics {

struct WorldShape {
  ColliderKind kind = ColliderKind::Box;
  b2Vec2 center{0, 0};    // box and circle centre; the middle of a capsule
  b2Rot rot{0.0f};        // box orientation; a capsule's straight part runs along this frame's y axis
  float hx = 0, hy = 0;   // box half extents; for a capsule hy is half the length of its straight part
  float radius = 0;       // circle and capsule
  bool axisAligned = true;  // a box whose sides are parallel to the world axes

  b2AABB Bounds() const;
  bool Finite() const;
  bool operator==(const WorldShape& o) const;
};

// Small and asked for every moved piece every frame: inline.
inline b2AABB WorldShape::Bounds() const {
  float ex = 0, ey = 0;
  switch (kind) {
    case ColliderKind::Box:
      ex = std::fabs(rot.c) * hx + std::fabs(rot.s) * hy;
      ey = std::fabs(rot.s) * hx + std::fabs(rot.c) * hy;
      break;
    case ColliderKind::Circle:
      ex = ey = radius;
      break;
    case ColliderKind::Capsule:
      // The axis is rot's y axis (-s, c).
      ex = std::fabs(rot.s) * hy + radius;
      ey = std::fabs(rot.c) * hy + radius;
      break;
  }
  b2AABB box;
  box.lowerBound = b2Vec2(center.x - ex, center.y - ey);
  box.upperBound = b2Vec2(center.x + ex, center.y + ey);
  return box;
}

inline bool WorldShape::Finite() const {
  return std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(rot.s) && std::isfinite(rot.c) && std::isfinite(hx) &&
         std::isfinite(hy) && std::isfinite(radius);
}

inline bool WorldShape::operator==(const WorldShape& o) const {
  return kind == o.kind && center.x == o.center.x && center.y == o.center.y && rot.s == o.rot.s &&
         rot.c == o.rot.c && hx == o.hx && hy == o.hy && radius == o.radius;
}

// Where a transform sits in the world: the full map, the summed rotation and the lossy scale.
struct WorldPose {
  Affine2D matrix;
  float rotation = 0;  // degrees
  Vector2 scale{1, 1};
};
WorldPose PoseOf(const Transform& t);

// The shape of one of the three collider types, with false for any other subclass.
bool KindOf(const Collider2D& c, ColliderKind& kind);
// A box collider's shape for its object standing at pose, from its offset and size: what MakeShape
// gives for it. Inline: asked for every moved board piece every frame.
inline WorldShape MakeBoxShape(Vector2 offset, Vector2 size, const WorldPose& pose) {
  WorldShape s;
  s.kind = ColliderKind::Box;
  const Vector3 centre = pose.matrix.Apply(Vector3(offset));
  s.center = b2Vec2(centre.x, centre.y);
  // Quarter turns come out exact, so boxes on a grid stay exactly axis-aligned after rotating.
  Mathf::SinCosDegrees(pose.rotation, s.rot.s, s.rot.c);
  s.hx = std::fabs(size.x) * std::fabs(pose.scale.x) * 0.5f;
  s.hy = std::fabs(size.y) * std::fabs(pose.scale.y) * 0.5f;
  s.axisAligned = std::fabs(s.rot.s) < 1e-6f || std::fabs(s.rot.c) < 1e-6f;
  return s;
}
// The collider's shape for its object standing at pose; kind must be KindOf(c).
WorldShape MakeShape(const Collider2D& c, ColliderKind kind, const WorldPose& pose);

// Exact overlap; the bounds are the shapes' own Bounds(), passed in because callers keep them.
bool Overlap(const WorldShape& a, const b2AABB& boundsA, const WorldShape& b, const b2AABB& boundsB);
bool ContainsPoint(const WorldShape& s, b2Vec2 p);
// The ray from p1 to p2 against the shape: true with the fraction (0..1) of the first hit; an origin
// inside the shape is a hit at fraction 0.
bool RayCast(const WorldShape& s, b2Vec2 p1, b2Vec2 p2, float& fraction);

}  // namespace eng::physics
