#include "RenderService.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "../core/Engine.h"
#include "../core/GameObject.h"
#include "../core/Log.h"
#include "../core/Transform.h"
#include "Camera.h"
#include "DebugDraw.h"
#include "LineRenderer.h"
#include "ParticleEffect.h"
#include "Polyline.h"
#include "SpriteRenderer.h"
#include "Texture.h"

namespace eng {

namespace {

uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

SDL_Color ToSDL(Color c) { return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// Textures that died are released in sweeps this many frames apart.
constexpr long kSweepInterval = 300;
// Software targets get textures at least this many texels on a side (see Upload).
constexpr int kMinSoftwareTexels = 32;
// A batch is sent once it holds this many vertices, to keep the buffers small.
constexpr size_t kMaxBatchVertices = 1 << 16;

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

RenderService::RenderService() : lifetime_(std::make_shared<int>(0)) {
  // Frame pacing: a camera zoom or colour change and live debug shapes are something to draw.
  if (Engine::HasCurrent())
    busySource_ = Engine::Current().AddBusySource([this] { return !debug_.empty() || !(SeeCamera() == drawnCamera_); });
}

RenderService::~RenderService() {
  if (busySource_ && Engine::HasCurrent()) Engine::Current().RemoveBusySource(busySource_);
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
}

void RenderService::DropWorldCache() {
  if (worldCache_ && target_) SDL_DestroyTexture(worldCache_);
  worldCache_ = nullptr;
  worldCacheW_ = worldCacheH_ = 0;
  worldCacheValid_ = false;
}

bool RenderService::DrawWorldCached(const View& view, int w, int h, Color background) {
  if (!worldCache_ || worldCacheW_ != w || worldCacheH_ != h) {
    DropWorldCache();
    worldCache_ = SDL_CreateTexture(target_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!worldCache_) return false;
    worldCacheW_ = w;
    worldCacheH_ = h;
    SDL_SetTextureBlendMode(worldCache_, SDL_BLENDMODE_NONE);
  }
  if (!worldCacheValid_) {
    if (SDL_SetRenderTarget(target_, worldCache_) != 0) {
      DropWorldCache();
      return false;
    }
    SDL_RenderSetViewport(target_, nullptr);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    SDL_Color bg = ToSDL(background);
    SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(target_);
    {
      Batcher batch(target_, stats_);
      DrawWorld(view, batch);
    }
    SDL_SetRenderTarget(target_, nullptr);
    SDL_RenderSetViewport(target_, nullptr);
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    worldCacheValid_ = true;
  }
  SDL_RenderCopy(target_, worldCache_, nullptr, nullptr);
  return true;
}

int RenderService::AddOverlay(OverlayPass pass) {
  int id = nextOverlayId_++;
  overlays_.emplace_back(id, std::move(pass));
  return id;
}

void RenderService::RemoveOverlay(int id) {
  // Only cleared here: a pass may remove itself (or another) while the passes run.
  for (auto& [oid, pass] : overlays_)
    if (oid == id) pass = nullptr;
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
  if (present_) SDL_RenderPresent(target_);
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
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(target_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_RenderSetViewport(target_, nullptr);
  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);

  Camera* cam = Camera::main();
  drawnCamera_ = SeeCamera();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  SDL_Color c = ToSDL(bg);
  SDL_SetRenderDrawColor(target_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(target_);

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
    // Only the interface changed since the last frame drawn: the world looks as it did then.
    bool reuse = inFrameRender_ && targetTextures_ && Engine::HasCurrent() &&
                 Engine::Current().lastFrameInterfaceOnly() && DrawWorldCached(view, w, h, bg);
    if (!reuse) {
      worldCacheValid_ = false;
      Batcher batch(target_, stats_);
      DrawWorld(view, batch);
    }
  } else {
    worldCacheValid_ = false;
  }

  // Overlay passes may add passes; only those present when the frame began run this frame.
  size_t count = overlays_.size();
  for (size_t i = 0; i < count; ++i) {
    OverlayPass pass = overlays_[i].second;  // a copy: the pass may remove itself
    if (!pass) continue;
    pass(target_);
    SDL_RenderSetViewport(target_, nullptr);
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  }
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [](const auto& o) { return !o.second; }),
                  overlays_.end());

