#include "engine/render/RenderService.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Polyline.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace eng {

namespace {

uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

SDL_Color ToSDL(Color c) { return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// Texture coordinates of a sprite's corners: bottom left, bottom right, top right, top left.
void SpriteUVs(const Sprite& s, SDL_FPoint uv[4]) {
  float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
  float u0 = s.rect.x / tw, u1 = (s.rect.x + s.rect.width) / tw;
  // Sprite rectangles count rows from the bottom; texture rows run from the top.
  float vBottom = 1.0f - s.rect.y / th, vTop = 1.0f - (s.rect.y + s.rect.height) / th;
  uv[0] = {u0, vBottom};
  uv[1] = {u1, vBottom};
  uv[2] = {u1, vTop};
  uv[3] = {u0, vTop};
}

// Textures that died are released in sweeps this many frames apart.
constexpr long kSweepInterval = 300;
// Software targets get textures at least this many texels on a side (see Upload).
constexpr int kMinSoftwareTexels = 32;
// A batch is sent once it holds this many vertices, to keep the buffers small.
constexpr size_t kMaxBatchVertices = 1 << 16;
// The kept layer is drawn only when at least this many pieces (or every piece) stand still, and at least
// half of them: below that, drawing it would cost more than it saves.
constexpr size_t kMinKeptPieces = 64;
// Cell size of the kept layer's overlap grid, in pixels.
constexpr float kKeptCell = 64.0f;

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

uint64_t ViewKeyOf(float cx, float cy, float cosr, float sinr, float ppu, float w, float h, SDL_Color bg) {
  KeyHash k;
  for (float f : {cx, cy, cosr, sinr, ppu, w, h}) k.Add(f);
  k.Add(bg);
  return k.h;
}

// A bounding box that misses the target (or is not a number at all).
bool OffTarget(float x0, float y0, float x1, float y1, float w, float h) {
  return x1 < 0 || y1 < 0 || x0 > w || y0 > h || !std::isfinite(x0 + y0 + x1 + y1);
}

bool BoxesOverlap(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1, float by1) {
  return ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1;
}

// Two convex quads share some area (touching edges do not count): no edge of either separates them.
bool QuadsOverlap(const SDL_FPoint a[4], const SDL_FPoint b[4]) {
  for (const SDL_FPoint* q : {a, b}) {
    for (int i = 0; i < 4; ++i) {
      const SDL_FPoint& p0 = q[i];
      const SDL_FPoint& p1 = q[(i + 1) % 4];
      const float nx = p0.y - p1.y, ny = p1.x - p0.x;
      if (nx == 0 && ny == 0) continue;
      float aMin = std::numeric_limits<float>::infinity(), aMax = -aMin, bMin = aMin, bMax = -aMin;
      for (int k = 0; k < 4; ++k) {
        const float da = a[k].x * nx + a[k].y * ny, db = b[k].x * nx + b[k].y * ny;
        aMin = std::min(aMin, da);
        aMax = std::max(aMax, da);
        bMin = std::min(bMin, db);
        bMax = std::max(bMax, db);
      }
      if (aMax <= bMin || bMax <= aMin) return false;
    }
  }
  return true;
}

void BoxQuad(float x0, float y0, float x1, float y1, SDL_FPoint q[4]) {
  q[0] = {x0, y0};
  q[1] = {x1, y0};
  q[2] = {x1, y1};
  q[3] = {x0, y1};
}


}  // namespace

// World to target pixels through the camera: a uniform scale, a turn and a flip of y.
struct RenderService::View {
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
class RenderService::Batcher {
 public:
  Batcher(SDL_Renderer* r, FrameStats& stats) : renderer_(r), stats_(stats) {}
  ~Batcher() { Flush(); }
  void Use(SDL_Texture* tex) {
    if (tex != texture_ || vertices.size() > kMaxBatchVertices) Flush();
    texture_ = tex;
  }
  // p and uv run around the quad: bottom left, bottom right, top right, top left of the art.
  void Quad(const SDL_FPoint p[4], const SDL_FPoint uv[4], SDL_Color c) {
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
  // SDL's software renderer turns two triangles forming an axis-aligned rectangle into a plain
  // rectangle copy that ignores how the texture is turned in it, so sprites turned by a multiple of
  // 90 degrees or flipped came out unturned. Such quads go as four triangles around their centre,
  // which never pair up into a rectangle.
  static bool NeedsFan(const SDL_FPoint p[4], const SDL_FPoint uv[4]) {
    bool rowsFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    bool colsFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!rowsFirst && !colsFirst) return false;
    if (colsFirst) return true;  // turned a quarter
    bool uAlong = (p[1].x > p[0].x) == (uv[1].x > uv[0].x);
    bool vAlong = (p[3].y > p[0].y) == (uv[3].y > uv[0].y);
    return !(uAlong && vAlong);
  }
  void Flush() {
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

  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;

 private:
  SDL_Renderer* renderer_;
  FrameStats& stats_;
  SDL_Texture* texture_ = nullptr;
  bool reported_ = false;
};

// One piece of the world as this frame draws it: its place in the drawing order, its geometry in
// target pixels, and a key of how it looks.
struct RenderService::Piece {
  int layer, order;
  uint64_t texture, serial;
  DrawableKind kind;
  Component* c;
  size_t entry;         // index in drawables_
  bool visible = false;  // something of it lands on the target
  SDL_Texture* sdl = nullptr;
  SDL_FPoint px[4], uv[4];
  SDL_Color color{};
  int line = -1;  // index of its points in the frame's line list
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounding box in pixels
  // Where it can change pixels: a sprite's inked part (its transparent margins left out), else its box.
  SDL_FPoint ink[4]{};
  bool inkless = false;  // changes no pixel at all
  uint64_t key = 0;
};

RenderService::RenderService() : lifetime_(std::make_shared<int>(0)) {
  // Frame pacing: a camera zoom or colour change and live debug shapes are something to draw.
  if (Engine::HasCurrent())
    busySource_ =
        Engine::Current().pacing().AddBusySource([this] { return !debug_.empty() || !(SeeCamera() == drawnCamera_); });
}

RenderService::~RenderService() {
  if (busySource_ && Engine::HasCurrent()) Engine::Current().pacing().RemoveBusySource(busySource_);
  ReleaseTextures();
}

RenderService::DrawnCamera RenderService::SeeCamera() {
  const Camera* cam = Camera::main();
  return cam ? DrawnCamera{cam, cam->orthographicSize, cam->backgroundColor} : DrawnCamera{};
}

void RenderService::SetTarget(SDL_Renderer* renderer) {
  if (renderer == target_) return;
  ReleaseTextures();
  target_ = renderer;
  lastView_.valid = false;
  SDL_RendererInfo info;
  bool known = renderer && SDL_GetRendererInfo(renderer, &info) == 0;
  softwareTarget_ = known && (info.flags & SDL_RENDERER_SOFTWARE);
  targetTextures_ = known && (info.flags & SDL_RENDERER_TARGETTEXTURE);
  targetKeepsPixels_ = false;
  screenFromLayer_ = false;
}

void RenderService::DropWorldCache() {
  if (target_) layerBlit_.Release();
  if (worldCache_ && target_) SDL_DestroyTexture(worldCache_);
  worldCache_ = nullptr;
  worldCacheW_ = worldCacheH_ = 0;
  worldCacheValid_ = false;
  keptHoldsAll_ = false;
}

bool RenderService::EnsureWorldCache(int w, int h) {
  if (worldCache_ && worldCacheW_ == w && worldCacheH_ == h) return true;
  DropWorldCache();
  worldCache_ = SDL_CreateTexture(target_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!worldCache_) return false;
  worldCacheW_ = w;
  worldCacheH_ = h;
  SDL_SetTextureBlendMode(worldCache_, SDL_BLENDMODE_NONE);
  // Copied texel for texel: nearest sampling is exact and costs a software rasteriser a quarter of the
  // texture reads of linear filtering.
  SDL_SetTextureScaleMode(worldCache_, SDL_ScaleModeNearest);
  return true;
}

void RenderService::CopyKeptLayer(int w, int h) {
  if (!layerBlit_.Copy(target_, worldCache_, w, h)) SDL_RenderCopy(target_, worldCache_, nullptr, nullptr);
}

void RenderService::CopyKeptLayerRegions() {
  // As textured quads, which the renderer draws in one batch: a blit per region would cost the browser a
  // break in its drawing each (measured slower than the quads, whose pixels are few).
  for (const SDL_Rect& r : regions_)
    if (r.w > 0 && r.h > 0) SDL_RenderCopy(target_, worldCache_, &r, &r);
}

bool RenderService::DebugShapesShown() const { return DebugDraw::enabled() && !debug_.empty(); }

bool RenderService::MayDrawByRegions(int w, int h) {
  if (!targetKeepsPixels_ || !screenFromLayer_ || stats_.keptLayerRebuilt || screenW_ != w || screenH_ != h)
    return false;
  if (DebugShapesShown()) return false;
  for (const Overlay& o : overlays_)
    if (o.pass && !(o.unchanged && o.unchanged())) return false;
  return true;
}

namespace {

// Pixels a piece may change, a pixel wider for edges that blend into their neighbours, on the target.
SDL_Rect PixelBox(float x0, float y0, float x1, float y1, int w, int h) {
  SDL_Rect r;
  r.x = std::clamp(static_cast<int>(std::floor(x0)) - 1, 0, w);
  r.y = std::clamp(static_cast<int>(std::floor(y0)) - 1, 0, h);
  r.w = std::clamp(static_cast<int>(std::ceil(x1)) + 1, 0, w) - r.x;
  r.h = std::clamp(static_cast<int>(std::ceil(y1)) + 1, 0, h) - r.y;
  return r;
}

// The regions to draw again: the cells of a coarse grid that marked rectangles touch, each row's runs
// of marked cells joined with the same run in the rows below. The regions cover every rectangle, no two
// overlap, and the cost follows the cells marked however many rectangles overlap.
constexpr int kRegionCell = 32;
class RegionCells {
 public:
  RegionCells(std::vector<uint8_t>& cells, int w, int h)
      : cells_(cells), w_(w), h_(h), gw_((w + kRegionCell - 1) / kRegionCell), gh_((h + kRegionCell - 1) / kRegionCell) {
    cells_.assign(static_cast<size_t>(gw_) * gh_, 0);
  }
  void Mark(const SDL_Rect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    const int cx0 = std::clamp(r.x / kRegionCell, 0, gw_ - 1), cx1 = std::clamp((r.x + r.w - 1) / kRegionCell, 0, gw_ - 1);
    const int cy0 = std::clamp(r.y / kRegionCell, 0, gh_ - 1), cy1 = std::clamp((r.y + r.h - 1) / kRegionCell, 0, gh_ - 1);
    for (int cy = cy0; cy <= cy1; ++cy) std::fill_n(cells_.begin() + cy * gw_ + cx0, cx1 - cx0 + 1, uint8_t{1});
    any_ = true;
  }
  void Collect(std::vector<SDL_Rect>& regions) const {
    regions.clear();
    if (!any_) return;
    // Regions still open at the row above, by their first and last cell.
    struct Open {
      int x0, x1;
      size_t region;
    };
    std::vector<Open> open, next;
    for (int cy = 0; cy < gh_; ++cy) {
      next.clear();
      const uint8_t* row = cells_.data() + static_cast<size_t>(cy) * gw_;
      for (int cx = 0; cx < gw_;) {
        if (!row[cx]) {
          ++cx;
          continue;
        }
        int end = cx;
        while (end + 1 < gw_ && row[end + 1]) ++end;
        auto same = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.x0 == cx && o.x1 == end; });
        if (same != open.end()) {
          regions[same->region].h = std::min(h_, (cy + 1) * kRegionCell) - regions[same->region].y;
          next.push_back(*same);
        } else {
          const int x = cx * kRegionCell, y = cy * kRegionCell;
          regions.push_back(SDL_Rect{x, y, std::min(w_, (end + 1) * kRegionCell) - x, std::min(h_, y + kRegionCell) - y});
          next.push_back(Open{cx, end, regions.size() - 1});
        }
        cx = end + 1;
      }
      open.swap(next);
    }
  }

