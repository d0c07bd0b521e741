#pragma once
// Pixels in memory (RGBA8), set by code or rasterised from our own SVG files. The renderer uploads a
// texture to the GPU (or the software target) when first drawn and again after Apply().
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Texture {
 public:
  Texture(int width, int height);
  static std::shared_ptr<Texture> Create(int width, int height);
  // Rasterises Resources/<path>.svg at exactly width x height pixels; null (with an error line) on failure.
  static std::shared_ptr<Texture> LoadSVG(std::string_view resourcePath, int width, int height);
  // Rasterises an SVG document given as text (art made by code).
  static std::shared_ptr<Texture> FromSVGText(std::string_view svg, int width, int height);
  // Rasterises Resources/<path>.svg ahead of use and keeps it: a later LoadSVG of the same file at the
  // same size takes the prepared texture (shared, so treat it as read-only) instead of rasterising
  // again. Safe to call from a loading worker thread. False when the art cannot be rasterised.
  static bool PrepareSVG(std::string_view resourcePath, int width, int height);
  // Forgets every prepared texture (textures in use stay alive with their users).
  static void ClearPrepared();
  static size_t preparedCount();

  int width() const { return width_; }
  int height() const { return height_; }
  void SetPixel(int x, int y, Color c);  // (0, 0) is the bottom-left pixel
  Color GetPixel(int x, int y) const;
  void Fill(Color c);
  // Marks the pixels changed so the renderer uploads them again.
  void Apply() { ++version_; }
  uint64_t version() const { return version_; }
  // Creation order, unique per texture made: a stable key for drawing like textures together.
  uint64_t serial() const { return serial_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }  // rows top to bottom, 0xAABBGGRR
  std::vector<uint32_t>& mutablePixels() { return pixels_; }

  // Slot for the render backend's own handle (an SDL_Texture); owned by the renderer.
  mutable void* backendHandle = nullptr;
  mutable uint64_t backendVersion = 0;
  mutable const void* backendOwner = nullptr;

 private:
  int width_, height_;
  uint64_t version_ = 1;
  uint64_t serial_;
  std::vector<uint32_t> pixels_;
};

// A rectangle of a texture with a pivot, drawn at pixelsPerUnit texture pixels per world unit.
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;                 // in texture pixels, origin bottom-left
  Vector2 pivot{0.5f, 0.5f};  // 0..1 within rect
  float pixelsPerUnit = 100;

  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                        float pixelsPerUnit);
  // Loads Resources/<path>.svg as a sprite worldWidth x worldHeight units large, rasterised at
  // pixelsPerUnit; null on failure.
  static std::shared_ptr<Sprite> LoadSVG(std::string_view resourcePath, float worldWidth, float worldHeight,
                                         float pixelsPerUnit = 128);
  // Texture::PrepareSVG for the texture LoadSVG with the same arguments will ask for.
  static bool PrepareSVG(std::string_view resourcePath, float worldWidth, float worldHeight,
                         float pixelsPerUnit = 128);
  // Size in world units.
  Vector2 worldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }

  // The part of rect where some texel is not fully transparent, as fractions of rect (from its bottom
  // left), widened by a texel on each side for linear filtering; empty when every texel is transparent.
  // Worked out once for each texture version and rect.
  struct Inked {
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    bool empty = false;
  };
  Inked InkedPart() const;
  // InkedPart's memory of what it last looked at.
  mutable const Texture* inkedTexture_ = nullptr;
  mutable uint64_t inkedVersion_ = 0;
  mutable Rect inkedRect_{};
  mutable Inked inked_{};
};

}  // namespace eng
