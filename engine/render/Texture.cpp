/*
 * Turns SVG resources or code-drawn pixels into RGBA8 textures, and cuts sprites from them. A
 * sprite load converts its world size to whole pixels, asks the texture loader for art of that
 * size, and wraps the result in a sprite covering the whole texture. The loader looks first in a
 * mutex-guarded map that a loading thread can fill ahead of use, and rasterises on a miss.
 * Failures are logged and come back as null or false. Pixel writes count as a change only once
 * Apply() raises the version, which the inked-area memo also checks.
 */
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/storage/Resources.h"

namespace eng {

namespace {

// Clamps to 0..1 and rounds to the nearest step: 0.5 gives 127.5, which becomes 128.
uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Red sits in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF. FromSVGText
// copies surface words unchanged and InkedPart reads alpha with a shift by 24, so both depend on
// this layout.
uint32_t Pack(Color c) {
  return static_cast<uint32_t>(ToByte(c.r)) | (static_cast<uint32_t>(ToByte(c.g)) << 8) |
         (static_cast<uint32_t>(ToByte(c.b)) << 16) | (static_cast<uint32_t>(ToByte(c.a)) << 24);
}

// A round trip through Pack keeps only 8 bits a channel: 0.5 comes back as 128/255, about 0.502.
Color Unpack(uint32_t p) {
  return {(p & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, ((p >> 16) & 0xFF) / 255.0f, ((p >> 24) & 0xFF) / 255.0f};
}

// Art rasterised ahead of use, by resolved file and size.
struct PreparedArt {
  // Held for each access to the map, since PrepareSVG may run on a worker while the main thread
  // loads.
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Texture>> textures;
};
PreparedArt& Prepared() {
  // Built on the first call; C++ makes that initialisation happen once even when two threads
  // arrive together.
  static PreparedArt prepared;
  return prepared;
}
// The size is part of the key because the same file at another size is a different texture:
// "a.svg" at 64 by 32 gives "a.svg@64x32".
std::string PreparedKey(const std::string& file, int width, int height) {
  return file + "@" + std::to_string(width) + "x" + std::to_string(height);
}

// Only file is opened; resourcePath serves the error lines, so they show the name the caller used.
std::shared_ptr<Texture> RasteriseFile(std::string_view resourcePath, const std::string& file, int width,
                                       int height) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that did not open has failed without reaching its end, which is what this tests. An
  // empty file passes and is then refused by FromSVGText for holding no <svg>.
  if (!in && !in.eof()) {
    Log::Error("Cannot read SVG resource: {0}", std::string(resourcePath));
    return nullptr;
  }
  auto tex = Texture::FromSVGText(text.str(), width, height);
  if (!tex) Log::Error("SVG resource could not be loaded: {0}", std::string(resourcePath));
  return tex;
}

// The pixel size Sprite::LoadSVG rasterises at; false for sizes that are not positive.
bool SpritePixels(float worldWidth, float worldHeight, float pixelsPerUnit, int* w, int* h) {
  // Written as negated comparisons so that NaN is refused too. For accepted sizes, 0.5 x 0.25
  // units at 128 pixels per unit gives 64 x 32, and a size that rounds to 0 is raised to 1 pixel.
  if (!(worldWidth > 0) || !(worldHeight > 0) || !(pixelsPerUnit > 0)) return false;
  *w = std::max(1, static_cast<int>(std::lround(worldWidth * pixelsPerUnit)));
  *h = std::max(1, static_cast<int>(std::lround(worldHeight * pixelsPerUnit)));
  return true;
}

}  // namespace

namespace {
uint64_t NextTextureSerial() {
  // Atomic because textures may be made on a worker thread as well. Relaxed order is enough: the
  // number has to be unique but publishes no other data.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// Negative sizes become 0, giving an empty pixel array. The array is sized from the clamped
// members, which works because they are declared, and so initialised, before pixels_. Pixels start
// as 0, fully transparent.
Texture::Texture(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      serial_(NextTextureSerial()),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u) {}

std::shared_ptr<Texture> Texture::Create(int width, int height) { return std::make_shared<Texture>(width, height); }

// Rows are stored top first while y counts from the bottom, hence the flip: in a texture 4 high, y
// = 0 lands in row 3. Writes outside are ignored. The version stays as it was, so call Apply()
// after a batch of changes.
void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(height_ - 1 - y) * width_ + x] = Pack(c);
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
  return Unpack(pixels_[static_cast<size_t>(height_ - 1 - y) * width_ + x]);
}

void Texture::Fill(Color c) { std::fill(pixels_.begin(), pixels_.end(), Pack(c)); }

std::shared_ptr<Texture> Texture::FromSVGText(std::string_view svg, int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::Error("SVG texture size must be positive, got {0}x{1}", width, height);
    return nullptr;
  }
  // SDL_image leaks a little on text that is no SVG at all; such text never reaches it.
  if (svg.find("<svg") == std::string_view::npos) {
    Log::Error("Cannot rasterise SVG: the text holds no <svg> element");
    return nullptr;
  }
  // The stream reads svg's own memory without copying it, so the text must stay alive until the
  // stream is closed below.
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (!rw) {
    Log::Error("Cannot read SVG text: {0}", SDL_GetError());
    return nullptr;
  }
  SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, width, height);
  // The loader leaves the stream open, so it is closed here, before the result is checked, to
  // release it on success and failure alike.
  SDL_RWclose(rw);
  if (!raw) {
    Log::Error("Cannot rasterise SVG: {0}", IMG_GetError());
    return nullptr;
  }
  // This format has the same 0xAABBGGRR words as Pack, which lets the loop below copy pixels
  // whole.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(raw);
  if (!rgba) {
    Log::Error("Cannot convert SVG pixels: {0}", SDL_GetError());
    return nullptr;
  }
  // The rasteriser keeps the drawing's aspect, so the surface may come out smaller on one side; the
  // texture is always the size asked for, with the drawing centred and the rest transparent.
  auto tex = Create(width, height);
  // Asked for 100 x 100, a drawing that comes out 100 x 50 gets oy = 25. An odd remainder leaves
  // the extra pixel on the right or bottom. Were the surface larger than the texture, the offsets
  // would be negative and the range checks below would crop it.
  int ox = (width - rgba->w) / 2, oy = (height - rgba->h) / 2;
  auto& px = tex->mutablePixels();
  for (int y = 0; y < rgba->h; ++y) {
    int ty = y + oy;
    if (ty < 0 || ty >= height) continue;
    // The pitch is in bytes and may include padding, so the row start is found on a byte pointer
    // before the cast. Both sides store rows top first, so no flip is needed.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch);
    for (int x = 0; x < rgba->w; ++x) {
      int tx = x + ox;
      if (tx >= 0 && tx < width) px[static_cast<size_t>(ty) * width + tx] = row[x];
    }
  }
  SDL_FreeSurface(rgba);
  tex->Apply();
  return tex;
}

