#pragma once
#include "engine/physics/Collider2D.h"

namespace eng {

class CircleCollider2D : public Behaviour<CircleCollider2D, Collider2D> {
 public:
  ShapeSetting<float> radius{0.5f};  // scaled by the larger of the object's lossy x and y scale
};

}  // namespace eng
