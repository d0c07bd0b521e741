// Packing sprites onto one texture: every sprite keeps its texels, its pivot and its size, with a border
// of its own edge texels around it; what cannot be packed is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"

using namespace eng;

namespace {

// A texture whose every texel differs from every other texture's: (seed, x, y) in the channels.
std::shared_ptr<Texture> Distinct(int w, int h, int seed) {
  auto t = Texture::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, Color{seed / 255.0f, x / 255.0f, y / 255.0f, 1});
  t->Apply();
  return t;
}

Color SpriteTexel(const Sprite& s, int x, int y) {
  return s.texture->GetPixel(static_cast<int>(s.rect.x) + x, static_cast<int>(s.rect.y) + y);
}

}  // namespace

TEST(SpriteAtlas, EverySpriteKeepsItsTexelsWithABorderOfItsOwnEdge) {
  auto a = Sprite::Create(Distinct(16, 16, 1), Rect{0, 0, 16, 16}, {0.5f, 0.5f}, 16);
  auto b = Sprite::Create(Distinct(40, 10, 2), Rect{0, 0, 40, 10}, {0.2f, 0.7f}, 8);
  // Part of a bigger texture: only its rectangle goes over.
  auto c = Sprite::Create(Distinct(32, 32, 3), Rect{4, 8, 12, 6}, {0.5f, 0.5f}, 10);
  std::vector<std::shared_ptr<Sprite>> originals;
  for (const auto& s : {a, b, c}) originals.push_back(std::make_shared<Sprite>(*s));
  std::shared_ptr<Texture> atlas = PackSprites({a.get(), b.get(), c.get(), a.get(), nullptr}, 2048, 2);
  ASSERT_NE(atlas, nullptr);
  std::vector<Sprite*> packed{a.get(), b.get(), c.get()};
  for (size_t i = 0; i < packed.size(); ++i) {
    SCOPED_TRACE(i);
    const Sprite& now = *packed[i];
    const Sprite& before = *originals[i];
    EXPECT_EQ(now.texture, atlas);
    EXPECT_EQ(now.rect.width, before.rect.width);
    EXPECT_EQ(now.rect.height, before.rect.height);
    EXPECT_EQ(now.pivot, before.pivot);
    EXPECT_EQ(now.pixelsPerUnit, before.pixelsPerUnit);
    const int w = static_cast<int>(before.rect.width), h = static_cast<int>(before.rect.height);
    for (int y = -2; y < h + 2; ++y)
      for (int x = -2; x < w + 2; ++x) {
        const int sx = std::clamp(x, 0, w - 1), sy = std::clamp(y, 0, h - 1);
        ASSERT_EQ(SpriteTexel(now, x, y), SpriteTexel(before, sx, sy)) << "texel " << x << ", " << y;
      }
  }
  EXPECT_LE(atlas->width() * atlas->height(), 2 * (20 * 20 + 44 * 14 + 16 * 10)) << "packed tightly";
}

TEST(SpriteAtlas, LeavesAloneWhatCannotBePacked) {
  auto whole = Sprite::Create(Distinct(8, 8, 1), Rect{0, 0, 8, 8}, {0.5f, 0.5f}, 8);
  auto fractional = Sprite::Create(Distinct(8, 8, 2), Rect{0.5f, 0, 4, 4}, {0.5f, 0.5f}, 8);
  auto outside = Sprite::Create(Distinct(8, 8, 3), Rect{4, 4, 4, 4}, {0.5f, 0.5f}, 8);
  ASSERT_NE(outside, nullptr);
  outside->rect = Rect{6, 6, 4, 4};  // its texture changed size under it
  const auto fractionalTexture = fractional->texture, outsideTexture = outside->texture;
  // Alone with sprites that cannot go: nothing to share, nothing changes.
  EXPECT_EQ(PackSprites({whole.get(), fractional.get(), outside.get()}), nullptr);
  EXPECT_EQ(fractional->texture, fractionalTexture);
  EXPECT_EQ(outside->texture, outsideTexture);
  // Too big for the limit.
  auto big = Sprite::Create(Distinct(64, 64, 4), Rect{0, 0, 64, 64}, {0.5f, 0.5f}, 8);
  const auto wholeTexture = whole->texture;
  EXPECT_EQ(PackSprites({whole.get(), big.get()}, 32), nullptr);
  EXPECT_EQ(whole->texture, wholeTexture);
  // With a second whole sprite the pair goes, the others stay where they were.
  ASSERT_NE(PackSprites({whole.get(), big.get(), fractional.get()}), nullptr);
  EXPECT_EQ(whole->texture, big->texture);
  EXPECT_EQ(fractional->texture, fractionalTexture);
}
