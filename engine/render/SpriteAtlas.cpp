/*
 * Packs the rectangles of several sprites into one new texture and moves the sprites onto it.
 * Usable rectangles are gathered first, then laid out on shelves, then copied with their borders,
 * and the sprites are rewritten last. Both early null returns for size come before the atlas is
 * created, so a failed pack leaves the sprites as they were.
 */
#include "engine/render/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace eng {

namespace {

struct Source {
  Sprite* sprite;
  int x, yTop, w, h;  // the sprite's texels, rows counted from the top of its texture
};

// Infinity equals its own floor, so the finite test is what keeps it from reaching the casts to
// int.
bool WholeTexels(float v) { return std::isfinite(v) && std::floor(v) == v; }

}  // namespace

std::shared_ptr<Texture> PackSprites(const std::vector<Sprite*>& sprites, int maxSize, int border) {
  border = std::max(0, border);
  std::vector<Source> sources;
  std::unordered_set<const Sprite*> seen;
  for (Sprite* s : sprites) {
    if (!s || !s->texture || !seen.insert(s).second) continue;
    const Rect& r = s->rect;
    const int tw = s->texture->width(), th = s->texture->height();
    if (!WholeTexels(r.x) || !WholeTexels(r.y) || !WholeTexels(r.width) || !WholeTexels(r.height)) continue;
    const int x = static_cast<int>(r.x), y = static_cast<int>(r.y), w = static_cast<int>(r.width),
              h = static_cast<int>(r.height);
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > tw || y + h > th) continue;
    // Turns the bottom-up rectangle into top-down rows: y 10 and height 20 in a 64-row texture
    // start at row 34.
    sources.push_back(Source{s, x, th - (y + h), w, h});
  }
  if (sources.size() < 2) return nullptr;

  // Shelves, tallest first, in a width that makes the atlas roughly square.
  std::vector<size_t> order(sources.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not sources, so places[i] still belongs to sources[i]; equal heights keep their
  // input order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sources[a].h > sources[b].h; });
  double area = 0;
  int widest = 0;
  for (const Source& s : sources) {
    area += static_cast<double>(s.w + 2 * border) * (s.h + 2 * border);
    widest = std::max(widest, s.w + 2 * border);
  }
  // At least the widest bordered sprite, so any sprite fits on an empty shelf. Two 28x28 sprites
  // with border 2 take 32x32 each: area 2048 gives width 46, the second wraps, and the atlas is
  // 46x64.
  const int width = std::max(widest, static_cast<int>(std::ceil(std::sqrt(area))));
  if (width > maxSize) return nullptr;
  struct Place {
    int x, yTop;
  };
  std::vector<Place> places(sources.size());
  int shelfX = 0, shelfTop = 0, shelfHeight = 0;
  for (size_t i : order) {
    const int w = sources[i].w + 2 * border, h = sources[i].h + 2 * border;
    if (shelfX + w > width) {
      shelfTop += shelfHeight;
      shelfX = 0;
      shelfHeight = 0;
    }
    places[i] = Place{shelfX, shelfTop};
    shelfX += w;
    shelfHeight = std::max(shelfHeight, h);
  }
  const int height = shelfTop + shelfHeight;
  if (height > maxSize) return nullptr;

  auto atlas = Texture::Create(width, height);
  std::vector<uint32_t>& out = atlas->mutablePixels();
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    const std::vector<uint32_t>& in = s.sprite->texture->pixels();
    const int inWidth = s.sprite->texture->width();
    for (int j = -border; j < s.h + border; ++j) {
      // Clamping repeats the edge rows: with h 8 and border 2, j runs from -2 to 9 and reads rows
      // 0 to 7.
      const int row = s.yTop + std::clamp(j, 0, s.h - 1);
      uint32_t* dst = &out[static_cast<size_t>(places[i].yTop + border + j) * width + places[i].x];
      for (int k = -border; k < s.w + border; ++k)
        dst[k + border] = in[static_cast<size_t>(row) * inWidth + s.x + std::clamp(k, 0, s.w - 1)];
    }
  }
  atlas->Apply();
  for (size_t i = 0; i < sources.size(); ++i) {
    Sprite& sp = *sources[i].sprite;
    sp.texture = atlas;
    // Sprite rectangles count rows from the bottom of the texture.
    sp.rect = Rect{static_cast<float>(places[i].x + border),
                   static_cast<float>(height - (places[i].yTop + border + sources[i].h)),
                   static_cast<float>(sources[i].w), static_cast<float>(sources[i].h)};
  }
  return atlas;
}

}  // namespace eng
