#pragma once
#include "engine/core/Math.h"

namespace eng {

class GameObject;
class Collider2D;

struct Collision2D {
  GameObject* gameObject = nullptr;  // the other object
  Collider2D* collider = nullptr;    // the other collider
  Collider2D* otherCollider = nullptr;  // ours
  Vector2 point{};                   // an approximate contact point in world space
};

}  // namespace eng