 private:
  std::vector<uint8_t>& cells_;
  int w_, h_, gw_, gh_;
  bool any_ = false;
};

}  // namespace

template <class Visit>
void RenderService::ForKeptCells(float x0, float y0, float x1, float y1, Visit&& visit) const {
  const int cx0 = std::clamp(static_cast<int>(x0 / kKeptCell), 0, keptGridW_ - 1);
  const int cy0 = std::clamp(static_cast<int>(y0 / kKeptCell), 0, keptGridH_ - 1);
  const int cx1 = std::clamp(static_cast<int>(x1 / kKeptCell), 0, keptGridW_ - 1);
  const int cy1 = std::clamp(static_cast<int>(y1 / kKeptCell), 0, keptGridH_ - 1);
  for (int y = cy0; y <= cy1; ++y)
    for (int x = cx0; x <= cx1; ++x) visit(static_cast<size_t>(y) * keptGridW_ + x);
}

void RenderService::ResetDrawState() {
  SDL_RenderSetViewport(target_, nullptr);
  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
}

int RenderService::AddOverlay(OverlayPass pass, OverlayUnchanged unchanged) {
  int id = nextOverlayId_++;
  overlays_.push_back(Overlay{id, std::move(pass), std::move(unchanged)});
  return id;
}

void RenderService::SetTargetKeepsPixels(bool keeps) {
  targetKeepsPixels_ = keeps;
  screenFromLayer_ = false;
}

void RenderService::RemoveOverlay(int id) {
  // Only cleared here: a pass may remove itself (or another) while the passes run.
  for (Overlay& o : overlays_)
    if (o.id == id) o.pass = nullptr;
}

void RenderService::AddDrawable(Component& c, DrawableKind kind, uint64_t serial) {
  // Drawing drops destroyed entries every frame; without a target nothing draws, so the list is also
  // swept whenever it has doubled, which keeps long headless runs from growing it without end.
  if (drawables_.size() >= 2 * drawablesAfterSweep_ + 256) {
    drawables_.erase(std::remove_if(drawables_.begin(), drawables_.end(), [](const Entry& e) { return !e.ref; }),
                     drawables_.end());
    drawablesAfterSweep_ = drawables_.size();
  }
  drawables_.push_back(Entry{Ref<Component>(&c), kind, serial});
}

void RenderService::AddDebugLine(Vector2 from, Vector2 to, Color color, double expiresAt) {
  debug_.push_back(DebugShape{false, from, to, color, expiresAt});
}

void RenderService::AddDebugCircle(Vector2 center, float radius, Color color, double expiresAt) {
  debug_.push_back(DebugShape{true, center, Vector2{radius, 0}, color, expiresAt});
}

void RenderService::AddDebugDisc(Vector2 center, float radius, Color color, double expiresAt) {
  debug_.push_back(DebugShape{true, center, Vector2{radius, 0}, color, expiresAt, true});
}

// ---------------------------------------------------------------- textures

SDL_Texture* RenderService::TextureFor(const std::shared_ptr<Texture>& tex) {
  if (!tex || !target_ || tex->width() <= 0 || tex->height() <= 0) return nullptr;
  // Fast path: the texture remembers the handle this service gave it.
  if (tex->backendOwner == this && tex->backendHandle && tex->backendVersion == tex->version())
    return static_cast<SDL_Texture*>(tex->backendHandle);
  auto it = cache_.find(tex.get());
  if (it != cache_.end() && it->second.owner.lock() != tex) {
    // A texture that died left its slot to a new one at the same address.
    if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
    cache_.erase(it);
    it = cache_.end();
  }
  if (it == cache_.end()) it = cache_.emplace(tex.get(), CachedTexture{tex, nullptr, 0}).first;
  CachedTexture& entry = it->second;
  if (entry.version != tex->version() && !Upload(tex, entry)) return nullptr;
  tex->backendOwner = this;
  tex->backendHandle = entry.sdl;
  tex->backendVersion = entry.version;
  return entry.sdl;
}

bool RenderService::Upload(const std::shared_ptr<Texture>& tex, CachedTexture& entry) {
  // A failed upload is remembered for this version, so a bad texture logs once rather than every frame.
  entry.version = tex->version();
  tex->backendVersion = entry.version;
  // SDL's software triangle filler maps texture coordinates 0..1 onto texels 0..n-1, so in a turned
  // sprite the last row and column of texels vanish and the rest stretch. Harmless for big textures;
  // on a small one whole cells go missing. For software targets small textures therefore go up
  // enlarged by whole texels (each texel repeated), which makes that error a fraction of a texel.
  // Sprite coordinates are fractions of the texture, so nothing else changes.
  const int w = tex->width(), h = tex->height();
  auto grow = [&](int n) { return softwareTarget_ && n < kMinSoftwareTexels ? (kMinSoftwareTexels + n - 1) / n : 1; };
  const int sx = grow(w), sy = grow(h);
  if (!entry.sdl) {
    entry.sdl = SDL_CreateTexture(target_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w * sx, h * sy);
    if (!entry.sdl) {
      Log::Error("Cannot create a {0}x{1} texture: {2}", tex->width(), tex->height(), SDL_GetError());
      return false;
    }
    SDL_SetTextureBlendMode(entry.sdl, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(entry.sdl, SDL_ScaleModeLinear);
  }
  int rc;
  if (sx == 1 && sy == 1) {
    rc = SDL_UpdateTexture(entry.sdl, nullptr, tex->pixels().data(), w * 4);
  } else {
    std::vector<uint32_t> grown(static_cast<size_t>(w * sx) * static_cast<size_t>(h * sy));
    for (int y = 0; y < h * sy; ++y)
      for (int x = 0; x < w * sx; ++x)
        grown[static_cast<size_t>(y) * (w * sx) + x] = tex->pixels()[static_cast<size_t>(y / sy) * w + x / sx];
    rc = SDL_UpdateTexture(entry.sdl, nullptr, grown.data(), w * sx * 4);
  }
  if (rc != 0) {
    Log::Error("Cannot upload a {0}x{1} texture: {2}", tex->width(), tex->height(), SDL_GetError());
    return false;
  }
  ++uploads_;
  return true;
}

void RenderService::SweepDeadTextures() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.owner.expired()) {
      if (it->second.sdl && target_) SDL_DestroyTexture(it->second.sdl);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

void RenderService::ReleaseTextures() {
  for (auto& [key, entry] : cache_) {
    if (auto tex = entry.owner.lock(); tex && tex->backendOwner == this) {
      tex->backendOwner = nullptr;
      tex->backendHandle = nullptr;
      tex->backendVersion = 0;
    }
    if (entry.sdl && target_) SDL_DestroyTexture(entry.sdl);
  }
  cache_.clear();
  DropWorldCache();
}

const std::shared_ptr<Texture>& RenderService::DotTexture() {
  if (!dot_) {
    // A white disc with a soft one-pixel rim, for particles without a sprite.
    const int n = 64;
    dot_ = Texture::Create(n, n);
    float r = n * 0.5f - 0.5f;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float d = std::hypot(x + 0.5f - n * 0.5f, y + 0.5f - n * 0.5f);
        float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
        dot_->SetPixel(x, y, Color{1, 1, 1, a});
      }
    dot_->Apply();
  }
  return dot_;
}

// ---------------------------------------------------------------- frame

void RenderService::OnRender() {
  // A frame the engine draws counts as having shown the camera, target or not (a headless run under
  // frame pacing would otherwise look busy for ever).
  drawnCamera_ = SeeCamera();
  if (!target_) return;
  inFrameRender_ = true;
  RenderFrame();
  inFrameRender_ = false;
  if (present_) {
    SDL_RenderPresent(target_);
    ++presentedFrames_;
  }
  if (++framesSinceSweep_ >= kSweepInterval) {
    framesSinceSweep_ = 0;
    SweepDeadTextures();
  }
}

void RenderService::OnEndFrame() {
  if (debug_.empty() || !Engine::HasCurrent()) return;
  double now = Engine::Current().time().time;
  debug_.erase(std::remove_if(debug_.begin(), debug_.end(), [&](const DebugShape& s) { return s.expiresAt <= now; }),
               debug_.end());
}

Vector2 RenderService::WorldToTargetPixel(Vector3 world) const {
  if (!lastView_.valid) return {};
  View v;
  v.cx = lastView_.cx;
  v.cy = lastView_.cy;
  v.cosr = lastView_.cosr;
  v.sinr = lastView_.sinr;
  v.ppu = lastView_.ppu;
  v.w = lastView_.w;
  v.h = lastView_.h;
  SDL_FPoint p = v.Px(world.x, world.y);
  return {p.x, p.y};
}

bool RenderService::RenderFrame() {
  if (!target_) return false;
  stats_ = {};
  regions_.clear();
  repaired_ = SDL_Rect{0, 0, 0, 0};
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(target_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  ResetDrawState();
  // What the target shows after this frame, for the next one to draw by regions. A frame drawn outside
  // the engine's (a screenshot, a test's probe) draws the same state in full, so it leaves this alone.
  bool screenFromLayer = false;

  Camera* cam = Camera::main();
  drawnCamera_ = SeeCamera();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  SDL_Color c = ToSDL(bg);
  // Cleared here without a camera; with one, the world's drawing clears unless it copies the kept
  // layer over the whole target (clearing first would only fill every pixel twice).
  SDL_SetRenderDrawColor(target_, c.r, c.g, c.b, c.a);
  if (!cam) SDL_RenderClear(target_);

  View view;
  lastView_.valid = false;
  if (cam) {
    view.w = static_cast<float>(w);
    view.h = static_cast<float>(h);
    view.ppu = static_cast<float>(h) / (2.0f * std::max(cam->orthographicSize, 1e-6f));
    if (Transform* t = cam->transform()) {
      Vector3 p = t->position();
      view.cx = p.x;
      view.cy = p.y;
      float r = t->rotation() * Mathf::Deg2Rad;
      view.cosr = std::cos(r);
      view.sinr = std::sin(r);
    }
    lastView_ = {true, view.cx, view.cy, view.cosr, view.sinr, view.ppu, view.w, view.h};
    const uint64_t viewKey = ViewKeyOf(view.cx, view.cy, view.cosr, view.sinr, view.ppu, view.w, view.h, c);
    const bool mayKeep = inFrameRender_ && targetTextures_;
    // Only the interface changed since the last frame drawn: the world looks as it did then.
    if (mayKeep && worldCacheValid_ && keptHoldsAll_ && keptViewKey_ == viewKey && Engine::HasCurrent() &&
        Engine::Current().pacing().lastFrameInterfaceOnly() && worldCacheW_ == w && worldCacheH_ == h) {
      CopyKeptLayer(w, h);
      stats_.worldFromKeptLayer = true;
      stats_.keptPieces = static_cast<int>(keptCount_);
      lastOver_.clear();
      screenFromLayer = true;
    } else {
      Batcher batch(target_, stats_);
      DrawWorld(view, batch, mayKeep, viewKey, bg);
      screenFromLayer = stats_.worldFromKeptLayer;
    }
  } else {
    worldCacheValid_ = false;
  }
  if (inFrameRender_) {
    screenFromLayer_ = screenFromLayer && !DebugShapesShown();
    screenW_ = w;
    screenH_ = h;
  }
  stats_.redrawnRegions = static_cast<int>(regions_.size());

  // Overlay passes may add passes; only those present when the frame began run this frame.
  size_t count = overlays_.size();
  for (size_t i = 0; i < count; ++i) {
    OverlayPass pass = overlays_[i].pass;  // a copy: the pass may remove itself
    if (!pass) continue;
    pass(target_);
    ResetDrawState();
  }
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [](const Overlay& o) { return !o.pass; }),
                  overlays_.end());

