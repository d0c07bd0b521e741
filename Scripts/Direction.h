#pragma once
// The eight facing directions of a snake segment and the three segment kinds, with the helpers that
// turn a direction into a sprite angle or a unit vector and a vector back into a direction.
#include <cmath>
#include <cstdint>

#include "engine/core/Math.h"

enum class Direction : int32_t {
  UP = 0,          // toward +y
  DOWN = 1,        // toward -y
  LEFT = 2,        // toward -x
  RIGHT = 3,       // toward +x
  UP_RIGHT = 4,    // toward +x +y
  UP_LEFT = 5,     // toward -x +y
  DOWN_RIGHT = 6,  // toward +x -y
  DOWN_LEFT = 7,   // toward -x -y
};

enum class SegmentType : int32_t {
  HEAD = 0,
  BODY = 1,
  TAIL = 2,
};

namespace direction {

// 1/sqrt(2) in single precision: the components of a diagonal unit vector.
inline constexpr float kDiagonal = 0.70710678f;

// Rotation about z in degrees (counter-clockwise) that turns art drawn facing +y to face d.
// Values outside the enumeration give 0.
inline float Angle(Direction d) {
  switch (d) {
    case Direction::UP:
      return 0.0f;
    case Direction::DOWN:
      return 180.0f;
    case Direction::LEFT:
      return 90.0f;
    case Direction::RIGHT:
      return 270.0f;
    case Direction::UP_RIGHT:
      return 315.0f;
    case Direction::UP_LEFT:
      return 45.0f;
    case Direction::DOWN_RIGHT:
      return 225.0f;
    case Direction::DOWN_LEFT:
      return 135.0f;
  }
  return 0.0f;
}

// Unit vector of d (diagonals normalised); (0, 0, 0) for values outside the enumeration.
inline eng::Vector3 Vector(Direction d) {
  constexpr float r = kDiagonal;
  switch (d) {
    case Direction::UP:
      return {0, 1, 0};
    case Direction::DOWN:
      return {0, -1, 0};
    case Direction::LEFT:
      return {-1, 0, 0};
    case Direction::RIGHT:
      return {1, 0, 0};
    case Direction::UP_RIGHT:
      return {r, r, 0};
    case Direction::UP_LEFT:
      return {-r, r, 0};
    case Direction::DOWN_RIGHT:
      return {r, -r, 0};
    case Direction::DOWN_LEFT:
      return {-r, -r, 0};
  }
  return {0, 0, 0};
}

// The direction a vector points in. Within about 22.3 degrees of an axis (a normalised component of at
// most 0.38 on the other axis) it is that axis; beyond, the diagonal. The zero vector gives DOWN.
inline Direction FromVector(eng::Vector3 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const float x = len > 0.00001f ? v.x / len : 0.0f;
  const float y = len > 0.00001f ? v.y / len : 0.0f;
  if (std::fabs(x) > 0.38f && std::fabs(y) > 0.38f) {
    if (y > 0) return x > 0 ? Direction::UP_RIGHT : Direction::UP_LEFT;
    return x > 0 ? Direction::DOWN_RIGHT : Direction::DOWN_LEFT;
  }
  if (std::fabs(x) > std::fabs(y)) return x > 0 ? Direction::RIGHT : Direction::LEFT;
  return y > 0 ? Direction::UP : Direction::DOWN;
}

}  // namespace direction