// Only a prepared texture is shared between calls. A miss is rasterised anew and not stored, so
// two such loads give two separate textures.
std::shared_ptr<Texture> Texture::LoadSVG(std::string_view resourcePath, int width, int height) {
  auto file = Resources::Resolve(resourcePath, ".svg");
  if (!file) {
    Log::Error("SVG resource not found: {0}", std::string(resourcePath));
    return nullptr;
  }
  {
    PreparedArt& prepared = Prepared();
    std::lock_guard lock(prepared.mutex);
    if (auto it = prepared.textures.find(PreparedKey(*file, width, height)); it != prepared.textures.end())
      return it->second;
  }
  return RasteriseFile(resourcePath, *file, width, height);
}

bool Texture::PrepareSVG(std::string_view resourcePath, int width, int height) {
  auto file = Resources::Resolve(resourcePath, ".svg");
  if (!file) {
    Log::Error("SVG resource not found: {0}", std::string(resourcePath));
    return false;
  }
  const std::string key = PreparedKey(*file, width, height);
  PreparedArt& prepared = Prepared();
  {
    std::lock_guard lock(prepared.mutex);
    if (prepared.textures.count(key)) return true;
  }
  // Rasterised outside the lock: the main thread may load other art meanwhile.
  auto tex = RasteriseFile(resourcePath, *file, width, height);
  if (!tex) return false;
  std::lock_guard lock(prepared.mutex);
  // If another thread stored the same key since the check above, emplace keeps that entry and this
  // copy is dropped.
  prepared.textures.emplace(key, std::move(tex));
  return true;
}

void Texture::ClearPrepared() {
  PreparedArt& prepared = Prepared();
  std::lock_guard lock(prepared.mutex);
  prepared.textures.clear();
}

