#pragma once
// Things drawn on a canvas: images and texts. A graphic fills its object's RectTransform; its colour is
// multiplied by the opacity of the canvas groups above it. Only graphics with raycastTarget on take part
// in the user-interface ray cast (see UIService): make buttons and graphics that must stop taps targets,
// never a full-screen decoration, which would swallow every tap on the board.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

struct SDL_Renderer;

namespace eng {

class Texture;
class UIService;

// One graphic as the layout placed it this frame.
struct UiDrawItem {
  Rect rect;            // target pixels, origin lower left, y up, scale included
  Vector2 pixelSize;    // unscaled size in target pixels (what the art is rasterised at)
  float scale = 1;      // target pixels per reference unit (canvas scale factor)
  float alpha = 1;      // product of the canvas groups above
  bool interactable = true;
  bool clipped = false;
  Rect clip;            // target pixels, y up, when clipped
};

class Graphic : public Component {
 public:
  Graphic() { wantsUpdate_ = false; }
  Color color = Color::White();
  bool raycastTarget = true;
  // Drawn into the renderer; targetHeight turns y-up pixels into the renderer's y-down ones.
  virtual void Draw(UIService& ui, SDL_Renderer* renderer, const UiDrawItem& item, int targetHeight) = 0;
  // The colour after a button's disabled look (set by Button when not interactable).
  Color tint = Color::White();
};

}  // namespace eng

// Code written when this header held the image and the text as well still finds them here; new code
// includes the header of the graphic it uses.
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
