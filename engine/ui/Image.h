#pragma once
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"

namespace eng {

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
  std::shared_ptr<Texture> plain_;  // the (rounded) rectangle drawn when there is no art, at plainSize_
  int plainSize_[3] = {0, 0, 0};    // width, height, corner radius in pixels
};

}  // namespace eng