  if (DebugDraw::enabled() && !debug_.empty() && cam) {
    Batcher batch(target_, stats_);
    DrawDebug(view, batch);
  }
  return true;
}

void RenderService::DrawWorld(const View& view, Batcher& batch) {
  struct Item {
    int layer, order;
    uint64_t texture;  // sprites of one layer and order are drawn texture by texture (fewer draw calls)
    uint64_t serial;
    DrawableKind kind;
    Component* c;
  };
  std::vector<Item> items;
  items.reserve(drawables_.size());
  size_t w = 0;
  for (size_t i = 0; i < drawables_.size(); ++i) {
    Component* c = drawables_[i].ref.get();
    if (!c) continue;  // destroyed: drop it from the list
    drawables_[w++] = drawables_[i];
    if (!c->isActiveAndEnabled()) continue;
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
        if (p->particles.empty()) continue;
        layer = p->sortingLayer;
        order = p->sortingOrder;
        break;
      }
    }
    items.push_back(Item{layer, order, texture, drawables_[i].serial, drawables_[i].kind, c});
  }
  drawables_.resize(w);
  drawablesAfterSweep_ = w;
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.texture != b.texture) return a.texture < b.texture;
    return a.serial < b.serial;
  });

  const Texture* lastTex = nullptr;
  SDL_Texture* lastSdl = nullptr;
  auto textureOf = [&](const std::shared_ptr<Texture>& tex) {
    if (tex.get() != lastTex) {
      lastTex = tex.get();
      lastSdl = TextureFor(tex);
    }
    return lastSdl;
  };
  auto spriteUVs = [](const Sprite& s, SDL_FPoint uv[4]) {
    float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
    float u0 = s.rect.x / tw, u1 = (s.rect.x + s.rect.width) / tw;
    // Sprite rectangles count rows from the bottom; texture rows run from the top.
    float vBottom = 1.0f - s.rect.y / th, vTop = 1.0f - (s.rect.y + s.rect.height) / th;
    uv[0] = {u0, vBottom};
    uv[1] = {u1, vBottom};
    uv[2] = {u1, vTop};
    uv[3] = {u0, vTop};
  };
  auto offScreen = [&](const SDL_FPoint p[4]) {
    Rect b = Rect::Bounding(p, 4);
    return b.x + b.width < 0 || b.y + b.height < 0 || b.x > view.w || b.y > view.h ||
           !std::isfinite(b.x + b.y + b.width + b.height);
  };

  for (const Item& item : items) {
    switch (item.kind) {
      case DrawableKind::Sprite: {
        auto* s = static_cast<SpriteRenderer*>(item.c);
        if (!s->sprite || !s->sprite->texture || s->color.a <= 0) break;
        Vector2 corners[4];
        if (!s->WorldCorners(corners)) break;
        SDL_FPoint px[4];
        for (int i = 0; i < 4; ++i) px[i] = view.Px(corners[i]);
        if (offScreen(px)) break;
        SDL_Texture* t = textureOf(s->sprite->texture);
        if (!t) break;
        SDL_FPoint uv[4];
        spriteUVs(*s->sprite, uv);
        batch.Use(t);
        batch.Quad(px, uv, ToSDL(s->color));
        ++stats_.sprites;
        break;
      }
      case DrawableKind::Line: {
        auto* l = static_cast<LineRenderer*>(item.c);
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
        for (size_t i = 0; i < world.size(); ++i) {
          float t = total > 0 ? along[i] / total : 0.0f;
          SDL_FPoint px = view.Px(world[i]);
          float width = std::max(0.0f, l->startWidth + (l->endWidth - l->startWidth) * t);
          pts[i] = {px.x, px.y, width * 0.5f * view.ppu, ToSDL(Color::Lerp(l->startColor, l->endColor, t))};
        }
        batch.Use(nullptr);
        size_t before = batch.indices.size();
        render::AppendPolyline(pts, l->loop, batch.vertices, batch.indices);
        if (batch.indices.size() > before) ++stats_.lines;
        break;
      }
      case DrawableKind::Particles: {
        auto* e = static_cast<ParticleEffect*>(item.c);
        const std::shared_ptr<Texture>& tex = e->sprite && e->sprite->texture ? e->sprite->texture : DotTexture();
        SDL_Texture* t = textureOf(tex);
        if (!t) break;
        SDL_FPoint uv[4];
        float aspect = 1;
        if (e->sprite && e->sprite->texture) {
          spriteUVs(*e->sprite, uv);
          if (e->sprite->rect.height > 0) aspect = e->sprite->rect.width / e->sprite->rect.height;
        } else {
          uv[0] = {0, 1};
          uv[1] = {1, 1};
          uv[2] = {1, 0};
          uv[3] = {0, 0};
        }
        batch.Use(t);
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
          if (offScreen(px)) continue;
          batch.Quad(px, uv, ToSDL(col));
          ++stats_.particles;
        }
        break;
      }
    }
  }
  batch.Flush();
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