  if (DebugShapesShown() && cam) {
    Batcher batch(target_, stats_);
    DrawDebug(view, batch);
  }
  return true;
}

void RenderService::DrawWorld(const View& view, Batcher& batch, bool mayKeep, uint64_t viewKey, Color background) {
  // Kept from frame to frame so that a board of thousands of pieces allocates nothing here.
  std::vector<Piece>& pieces = framePieces_;
  pieces.clear();
  pieces.reserve(drawables_.size());
  size_t w = 0;
  for (size_t i = 0; i < drawables_.size(); ++i) {
    Component* c = drawables_[i].ref.get();
    if (!c) continue;  // destroyed: drop it from the list
    drawables_[w++] = drawables_[i];
    if (!c->isActiveAndEnabled()) {
      drawables_[w - 1].drawnKey = 0;
      drawables_[w - 1].kept = false;
      continue;
    }
    int layer = 0, order = 0;
    uint64_t texture = 0;
    switch (drawables_[i].kind) {
      case DrawableKind::Sprite: {
        auto* s = static_cast<SpriteRenderer*>(c);
        layer = s->sortingLayer;
        order = s->sortingOrder;
        if (s->sprite && s->sprite->texture) texture = s->sprite->texture->serial();
        break;
      }
      case DrawableKind::Line: {
        auto* l = static_cast<LineRenderer*>(c);
        layer = l->sortingLayer;
        order = l->sortingOrder;
        break;
      }
      case DrawableKind::Particles: {
        auto* p = static_cast<ParticleEffect*>(c);
        if (p->particles.empty()) {
          drawables_[w - 1].drawnKey = 0;
          drawables_[w - 1].kept = false;
          continue;
        }
        layer = p->sortingLayer;
        order = p->sortingOrder;
        break;
      }
    }
    Piece piece{};
    piece.layer = layer;
    piece.order = order;
    piece.texture = texture;
    piece.serial = drawables_[i].serial;
    piece.kind = drawables_[i].kind;
    piece.c = c;
    piece.entry = w - 1;
    pieces.push_back(piece);
  }
  drawables_.resize(w);
  drawablesAfterSweep_ = w;
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.texture != b.texture) return a.texture < b.texture;
    return a.serial < b.serial;
  });

  // Geometry and keys.
  const Texture* lastTex = nullptr;
  SDL_Texture* lastSdl = nullptr;
  auto textureOf = [&](const std::shared_ptr<Texture>& tex) {
    if (tex.get() != lastTex) {
      lastTex = tex.get();
      lastSdl = TextureFor(tex);
    }
    return lastSdl;
  };
  LinePoints lines;
  for (Piece& piece : pieces) {
    KeyHash key;
    key.Add(static_cast<uint64_t>(piece.kind));
    key.Add(static_cast<uint64_t>(static_cast<uint32_t>(piece.layer)) << 32 | static_cast<uint32_t>(piece.order));
    switch (piece.kind) {
      case DrawableKind::Sprite: {
        auto* s = static_cast<SpriteRenderer*>(piece.c);
        if (!s->sprite || !s->sprite->texture || s->color.a <= 0) break;
        Vector2 corners[4];
        if (!s->WorldCorners(corners)) break;
        for (int i = 0; i < 4; ++i) piece.px[i] = view.Px(corners[i]);
        Rect b = Rect::Bounding(piece.px, 4);
        piece.x0 = b.x;
        piece.y0 = b.y;
        piece.x1 = b.x + b.width;
        piece.y1 = b.y + b.height;
        if (OffTarget(piece.x0, piece.y0, piece.x1, piece.y1, view.w, view.h)) break;
        piece.sdl = textureOf(s->sprite->texture);
        if (!piece.sdl) break;
        SpriteUVs(*s->sprite, piece.uv);
        piece.color = ToSDL(s->color);
        piece.visible = true;
        {
          const Sprite::Inked ink = s->sprite->InkedPart();
          piece.inkless = ink.empty;
          const SDL_FPoint o = piece.px[0];
          const SDL_FPoint u{piece.px[1].x - o.x, piece.px[1].y - o.y}, v{piece.px[3].x - o.x, piece.px[3].y - o.y};
          auto at = [&](float fu, float fv) { return SDL_FPoint{o.x + u.x * fu + v.x * fv, o.y + u.y * fu + v.y * fv}; };
          piece.ink[0] = at(ink.x0, ink.y0);
          piece.ink[1] = at(ink.x1, ink.y0);
          piece.ink[2] = at(ink.x1, ink.y1);
          piece.ink[3] = at(ink.x0, ink.y1);
        }
        key.Add(piece.sdl);
        key.Add(s->sprite->texture->version());
        for (int i = 0; i < 4; ++i) {
          key.Add(piece.px[i]);
          key.Add(piece.uv[i]);
        }
        key.Add(piece.color);
        break;
      }
      case DrawableKind::Line: {
        auto* l = static_cast<LineRenderer*>(piece.c);
        if (l->points.size() < 2) break;
        std::vector<Vector3> world = l->points;
        if (!l->useWorldSpace) {
          Affine2D m = l->transform()->LocalToWorld();
          for (auto& p : world) p = m.Apply(p);
        }
        // Width and colour run from start to end by distance along the line.
        std::vector<float> along(world.size(), 0.0f);
        size_t closing = l->loop ? 1 : 0;
        float total = 0;
        for (size_t i = 1; i < world.size(); ++i) along[i] = total += Vector2::Distance(world[i - 1], world[i]);
        if (closing) total += Vector2::Distance(world.back(), world.front());
        std::vector<render::PolyPoint> pts(world.size());
        piece.x0 = piece.y0 = std::numeric_limits<float>::infinity();
        piece.x1 = piece.y1 = -std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < world.size(); ++i) {
          float t = total > 0 ? along[i] / total : 0.0f;
          SDL_FPoint px = view.Px(world[i]);
          float width = std::max(0.0f, l->startWidth + (l->endWidth - l->startWidth) * t);
          pts[i] = {px.x, px.y, width * 0.5f * view.ppu, ToSDL(Color::Lerp(l->startColor, l->endColor, t))};
          // Joins may reach out further than half the width; twice it is a safe margin.
          const float reach = pts[i].halfWidth * 2 + 2;
          piece.x0 = std::min(piece.x0, px.x - reach);
          piece.y0 = std::min(piece.y0, px.y - reach);
          piece.x1 = std::max(piece.x1, px.x + reach);
          piece.y1 = std::max(piece.y1, px.y + reach);
          key.Add(pts[i].x);
          key.Add(pts[i].y);
          key.Add(pts[i].halfWidth);
          key.Add(pts[i].color);
        }
        key.Add(static_cast<uint64_t>(l->loop));
        BoxQuad(piece.x0, piece.y0, piece.x1, piece.y1, piece.ink);
        piece.line = static_cast<int>(lines.size());
        lines.push_back(std::move(pts));
        piece.visible = true;
        break;
      }
      case DrawableKind::Particles: {
        auto* e = static_cast<ParticleEffect*>(piece.c);
        const std::shared_ptr<Texture>& tex = e->sprite && e->sprite->texture ? e->sprite->texture : DotTexture();
        piece.sdl = textureOf(tex);
        if (!piece.sdl) break;
        // Particles move every frame: they are never kept, and may lie anywhere.
        piece.visible = true;
        piece.x0 = piece.y0 = 0;
        piece.x1 = view.w;
        piece.y1 = view.h;
        BoxQuad(piece.x0, piece.y0, piece.x1, piece.y1, piece.ink);
        key.Add(++particleFrames_);
        break;
      }
    }
    piece.key = piece.visible ? key.h : 1;
  }

  // The kept layer holds while the view is the same. Kept pieces that moved, changed, went or were
  // hidden leave it: the place where they lay is drawn again from the kept pieces that remain there.
  const int w0 = static_cast<int>(view.w), h0 = static_cast<int>(view.h);
  bool keep = mayKeep && worldCacheValid_ && keptViewKey_ == viewKey && worldCacheW_ == w0 && worldCacheH_ == h0;
  std::vector<const Piece*>& boxPiece = keptBoxPieces_;
  boxPiece.assign(keep ? keptBoxes_.size() : 0, nullptr);
  size_t stillKept = 0, standing = 0, standingOutside = 0;
  for (const Piece& piece : pieces) {
    Entry& e = drawables_[piece.entry];
    const bool still = piece.key == e.drawnKey;
    standing += still ? 1 : 0;
    if (e.kept && piece.key == e.keptKey) {
      ++stillKept;
      if (e.keptBox < boxPiece.size()) boxPiece[e.keptBox] = &piece;
    } else {
      e.kept = false;
      if (still && piece.visible) ++standingOutside;
    }
  }
  if (keep && stillKept != keptCount_) {
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (size_t i = 0; i < keptBoxes_.size(); ++i) {
      KeptBox& k = keptBoxes_[i];
      if (!k.live || boxPiece[i]) continue;
      k.live = false;
      x0 = std::min(x0, k.x0);
      y0 = std::min(y0, k.y0);
      x1 = std::max(x1, k.x1);
      y1 = std::max(y1, k.y1);
    }
    keptCount_ = stillKept;
    if (x0 < x1 && y0 < y1) keep = RepairKeptLayer(x0, y0, x1, y1, boxPiece, view, batch, background, lines);
  }
  // A piece that has come to rest outside the layer but should lie under some of it (the backdrop, when
  // the layer was drawn while it still moved) would make every frame draw everything in order.
  bool buriedAtRest = false;
  if (keep && standingOutside > 0) {
    for (const Piece& piece : pieces) {
      const Entry& e = drawables_[piece.entry];
      if (piece.visible && !e.kept && piece.key == e.drawnKey && KeptLayerHides(piece)) {
        buriedAtRest = true;
        break;
      }
    }
  }
  // Drawn afresh when it no longer holds, when a piece at rest lies buried under it, or when many pieces
  // outside it have come to rest.
  const bool rebuild = mayKeep &&
                       (!keep || buriedAtRest || standingOutside > std::max(kMinKeptPieces, keptCount_ / 8)) &&
                       standing > 0 &&
                       (standing == pieces.size() || (standing >= kMinKeptPieces && 2 * standing >= pieces.size()));
  if (rebuild && EnsureWorldCache(w0, h0) && SDL_SetRenderTarget(target_, worldCache_) == 0) {
    ResetDrawState();
    SDL_Color bg = ToSDL(background);
    SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(target_);
    keptBoxes_.clear();
    keptGridW_ = std::max(1, static_cast<int>(std::ceil(view.w / kKeptCell)));
    keptGridH_ = std::max(1, static_cast<int>(std::ceil(view.h / kKeptCell)));
    keptGrid_.assign(static_cast<size_t>(keptGridW_) * keptGridH_, {});
    keptCount_ = 0;
    for (const Piece& piece : pieces) {
      Entry& e = drawables_[piece.entry];
      e.kept = piece.key == e.drawnKey;
      e.keptBox = kNoBox;
      if (!e.kept) continue;
      e.keptKey = piece.key;
      ++keptCount_;
      if (!piece.visible) continue;
      DrawPiece(piece, view, batch, lines);
      if (piece.inkless) continue;
      const uint32_t index = static_cast<uint32_t>(keptBoxes_.size());
      e.keptBox = index;
      KeptBox box{piece.layer, piece.order, true, piece.x0, piece.y0, piece.x1, piece.y1, {}};
      for (int i = 0; i < 4; ++i) {
        box.ink[2 * i] = piece.ink[i].x;
        box.ink[2 * i + 1] = piece.ink[i].y;
      }
      keptBoxes_.push_back(box);
      ForKeptCells(piece.x0, piece.y0, piece.x1, piece.y1, [&](size_t cell) { keptGrid_[cell].push_back(index); });
    }
    batch.Flush();
    SDL_SetRenderTarget(target_, nullptr);
    ResetDrawState();
    worldCacheValid_ = true;
    keptViewKey_ = viewKey;
    keep = true;
    stats_.keptLayerRebuilt = true;
  } else if (rebuild) {
    DropWorldCache();
    keep = false;
  }

  // Over the kept layer go the pieces outside it, in order, unless one of them should lie under a kept
  // piece it overlaps: then this frame draws everything in order.
  if (keep) {
    for (const Piece& piece : pieces) {
      const Entry& e = drawables_[piece.entry];
      if (piece.visible && !(e.kept && piece.key == e.keptKey) && KeptLayerHides(piece)) {
        keep = false;
        break;
      }
    }
  }
  if (mayKeep) keptHoldsAll_ = false;
  if (keep) {
    // The pieces that go over the layer this frame; drawn by regions, the layer is copied back only where
    // they or the last frame's go, and where it was repaired.
    over_.clear();
    for (const Piece& piece : pieces) {
      const Entry& e = drawables_[piece.entry];
      if (piece.visible && !(e.kept && piece.key == e.keptKey))
        over_.push_back(PixelBox(piece.x0, piece.y0, piece.x1, piece.y1, w0, h0));
    }
    if (MayDrawByRegions(w0, h0)) {
      RegionCells cells(regionCells_, w0, h0);
      for (const SDL_Rect& r : over_) cells.Mark(r);
      for (const SDL_Rect& r : lastOver_) cells.Mark(r);
      cells.Mark(repaired_);
      cells.Collect(regions_);
      // Regions covering most of the target cost more than one copy of it.
      long area = 0;
      for (const SDL_Rect& r : regions_) area += static_cast<long>(r.w) * r.h;
      if (2 * area > static_cast<long>(w0) * h0) regions_.clear();
      else if (regions_.empty()) regions_.push_back(SDL_Rect{0, 0, 0, 0});  // nothing to draw again
    }
    if (regions_.empty()) {
      CopyKeptLayer(w0, h0);
    } else {
      CopyKeptLayerRegions();
    }
    lastOver_.swap(over_);
    stats_.worldFromKeptLayer = true;
    stats_.keptPieces = static_cast<int>(keptCount_);
    bool drewOver = false;
    for (const Piece& piece : pieces) {
      const Entry& e = drawables_[piece.entry];
      if (!piece.visible || (e.kept && piece.key == e.keptKey)) continue;
      DrawPiece(piece, view, batch, lines);
      drewOver = true;
    }
    keptHoldsAll_ = !drewOver;
  } else {
    SDL_Color bg = ToSDL(background);
    SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(target_);
    for (const Piece& piece : pieces)
      if (piece.visible) DrawPiece(piece, view, batch, lines);
  }
  batch.Flush();
  for (const Piece& piece : pieces) drawables_[piece.entry].drawnKey = piece.key;
}

