#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/WorldShape.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng::physics {

namespace {

// Quarter turns come out exact, so boxes on a grid stay exactly axis-aligned after rotating.
b2Rot RotFromDegrees(float degrees) {
  b2Rot r;
  Mathf::SinCosDegrees(degrees, r.s, r.c);
  return r;
}

// Box2D's shapes for one of ours, at its place in the world.
struct B2Shape {
  b2PolygonShape poly;
  b2CircleShape circle;
  b2EdgeShape edge;
  const b2Shape* shape = nullptr;
  b2Transform xf;
};

void ToB2(const WorldShape& s, B2Shape& out) {
  out.xf.Set(s.center, 0);
  switch (s.kind) {
    case ColliderKind::Box:
      out.poly.SetAsBox(s.hx, s.hy);
      out.poly.m_radius = 0;  // no skin: near misses must stay misses
      out.xf.q = s.rot;
      out.shape = &out.poly;
      break;
    case ColliderKind::Circle:
      out.circle.m_p.SetZero();
      out.circle.m_radius = s.radius;
      out.shape = &out.circle;
      break;
    case ColliderKind::Capsule:
      if (s.hy <= 0) {
        out.circle.m_p.SetZero();
        out.circle.m_radius = s.radius;
        out.shape = &out.circle;
      } else {
        // A segment with a radius is exactly a capsule for Box2D's distance routine.
        out.edge.SetTwoSided(b2Vec2(0, -s.hy), b2Vec2(0, s.hy));
        out.edge.m_radius = s.radius;
        out.xf.q = s.rot;
        out.shape = &out.edge;
      }
      break;
  }
}

// Ray p1 + t (p2 - p1), t in [0, 1], against a circle; the origin is known to lie outside it.
bool RayCastCircle(b2Vec2 centre, float radius, b2Vec2 p1, b2Vec2 p2, float& fraction) {
  b2Vec2 s = p1 - centre;
  b2Vec2 r = p2 - p1;
  float rr = b2Dot(r, r);
  if (rr <= 0) return false;
  float b = b2Dot(s, r);
  float c = b2Dot(s, s) - radius * radius;
  float disc = b * b - rr * c;
  if (disc < 0) return false;
  float t = (-b - std::sqrt(disc)) / rr;
  if (t < 0 || t > 1) return false;
  fraction = t;
  return true;
}

// Slab test in the box's own frame; the origin is known to lie outside the box.
bool RayCastBox(b2Vec2 centre, b2Rot rot, float hx, float hy, b2Vec2 p1, b2Vec2 p2, float& fraction) {
  b2Vec2 a = b2MulT(rot, p1 - centre);
  b2Vec2 d = b2MulT(rot, p2 - p1);
  float lo = 0, hi = 1;
  const float half[2] = {hx, hy};
  const float from[2] = {a.x, a.y}, dir[2] = {d.x, d.y};
  for (int k = 0; k < 2; ++k) {
    if (dir[k] == 0) {
      if (std::fabs(from[k]) > half[k]) return false;
      continue;
    }
    float inv = 1.0f / dir[k];
    float t0 = (-half[k] - from[k]) * inv, t1 = (half[k] - from[k]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  fraction = lo;
  return true;
}

// Two boxes in any orientation: they overlap unless one of the four side directions separates them
// (touching counts as overlapping, as with no skin in Box2D's distance test). Far cheaper than the
// general distance routine, and boxes are what the board is made of.
bool BoxesOverlap(const WorldShape& a, const WorldShape& b) {
  const b2Vec2 d = b.center - a.center;
  const b2Vec2 axes[4] = {a.rot.GetXAxis(), a.rot.GetYAxis(), b.rot.GetXAxis(), b.rot.GetYAxis()};
  const b2Vec2 ax = axes[0], ay = axes[1], bx = axes[2], by = axes[3];
  for (const b2Vec2& n : axes) {
    float ra = a.hx * std::fabs(b2Dot(ax, n)) + a.hy * std::fabs(b2Dot(ay, n));
    float rb = b.hx * std::fabs(b2Dot(bx, n)) + b.hy * std::fabs(b2Dot(by, n));
    if (std::fabs(b2Dot(d, n)) > ra + rb) return false;
  }
  return true;
}

}  // namespace

bool KindOf(const Collider2D& c, ColliderKind& kind) {
  if (ComponentCast<const BoxCollider2D>(&c)) {
    kind = ColliderKind::Box;
  } else if (ComponentCast<const CircleCollider2D>(&c)) {
    kind = ColliderKind::Circle;
  } else if (ComponentCast<const CapsuleCollider2D>(&c)) {
    kind = ColliderKind::Capsule;
  } else {
    return false;
  }
  return true;
}

WorldPose PoseOf(const Transform& t) {
  WorldPose pose;
  for (const Transform* cur = &t; cur; cur = cur->parent()) {
    pose.matrix = cur->LocalMatrix() * pose.matrix;
    pose.rotation += cur->localRotation();
    Vector3 s = cur->localScale();
    pose.scale = {pose.scale.x * s.x, pose.scale.y * s.y};
  }
  return pose;
}

WorldShape MakeShape(const Collider2D& c, ColliderKind kind, const WorldPose& pose) {
  if (kind == ColliderKind::Box) return MakeBoxShape(c.offset.get(), static_cast<const BoxCollider2D&>(c).size, pose);
  WorldShape s;
  s.kind = kind;
  Vector3 centre = pose.matrix.Apply(Vector3(c.offset.get()));
  s.center = b2Vec2(centre.x, centre.y);
  float sx = std::fabs(pose.scale.x), sy = std::fabs(pose.scale.y);
  switch (kind) {
    case ColliderKind::Box:  // above
      break;
    case ColliderKind::Circle: {
      const auto& circle = static_cast<const CircleCollider2D&>(c);
      s.radius = std::fabs(circle.radius) * std::max(sx, sy);
      break;
    }
    case ColliderKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider2D&>(c);
      float w = std::fabs(cap.size->x) * sx, h = std::fabs(cap.size->y) * sy;
      bool vertical = cap.direction == CapsuleDirection2D::Vertical;
      // The straight part runs along the local y axis of rot; a horizontal capsule turns it a quarter.
      s.rot = RotFromDegrees(vertical ? pose.rotation : pose.rotation + 90.0f);
      float across = vertical ? w : h, along = vertical ? h : w;
      s.radius = across * 0.5f;
      s.hy = std::max(0.0f, along * 0.5f - s.radius);
      s.hx = s.radius;
      break;
    }
  }
  s.axisAligned = std::fabs(s.rot.s) < 1e-6f || std::fabs(s.rot.c) < 1e-6f;
  return s;
}

bool Overlap(const WorldShape& a, const b2AABB& boundsA, const WorldShape& b, const b2AABB& boundsB) {
  if (!b2TestOverlap(boundsA, boundsB)) return false;
  // Two boxes square to the axes fill their bounds exactly: the bounds test was the exact test.
  if (a.kind == ColliderKind::Box && b.kind == ColliderKind::Box && a.axisAligned && b.axisAligned) return true;
  if (a.kind == ColliderKind::Box && b.kind == ColliderKind::Box) return BoxesOverlap(a, b);
  if (a.kind == ColliderKind::Circle && b.kind == ColliderKind::Circle) {
    float r = a.radius + b.radius;
    return b2DistanceSquared(a.center, b.center) <= r * r;
  }
  B2Shape sa, sb;
  ToB2(a, sa);
  ToB2(b, sb);
  return b2TestOverlap(sa.shape, 0, sb.shape, 0, sa.xf, sb.xf);
}

bool ContainsPoint(const WorldShape& s, b2Vec2 p) {
  switch (s.kind) {
    case ColliderKind::Box: {
      b2Vec2 local = b2MulT(s.rot, p - s.center);
      return std::fabs(local.x) <= s.hx && std::fabs(local.y) <= s.hy;
    }
    case ColliderKind::Circle:
      return b2DistanceSquared(p, s.center) <= s.radius * s.radius;
    case ColliderKind::Capsule: {
      b2Vec2 local = b2MulT(s.rot, p - s.center);
      float along = std::clamp(local.y, -s.hy, s.hy);
      b2Vec2 d(local.x, local.y - along);
      return d.LengthSquared() <= s.radius * s.radius;
    }
  }
  return false;
}

bool RayCast(const WorldShape& s, b2Vec2 p1, b2Vec2 p2, float& fraction) {
  if (ContainsPoint(s, p1)) {
    fraction = 0;
    return true;
  }
  switch (s.kind) {
    case ColliderKind::Box:
      return RayCastBox(s.center, s.rot, s.hx, s.hy, p1, p2, fraction);
    case ColliderKind::Circle:
      return RayCastCircle(s.center, s.radius, p1, p2, fraction);
    case ColliderKind::Capsule: {
      // The nearest of the straight part and the two end circles.
      bool hit = false;
      float best = 2, f = 0;
      if (s.hy > 0 && RayCastBox(s.center, s.rot, s.radius, s.hy, p1, p2, f)) hit = true, best = f;
      b2Vec2 axis = s.rot.GetYAxis();
      for (float side : {-1.0f, 1.0f})
        if (RayCastCircle(s.center + (side * s.hy) * axis, s.radius, p1, p2, f) && f < best) hit = true, best = f;
      if (hit) fraction = best;
      return hit;
    }
  }
  return false;
}

}  // namespace eng::physics
