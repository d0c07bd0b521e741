#include "engine/render/SpriteRenderer.h"

#include <deque>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace eng {

bool SpriteRenderer::WorldCorners(Vector2 out[4]) const {
  if (!sprite || !transform()) return false;
  Vector2 size = sprite->worldSize();
  float left = -sprite->pivot.x * size.x, bottom = -sprite->pivot.y * size.y;
  float right = left + size.x, top = bottom + size.y;
  // Flipping mirrors the art about the object's origin, as a negative scale would.
  if (flipX) {
    left = -left;
    right = -right;
  }
  if (flipY) {
    bottom = -bottom;
    top = -top;
  }
  Affine2D m = transform()->LocalToWorld();
  out[0] = m.Apply(Vector3{left, bottom, 0});
  out[1] = m.Apply(Vector3{right, bottom, 0});
  out[2] = m.Apply(Vector3{right, top, 0});
  out[3] = m.Apply(Vector3{left, top, 0});
  return true;
}

Rect SpriteRenderer::WorldBounds() const {
  Vector2 c[4];
  if (!WorldCorners(c)) {
    Vector3 p = transform() ? transform()->position() : Vector3{};
    return Rect{p.x, p.y, 0, 0};
  }
  return Rect::Bounding(c, 4);
}

namespace SortingLayers {
namespace {
// A deque keeps every name where it is, so the pointers Name() hands out stay valid.
std::deque<std::string>& Names() {
  static std::deque<std::string> names{"Default"};
  return names;
}
}  // namespace

int Id(const char* name) {
  if (!name) return 0;
  auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  names.emplace_back(name);
  return static_cast<int>(names.size() - 1);
}

const char* Name(int id) {
  auto& names = Names();
  if (id < 0 || static_cast<size_t>(id) >= names.size()) return names[0].c_str();
  return names[static_cast<size_t>(id)].c_str();
}
}  // namespace SortingLayers

}  // namespace eng
