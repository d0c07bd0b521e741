#pragma once
// Draws a sprite at its object's world position, rotation and scale, tinted by color.
// World draw order: sortingLayer, then sortingOrder, then the texture, then a stable order (creation
// order): sprites that must cover one another need different orders.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Drawable.h"
#include "engine/render/Texture.h"

namespace eng {

class SpriteRenderer : public Behaviour<SpriteRenderer> {
 public:
  SpriteRenderer() { wantsUpdate_ = false; }
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  int sortingLayer = 0;  // see SortingLayers
  int sortingOrder = 0;
  bool flipX = false;
  bool flipY = false;
  // World-space bounds of the drawn sprite (axis-aligned), for tests and culling; an empty rectangle at
  // the object's position without a sprite.
  Rect WorldBounds() const;
  // The sprite's four corners in world space (bottom left, bottom right, top right, top left of the
  // unflipped art); false without a sprite.
  bool WorldCorners(Vector2 out[4]) const;

  void OnEnable() override { drawSlot.List(*this, DrawableKind::Sprite); }
  DrawableSlot drawSlot;
};

// Named sorting layers; "Default" is 0. Higher draws later (on top).
namespace SortingLayers {
int Id(const char* name);  // unknown names are added above the existing ones; null is "Default"
// The name of a layer id; "Default" for 0 and for ids never handed out.
const char* Name(int id);
}

}  // namespace eng
