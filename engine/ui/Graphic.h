#pragma once
// Things drawn on a canvas: images and texts. A graphic fills its object's RectTransform; its colour is
// multiplied by the opacity of the canvas groups above it. Only graphics with raycastTarget on take part
// in the user-interface ray cast (see UIService): make buttons and graphics that must stop taps targets,
// never a full-screen decoration, which would swallow every tap on the board.
#include <memory>
#include <string>

#include "../core/Component.h"
#include "../core/Math.h"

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

enum class ImageType { Simple, Sliced, Filled };

struct Borders {
  float left = 0, bottom = 0, right = 0, top = 0;
};

class Image final : public Behaviour<Image, Graphic> {
 public:
  // Resources path of an SVG without ".svg" ("UI/card"); empty: a plain rectangle in the colour.
  std::string sprite;
  // A texture made by code; drawn instead of the sprite when set.
  std::shared_ptr<Texture> texture;
  ImageType type = ImageType::Simple;
  // Sliced: the corners' size in reference units; the art is rasterised at spriteSize (reference units)
  // and its corners keep their size while the middle stretches.
  Borders border;
  Vector2 spriteSize{0, 0};  // 0: the rectangle's own size
  // Filled: the part shown, from the left edge; with borders the picture is sliced first, then cut.
  float fillAmount = 1;
  // A plain rectangle with rounded corners of this radius (reference units), when no sprite is set.
  float cornerRadius = 0;
  bool preserveAspect = false;

  void Draw(UIService& ui, SDL_Renderer* renderer, const UiDrawItem& item, int targetHeight) override;
  long rasterCount() const { return rasterCount_; }

 private:
  void DrawSliced(UIService& ui, SDL_Renderer* renderer, const std::shared_ptr<Texture>& tex, const UiDrawItem& item,
                  float nominalW, float nominalH, float k, Color c, int targetHeight);
  std::shared_ptr<Texture> raster_;
  std::string rasterKey_;
  long rasterCount_ = 0;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class Text final : public Behaviour<Text, Graphic> {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 40;  // reference units (pixel height on the 1080 x 1920 canvas)
  bool bold = true;     // Quicksand Bold; false: Medium
  HAlign alignment = HAlign::Center;
  VAlign verticalAlignment = VAlign::Middle;
  bool wrap = true;     // break lines at spaces to fit the rectangle's width
  float lineSpacing = 1.0f;
  float outlineWidth = 0;  // reference units; 0: none
  Color outlineColor{0, 0, 0, 0.35f};
  Vector2 shadowOffset{0, 0};  // reference units, y up; (0, 0): none
  Color shadowColor{0, 0, 0, 0.3f};
  // Every digit gets the advance of the widest digit, so changing numbers never shift.
  bool fixedDigits = true;

  void Draw(UIService& ui, SDL_Renderer* renderer, const UiDrawItem& item, int targetHeight) override;
  // How often the text was rendered into a texture (it is only when something it shows changed).
  long renderCount() const { return renderCount_; }
  // The rendered block's size in target pixels (0 before the first draw).
  Vector2 renderedSize() const;
  // Renders now for the given canvas scale and width (tests and measuring).
  const std::shared_ptr<Texture>& RenderFor(float scale, float widthPixels);

 private:
  struct Key {
    std::string text;
    int pixelSize = 0, outline = 0, shadowX = 0, shadowY = 0, width = 0;
    Color color, outlineColor, shadowColor;
    bool bold = true, wrap = true, fixedDigits = true;
    HAlign alignment = HAlign::Center;
    float lineSpacing = 1;
    bool operator==(const Key& o) const;
  };
  std::shared_ptr<Texture> rendered_;
  Key renderedKey_;
  long renderCount_ = 0;
};

}  // namespace eng
