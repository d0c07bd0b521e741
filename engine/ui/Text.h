#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace eng {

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
  // Every digit gets the advance of the widest digit, so changing numbers never shift (for a countdown;
  // off, numbers are spaced as the font spaces them).
  bool fixedDigits = false;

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
  // What a render at this canvas scale and width would show.
  Key KeyFor(float scale, float widthPixels) const;
  // The texture of the text a key describes (null without a font).
  std::shared_ptr<Texture> Rasterise(const Key& key) const;
  std::shared_ptr<Texture> rendered_;
  Key renderedKey_;
  long renderCount_ = 0;
};

}  // namespace eng