size_t Texture::preparedCount() {
  PreparedArt& prepared = Prepared();
  std::lock_guard lock(prepared.mutex);
  return prepared.textures.size();
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
  if (!texture) {
    Log::Error("Sprite.Create: texture is null");
    return nullptr;
  }
  if (!(pixelsPerUnit > 0)) {
    Log::Error("Sprite.Create: pixelsPerUnit must be positive, got {0}", pixelsPerUnit);
    return nullptr;
  }
  // The negated tests also refuse a NaN width or height. The 1e-3 slack accepts float rounding at
  // the far edges: 64.0005 still fits a texture 64 wide.
  if (!(rect.width > 0) || !(rect.height > 0) || rect.x < 0 || rect.y < 0 ||
      rect.x + rect.width > static_cast<float>(texture->width()) + 1e-3f ||
      rect.y + rect.height > static_cast<float>(texture->height()) + 1e-3f) {
    Log::Error("Sprite.Create: rectangle ({0}, {1}, {2}, {3}) is outside the {4}x{5} texture", rect.x, rect.y,
               rect.width, rect.height, texture->width(), texture->height());
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

std::shared_ptr<Sprite> Sprite::LoadSVG(std::string_view resourcePath, float worldWidth, float worldHeight,
                                        float pixelsPerUnit) {
  int w = 0, h = 0;
  if (!SpritePixels(worldWidth, worldHeight, pixelsPerUnit, &w, &h)) {
    Log::Error("Sprite.LoadSVG: sizes must be positive for {0}", std::string(resourcePath));
    return nullptr;
  }
  auto tex = Texture::LoadSVG(resourcePath, w, h);
  if (!tex) return nullptr;
  // The rect uses the rounded pixel counts, so worldSize() can differ slightly from the size asked
  // for: 0.3 units at 128 becomes 38 pixels, or 0.296875 units.
  return Create(tex, Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, {0.5f, 0.5f}, pixelsPerUnit);
}

// Shares SpritePixels with LoadSVG so that both round alike and arrive at the same prepared key.
bool Sprite::PrepareSVG(std::string_view resourcePath, float worldWidth, float worldHeight, float pixelsPerUnit) {
  int w = 0, h = 0;
  if (!SpritePixels(worldWidth, worldHeight, pixelsPerUnit, &w, &h)) {
    Log::Error("Sprite.PrepareSVG: sizes must be positive for {0}", std::string(resourcePath));
    return false;
  }
  return Texture::PrepareSVG(resourcePath, w, h);
}

Sprite::Inked Sprite::InkedPart() const {
  if (!texture) return {};
  if (inkedTexture_ == texture.get() && inkedVersion_ == texture->version() && inkedRect_.x == rect.x &&
      inkedRect_.y == rect.y && inkedRect_.width == rect.width && inkedRect_.height == rect.height)
    return inked_;
  // The memo's key is stored before the scan, so the early returns below are remembered as well.
  inkedTexture_ = texture.get();
  inkedVersion_ = texture->version();
  inkedRect_ = rect;
  inked_ = Inked{};
  const int tw = texture->width(), th = texture->height();
  // Keeps the divisions at the end away from a zero size; the answer is then the default, the
  // whole rect.
  if (!(rect.width > 0) || !(rect.height > 0)) return inked_;
  // Texel columns and rows (counted from the bottom) the rect covers, clamped to the texture.
  const int cx0 = std::clamp(static_cast<int>(std::floor(rect.x)), 0, tw);
  const int cx1 = std::clamp(static_cast<int>(std::ceil(rect.x + rect.width)), 0, tw);
  const int ry0 = std::clamp(static_cast<int>(std::floor(rect.y)), 0, th);
  const int ry1 = std::clamp(static_cast<int>(std::ceil(rect.y + rect.height)), 0, th);
  // The bounds start inside out, so the first inked texel sets all four, and a scan that finds
  // none leaves maxX below minX.
  int minX = cx1, maxX = cx0 - 1, minY = ry1, maxY = ry0 - 1;
  const std::vector<uint32_t>& px = texture->pixels();
  for (int y = ry0; y < ry1; ++y) {
    const uint32_t* row = &px[static_cast<size_t>(th - 1 - y) * tw];
    for (int x = cx0; x < cx1; ++x) {
      if ((row[x] >> 24) == 0) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < minX) {
    inked_.empty = true;
    return inked_;
  }
  // The high side adds 2: one to reach the texel's far edge, one for the widening. With rect.x 0,
  // width 10 and ink in columns 4 to 5, x0 is 0.3 and x1 is 0.7.
  inked_.x0 = std::clamp((minX - 1 - rect.x) / rect.width, 0.0f, 1.0f);
  inked_.x1 = std::clamp((maxX + 2 - rect.x) / rect.width, 0.0f, 1.0f);
  inked_.y0 = std::clamp((minY - 1 - rect.y) / rect.height, 0.0f, 1.0f);
  inked_.y1 = std::clamp((maxY + 2 - rect.y) / rect.height, 0.0f, 1.0f);
  return inked_;
}

}  // namespace eng
