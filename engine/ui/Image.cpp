#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIService.h"

namespace eng {

namespace {
Color Mul(Color a, Color b, float alpha) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a * alpha}; }
int Px(float v) { return std::max(1, static_cast<int>(std::lround(v))); }
}  // namespace

void Image::Draw(UIService& ui, SDL_Renderer* renderer, const UiDrawItem& item, int targetHeight) {
  Color c = Mul(color, tint, item.alpha);
  if (c.a <= 0) return;
  const Rect& dst = item.rect;
  if (dst.width <= 0 || dst.height <= 0) return;
  // The subtree's own scale (a popup growing): drawn size over laid-out size.
  float k = item.pixelSize.x > 0 ? dst.width / item.pixelSize.x : 1;

  std::shared_ptr<Texture> tex = texture;
  bool sliced = type == ImageType::Sliced || type == ImageType::Filled;
  float nominalW = item.pixelSize.x, nominalH = item.pixelSize.y;
  if (!tex && !sprite.empty()) {
    // Rasterised at the pixel size it is shown at (its scale tweens aside), so edges stay crisp.
    if (sliced && spriteSize.x > 0 && spriteSize.y > 0 && border.left + border.right + border.top + border.bottom > 0) {
      nominalW = spriteSize.x * item.scale;
      nominalH = spriteSize.y * item.scale;
    }
    std::string key = sprite + ":" + std::to_string(Px(nominalW)) + "x" + std::to_string(Px(nominalH));
    if (key != rasterKey_ || !raster_) {
      raster_ = ui.SvgTexture(sprite, Px(nominalW), Px(nominalH));
      rasterKey_ = key;
      ++rasterCount_;
    }
    tex = raster_;
  }
  if (!tex) {
    // A plain (rounded) rectangle; a sprite that failed to load falls back to this too.
    int radius = static_cast<int>(std::lround(cornerRadius * item.scale));
    // Held while its size stays: the interface's cache keeps only what someone holds, so a rectangle let
    // go would be drawn and uploaded again in every frame that shows it.
    const int w = Px(item.pixelSize.x), h = Px(item.pixelSize.y);
    if (!plain_ || w != plainSize_[0] || h != plainSize_[1] || radius != plainSize_[2]) {
      plain_ = ui.RoundedRect(w, h, radius);
      plainSize_[0] = w, plainSize_[1] = h, plainSize_[2] = radius;
    }
    tex = plain_;
    if (radius <= 0) sliced = false;
    nominalW = static_cast<float>(tex ? tex->width() : 1);
    nominalH = static_cast<float>(tex ? tex->height() : 1);
    if (!tex) return;
    if (radius > 0) {
      Rect src{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
      ui.Blit(renderer, tex, src, dst, c, targetHeight);
      return;
    }
  }
  const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
  if (type == ImageType::Filled) {
    // The picture as it would be drawn whole (sliced when it has borders), cut at the fill from the left.
    float f = std::clamp(fillAmount, 0.0f, 1.0f);
    if (f <= 0) return;
    if (sliced && border.left + border.right > 0 && border.top + border.bottom == 0) {
      // A bar sliced in width only (rounded ends): the shown part is the bar itself at the filled
      // width, so its right end keeps its shape; never narrower than its two ends.
      UiDrawItem part = item;
      float ends = (border.left + border.right) * item.scale * k;
      part.rect.width = std::min(dst.width, std::max(dst.width * f, ends));
      DrawSliced(ui, renderer, tex, part, nominalW, nominalH, k, c, targetHeight);
      return;
    }
    SDL_Rect before;
    SDL_RenderGetClipRect(renderer, &before);
    bool hadClip = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    SDL_Rect cut{static_cast<int>(std::floor(dst.x)), static_cast<int>(std::floor(targetHeight - (dst.y + dst.height))),
                 static_cast<int>(std::lround(dst.width * f)), static_cast<int>(std::ceil(dst.height)) + 1};
    if (hadClip) SDL_IntersectRect(&before, &cut, &cut);
    if (cut.w <= 0 || cut.h <= 0) return;
    SDL_RenderSetClipRect(renderer, &cut);
    bool bordered = border.left + border.right + border.top + border.bottom > 0;
    if (bordered && sliced)
      DrawSliced(ui, renderer, tex, item, nominalW, nominalH, k, c, targetHeight);
    else
      ui.Blit(renderer, tex, {0, 0, tw, th}, dst, c, targetHeight);
    SDL_RenderSetClipRect(renderer, hadClip ? &before : nullptr);
    return;
  }
  if (type == ImageType::Sliced && sliced) {
    DrawSliced(ui, renderer, tex, item, nominalW, nominalH, k, c, targetHeight);
    return;
  }
  Rect d = dst;
  if (preserveAspect && tw > 0 && th > 0) {
    float s = std::min(dst.width / tw, dst.height / th);
    d = {dst.x + (dst.width - tw * s) / 2, dst.y + (dst.height - th * s) / 2, tw * s, th * s};
  }
  ui.Blit(renderer, tex, {0, 0, tw, th}, d, c, targetHeight);
}

void Image::DrawSliced(UIService& ui, SDL_Renderer* renderer, const std::shared_ptr<Texture>& tex,
                       const UiDrawItem& item, float nominalW, float nominalH, float k, Color c, int targetHeight) {
  const Rect& dst = item.rect;
  const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
  // Corner sizes in texels (the art at its nominal size) and in target pixels (shown size).
  float sl = border.left * item.scale, sr = border.right * item.scale;
  float sb = border.bottom * item.scale, st = border.top * item.scale;
  float texScaleX = tw / std::max(1.0f, nominalW), texScaleY = th / std::max(1.0f, nominalH);
  float dl = sl * k, dr = sr * k, db = sb * k, dtp = st * k;
  // Corners never overlap on a rectangle smaller than both of them.
  float fx = std::min(1.0f, dst.width / std::max(1e-3f, dl + dr));
  float fy = std::min(1.0f, dst.height / std::max(1e-3f, db + dtp));
  dl *= fx, dr *= fx, db *= fy, dtp *= fy;
  float xs[4] = {0, sl * texScaleX, tw - sr * texScaleX, tw};  // texel columns
  float ys[4] = {0, st * texScaleY, th - sb * texScaleY, th};  // texel rows, top down
  // Piece edges on whole pixels, shared by neighbours, so no seam opens between them at any scale.
  float dx[4] = {std::round(dst.x), std::round(dst.x + dl), std::round(dst.x + dst.width - dr),
                 std::round(dst.x + dst.width)};
  float dy[4] = {std::round(dst.y + dst.height), std::round(dst.y + dst.height - dtp), std::round(dst.y + db),
                 std::round(dst.y)};  // top down
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      Rect s{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
      Rect d{dx[col], dy[row + 1], dx[col + 1] - dx[col], dy[row] - dy[row + 1]};
      ui.Blit(renderer, tex, s, d, c, targetHeight);
    }
}

}  // namespace eng
