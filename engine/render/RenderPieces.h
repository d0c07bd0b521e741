#pragma once
// The renderer's own working types, shared by RenderService, the piece builders and the kept layer: the
// view through the camera, the geometry batcher, one piece of the world as a frame draws it, and the hash
// that tells a piece that changed from one that did not. Nothing outside engine/render uses them.
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Drawable.h"
#include "engine/render/Polyline.h"

namespace eng {

class Component;

namespace render {

// What one frame drew (RenderService::lastFrameStats).
struct FrameStats {
  int sprites = 0;  // sprite renderers drawn (after culling)
  int lines = 0;
  int particles = 0;  // single particles
  int triangles = 0;
  int batches = 0;  // geometry calls
  // How the world got to the screen: drawn piece by piece, or copied from the kept layer of standing
  // pieces with only the pieces that moved drawn over it (keptPieces of them in the layer).
  bool worldFromKeptLayer = false;
  bool keptLayerRebuilt = false;
  bool keptLayerRepaired = false;  // where kept pieces left it, drawn again from the others there
  int keptPieces = 0;
  int redrawnRegions = 0;  // the frame drew only these regions again (0: the whole target)
};

inline uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

inline SDL_Color ToSDL(Color c) { return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// Hashes of what a piece looks like on screen, to tell a piece that moved or changed from one that did not.
struct KeyHash {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 1099511628211ull;
  }
  void Add(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Add(static_cast<uint64_t>(bits));
  }
  void Add(SDL_FPoint p) {
    Add(p.x);
    Add(p.y);
  }
  void Add(SDL_Color c) { Add(static_cast<uint64_t>(c.r) | c.g << 8 | c.b << 16 | static_cast<uint64_t>(c.a) << 24); }
  void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
};

// World to target pixels through the camera: a uniform scale, a turn and a flip of y.
struct View {
  float cx = 0, cy = 0, cosr = 1, sinr = 0;
  float ppu = 1;  // pixels per world unit
  float w = 0, h = 0;
  SDL_FPoint Px(float x, float y) const {
    float dx = x - cx, dy = y - cy;
    float vx = dx * cosr + dy * sinr, vy = -dx * sinr + dy * cosr;
    return {w * 0.5f + vx * ppu, h * 0.5f - vy * ppu};
  }
  SDL_FPoint Px(Vector2 p) const { return Px(p.x, p.y); }
};

// Gathers triangles that share a texture and sends them in one SDL_RenderGeometry call.
class Batcher {
 public:
  Batcher(SDL_Renderer* r, FrameStats& stats) : renderer_(r), stats_(stats) {}
  ~Batcher() { Flush(); }
  Batcher(const Batcher&) = delete;
  Batcher& operator=(const Batcher&) = delete;
  void Use(SDL_Texture* tex);
  // p and uv run around the quad: bottom left, bottom right, top right, top left of the art.
  void Quad(const SDL_FPoint p[4], const SDL_FPoint uv[4], SDL_Color c);
  void Flush();
  FrameStats& stats() { return stats_; }

  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;

 private:
  SDL_Renderer* renderer_;
  FrameStats& stats_;
  SDL_Texture* texture_ = nullptr;
  bool reported_ = false;
};

// What the renderer remembers of a listed drawable from frame to frame.
struct PieceState {
  uint64_t drawnKey = 0;           // what the piece looked like when last drawn (see Piece::key)
  uint64_t keptKey = 0;            // ... when it went into the kept layer
  bool kept = false;               // drawn into the kept layer
  uint32_t keptBox = 0xffffffffu;  // its box there (kNoBox when it changes no pixel)
  static constexpr uint32_t kNoBox = 0xffffffffu;
};

// One piece of the world as this frame draws it: its place in the drawing order, its geometry in target
// pixels, and a key of how it looks.
struct Piece {
  int layer, order;
  uint64_t texture, serial;
  DrawableKind kind;
  Component* c;
  PieceState* state;     // the drawable's entry in the renderer's list
  bool visible = false;  // something of it lands on the target
  SDL_Texture* sdl = nullptr;
  SDL_FPoint px[4], uv[4];
  SDL_Color color{};
  int line = -1;                         // index of its points in the frame's line list
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounding box in pixels
  // Where it can change pixels: a sprite's inked part (its transparent margins left out), else its box.
  SDL_FPoint ink[4]{};
  bool inkless = false;  // changes no pixel at all
  uint64_t key = 0;
  // In the kept layer as it looks now.
  bool InLayer() const { return state->kept && key == state->keptKey; }
};

// The points of every line piece of a frame, by Piece::line.
using LinePoints = std::vector<std::vector<PolyPoint>>;

// A bounding box that misses the target (or is not a number at all).
inline bool OffTarget(float x0, float y0, float x1, float y1, float w, float h) {
  return x1 < 0 || y1 < 0 || x0 > w || y0 > h || !std::isfinite(x0 + y0 + x1 + y1);
}

inline void BoxQuad(float x0, float y0, float x1, float y1, SDL_FPoint q[4]) {
  q[0] = {x0, y0};
  q[1] = {x1, y0};
  q[2] = {x1, y1};
  q[3] = {x0, y1};
}

// Pixels a piece may change, a pixel wider for edges that blend into their neighbours, on the target.
SDL_Rect PixelBox(float x0, float y0, float x1, float y1, int w, int h);

}  // namespace render
}  // namespace eng
