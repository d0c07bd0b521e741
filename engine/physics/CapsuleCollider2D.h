#pragma once
#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"

namespace eng {

enum class CapsuleDirection2D { Vertical, Horizontal };

// A stadium: width and height of its bounding box in local units; the ends are half circles across
// the shorter side. When the long side is not the one `direction` names, the capsule is a circle.
class CapsuleCollider2D : public Behaviour<CapsuleCollider2D, Collider2D> {
 public:
  ShapeSetting<Vector2> size{Vector2{0.5f, 1}};
  ShapeSetting<CapsuleDirection2D> direction{CapsuleDirection2D::Vertical};
};

}  // namespace eng
