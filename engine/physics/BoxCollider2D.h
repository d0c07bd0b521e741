/*
 * Gives a collider a box size, which physics rereads after edits.
 */
#pragma once
#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"

namespace eng {

class BoxCollider2D : public Behaviour<BoxCollider2D, Collider2D> {
 public:
  ShapeSetting<Vector2> size{Vector2{1, 1}};
};

}  // namespace eng