bool RenderService::RepairKeptLayer(float x0, float y0, float x1, float y1, const std::vector<const Piece*>& boxPiece,
                                    const View& view, Batcher& batch, Color background, const LinePoints& lines) {
  const SDL_Rect clip = PixelBox(x0, y0, x1, y1, worldCacheW_, worldCacheH_);
  if (clip.w <= 0 || clip.h <= 0) return true;  // it lay off the target
  repaired_ = clip;
  batch.Flush();
  if (SDL_SetRenderTarget(target_, worldCache_) != 0) {
    DropWorldCache();
    return false;
  }
  SDL_RenderSetViewport(target_, nullptr);
  SDL_RenderSetClipRect(target_, &clip);
  SDL_Color bg = ToSDL(background);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, bg.a);
  SDL_RenderFillRect(target_, &clip);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  // The kept pieces there, in the order they were kept (which is drawing order).
  std::vector<uint32_t> there;
  const float cx0 = static_cast<float>(clip.x), cy0 = static_cast<float>(clip.y);
  const float cx1 = static_cast<float>(clip.x + clip.w), cy1 = static_cast<float>(clip.y + clip.h);
  ForKeptCells(cx0, cy0, cx1, cy1, [&](size_t cell) {
    for (uint32_t index : keptGrid_[cell]) {
      const KeptBox& k = keptBoxes_[index];
      if (k.live && BoxesOverlap(k.x0, k.y0, k.x1, k.y1, cx0, cy0, cx1, cy1)) there.push_back(index);
    }
  });
  std::sort(there.begin(), there.end());
  there.erase(std::unique(there.begin(), there.end()), there.end());
  for (uint32_t index : there)
    if (boxPiece[index]) DrawPiece(*boxPiece[index], view, batch, lines);
  batch.Flush();
  SDL_SetRenderTarget(target_, nullptr);
  ResetDrawState();
  stats_.keptLayerRepaired = true;
  return true;
}

