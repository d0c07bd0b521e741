#include "engine/render/RenderPieces.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace eng::render {

namespace {

// A batch is sent once it holds this many vertices, to keep the buffers small.
constexpr size_t kMaxBatchVertices = 1 << 16;

// SDL's software renderer turns two triangles forming an axis-aligned rectangle into a plain rectangle
// copy that ignores how the texture is turned in it, so sprites turned by a multiple of 90 degrees or
// flipped came out unturned. Such quads go as four triangles around their centre, which never pair up
// into a rectangle.
bool NeedsFan(const SDL_FPoint p[4], const SDL_FPoint uv[4]) {
  bool rowsFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  bool colsFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!rowsFirst && !colsFirst) return false;
  if (colsFirst) return true;  // turned a quarter
  bool uAlong = (p[1].x > p[0].x) == (uv[1].x > uv[0].x);
  bool vAlong = (p[3].y > p[0].y) == (uv[3].y > uv[0].y);
  return !(uAlong && vAlong);
}

}  // namespace

void Batcher::Use(SDL_Texture* tex) {
  if (tex != texture_ || vertices.size() > kMaxBatchVertices) Flush();
  texture_ = tex;
}

void Batcher::Quad(const SDL_FPoint p[4], const SDL_FPoint uv[4], SDL_Color c) {
  int base = static_cast<int>(vertices.size());
  for (int i = 0; i < 4; ++i) vertices.push_back(SDL_Vertex{p[i], c, uv[i]});
  if (!NeedsFan(p, uv)) {
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    return;
  }
  SDL_FPoint mid{(p[0].x + p[2].x) * 0.5f, (p[0].y + p[2].y) * 0.5f};
  SDL_FPoint midUV{(uv[0].x + uv[2].x) * 0.5f, (uv[0].y + uv[2].y) * 0.5f};
  vertices.push_back(SDL_Vertex{mid, c, midUV});
  int m = base + 4;
  indices.insert(indices.end(), {m, base, base + 1, m, base + 1, base + 2, m, base + 2, base + 3, m, base + 3, base});
}

void Batcher::Flush() {
  if (!indices.empty()) {
    if (SDL_RenderGeometry(renderer_, texture_, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size())) != 0 &&
        !reported_) {
      reported_ = true;
      Log::Error("Drawing failed: {0}", SDL_GetError());
    }
    stats_.triangles += static_cast<int>(indices.size() / 3);
    ++stats_.batches;
  }
  vertices.clear();
  indices.clear();
}

SDL_Rect PixelBox(float x0, float y0, float x1, float y1, int w, int h) {
  SDL_Rect r;
  r.x = std::clamp(static_cast<int>(std::floor(x0)) - 1, 0, w);
  r.y = std::clamp(static_cast<int>(std::floor(y0)) - 1, 0, h);
  r.w = std::clamp(static_cast<int>(std::ceil(x1)) + 1, 0, w) - r.x;
  r.h = std::clamp(static_cast<int>(std::ceil(y1)) + 1, 0, h) - r.y;
  return r;
}

}  // namespace eng::render