bool RenderService::KeptLayerHides(const Piece& piece) const {
  if (keptGrid_.empty() || piece.inkless) return false;
  bool hidden = false;
  ForKeptCells(piece.x0, piece.y0, piece.x1, piece.y1, [&](size_t cell) {
    for (uint32_t index : keptGrid_[cell]) {
      const KeptBox& k = keptBoxes_[index];
      if (hidden || !k.live) continue;
      const bool above = k.layer != piece.layer ? k.layer > piece.layer : k.order > piece.order;
      hidden = above && BoxesOverlap(k.x0, k.y0, k.x1, k.y1, piece.x0, piece.y0, piece.x1, piece.y1) &&
               QuadsOverlap(reinterpret_cast<const SDL_FPoint*>(k.ink), piece.ink);
    }
  });
  return hidden;
}


void RenderService::DrawPiece(const Piece& piece, const View& view, Batcher& batch, const LinePoints& lines) {
  switch (piece.kind) {
    case DrawableKind::Sprite:
      batch.Use(piece.sdl);
      batch.Quad(piece.px, piece.uv, piece.color);
      ++stats_.sprites;
      break;
    case DrawableKind::Line: {
      auto* l = static_cast<LineRenderer*>(piece.c);
      batch.Use(nullptr);
      size_t before = batch.indices.size();
      render::AppendPolyline(lines[static_cast<size_t>(piece.line)], l->loop, batch.vertices, batch.indices);
      if (batch.indices.size() > before) ++stats_.lines;
      break;
    }
    case DrawableKind::Particles: {
      auto* e = static_cast<ParticleEffect*>(piece.c);
      SDL_FPoint uv[4];
      float aspect = 1;
      if (e->sprite && e->sprite->texture) {
        SpriteUVs(*e->sprite, uv);
        if (e->sprite->rect.height > 0) aspect = e->sprite->rect.width / e->sprite->rect.height;
      } else {
        uv[0] = {0, 1};
        uv[1] = {1, 1};
        uv[2] = {1, 0};
        uv[3] = {0, 0};
      }
      batch.Use(piece.sdl);
      float life = e->lifetime > 0 ? e->lifetime : 1.0f;
      for (const auto& p : e->particles) {
        float t01 = Mathf::Clamp01(p.age / life);
        float size = e->startSize + (e->endSize - e->startSize) * t01;
        if (size <= 0) continue;
        Color col = p.color;
        col.a *= 1.0f - t01;
        if (col.a <= 0) continue;
        float hx = size * aspect * 0.5f, hy = size * 0.5f;
        SDL_FPoint px[4] = {view.Px(p.position.x - hx, p.position.y - hy), view.Px(p.position.x + hx, p.position.y - hy),
                            view.Px(p.position.x + hx, p.position.y + hy), view.Px(p.position.x - hx, p.position.y + hy)};
        Rect b = Rect::Bounding(px, 4);
        if (OffTarget(b.x, b.y, b.x + b.width, b.y + b.height, view.w, view.h)) continue;
        batch.Quad(px, uv, ToSDL(col));
        ++stats_.particles;
      }
      break;
    }
  }
}

void RenderService::DrawDebug(const View& view, Batcher& batch) {
  batch.Use(nullptr);
  const float half = 1.0f;  // two-pixel lines at any zoom
  for (const DebugShape& s : debug_) {
    SDL_Color c = ToSDL(s.color);
    std::vector<render::PolyPoint> pts;
    if (!s.circle) {
      SDL_FPoint a = view.Px(s.a), b = view.Px(s.b);
      pts = {{a.x, a.y, half, c}, {b.x, b.y, half, c}};
      render::AppendPolyline(pts, false, batch.vertices, batch.indices);
      continue;
    }
    float r = std::fabs(s.b.x);
    int steps = std::clamp(static_cast<int>(r * view.ppu), 12, 96);
    if (s.filled) {
      // A fan of triangles around the centre.
      int base = static_cast<int>(batch.vertices.size());
      batch.vertices.push_back(SDL_Vertex{view.Px(s.a), c, SDL_FPoint{0, 0}});
      for (int i = 0; i < steps; ++i) {
        float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(steps);
        batch.vertices.push_back(SDL_Vertex{view.Px(s.a.x + r * std::cos(a), s.a.y + r * std::sin(a)), c, SDL_FPoint{0, 0}});
        batch.indices.insert(batch.indices.end(), {base, base + 1 + i, base + 1 + (i + 1) % steps});
      }
      continue;
    }
    for (int i = 0; i < steps; ++i) {
      float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(steps);
      SDL_FPoint p = view.Px(s.a.x + r * std::cos(a), s.a.y + r * std::sin(a));
      pts.push_back({p.x, p.y, half, c});
    }
    render::AppendPolyline(pts, true, batch.vertices, batch.indices);
  }
  batch.Flush();
}

}  // namespace eng
