#include "engine/render/RenderService.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Polyline.h"
#include "engine/render/Texture.h"

namespace eng {

using render::Batcher;
using render::Piece;
using render::ToSDL;
using render::View;

namespace {

// Textures that died are released in sweeps this many frames apart.
constexpr long kSweepInterval = 300;
// Software targets get textures at least this many texels on a side (see Upload).
constexpr int kMinSoftwareTexels = 32;

uint64_t ViewKeyOf(const View& v, SDL_Color bg) {
  render::KeyHash k;
  for (float f : {v.cx, v.cy, v.cosr, v.sinr, v.ppu, v.w, v.h}) k.Add(f);
  k.Add(bg);
  return k.h;
}

// The main camera's view of a w x h target.
View ViewOf(const Camera& cam, int w, int h) {
  View view;
  view.w = static_cast<float>(w);
  view.h = static_cast<float>(h);
  view.ppu = static_cast<float>(h) / (2.0f * std::max(cam.orthographicSize, 1e-6f));
  if (Transform* t = cam.transform()) {
    Vector3 p = t->position();
    view.cx = p.x;
    view.cy = p.y;
    float r = t->rotation() * Mathf::Deg2Rad;
    view.cosr = std::cos(r);
    view.sinr = std::sin(r);
  }
  return view;
}

}  // namespace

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
  kept_.SetTarget(renderer);
  lastView_.valid = false;
  SDL_RendererInfo info;
  bool known = renderer && SDL_GetRendererInfo(renderer, &info) == 0;
  softwareTarget_ = known && (info.flags & SDL_RENDERER_SOFTWARE);
  targetTextures_ = known && (info.flags & SDL_RENDERER_TARGETTEXTURE);
}

int RenderService::AddOverlay(OverlayPass pass, OverlayChanges changes) {
  int id = nextOverlayId_++;
  overlays_.push_back(Overlay{id, std::move(pass), std::move(changes)});
  return id;
}

void RenderService::SetTargetKeepsPixels(bool keeps) { kept_.SetTargetKeepsPixels(keeps); }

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
  drawables_.push_back(Entry{Ref<Component>(&c), kind, serial, {}});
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
  kept_.Drop();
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

void RenderService::ResetDrawState() {
  SDL_RenderSetViewport(target_, nullptr);
  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
}

bool RenderService::DebugShapesShown() const { return DebugDraw::enabled() && !debug_.empty(); }

bool RenderService::LaterPassesChanges(std::vector<SDL_Rect>& changed) const {
  if (DebugShapesShown()) return false;
  for (const Overlay& o : overlays_)
    if (o.pass && !(o.changes && o.changes(changed))) return false;
  return true;
}

bool RenderService::RenderFrame() {
  if (!target_) return false;
  stats_ = {};
  kept_.BeginFrame();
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
    view = ViewOf(*cam, w, h);
    lastView_ = {true, view.cx, view.cy, view.cosr, view.sinr, view.ppu, view.w, view.h};
    const uint64_t viewKey = ViewKeyOf(view, c);
    const bool mayKeep = inFrameRender_ && targetTextures_;
    const render::LayerFrame frame{mayKeep, viewKey, bg,
                                   [this](std::vector<SDL_Rect>& changed) { return LaterPassesChanges(changed); }};
    // Only the interface changed since the last frame drawn: the world looks as it did then.
    if (mayKeep && kept_.ShowsWorld(viewKey, w, h) && Engine::HasCurrent() &&
        Engine::Current().pacing().lastFrameInterfaceOnly()) {
      kept_.CopyAsWorld(frame, stats_);
      screenFromLayer = true;
    } else {
      Batcher batch(target_, stats_);
      DrawWorld(view, batch, frame);
      screenFromLayer = stats_.worldFromKeptLayer;
    }
  } else {
    kept_.Invalidate();
  }
  if (inFrameRender_) kept_.NoteScreen(screenFromLayer && !DebugShapesShown(), w, h);
  stats_.redrawnRegions = static_cast<int>(kept_.regions().size());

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

void RenderService::DrawWorld(const View& view, Batcher& batch, const render::LayerFrame& frame) {
  std::vector<Piece>& pieces = CollectPieces();
  render::LinePoints lines;
  BuildPieces(view, lines);
  const render::PieceDrawer draw{builders_, view, batch, lines};
  if (!kept_.Compose(pieces, frame, draw, stats_)) {
    SDL_Color bg = ToSDL(frame.background);
    SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(target_);
    for (const Piece& piece : pieces)
      if (piece.visible) draw(piece);
  }
  batch.Flush();
  for (const Piece& piece : pieces) piece.state->drawnKey = piece.key;
}

std::vector<Piece>& RenderService::CollectPieces() {
  // Kept from frame to frame so that a board of thousands of pieces allocates nothing here.
  std::vector<Piece>& pieces = collectedPieces_;
  pieces.clear();
  pieces.reserve(drawables_.size());
  size_t w = 0;
  for (size_t i = 0; i < drawables_.size(); ++i) {
    Component* c = drawables_[i].ref.get();
    if (!c) continue;  // destroyed: drop it from the list
    Entry& entry = drawables_[w++] = drawables_[i];
    Piece piece{};
    if (!c->isActiveAndEnabled() || !builders_.Of(entry.kind).Place(*c, piece)) {
      entry.state.drawnKey = 0;
      entry.state.kept = false;
      continue;
    }
    piece.serial = entry.serial;
    piece.kind = entry.kind;
    piece.c = c;
    piece.state = &entry.state;
    pieces.push_back(piece);
  }
  drawables_.resize(w);
  drawablesAfterSweep_ = w;
  // Sorted by small keys and then put in order once: a piece is too large to move about in the sort.
  // Serials are unique, so the order is the same whatever the sort does with equal keys.
  // A frame that collects the same keys as the last (nothing added, removed or moved in the order, the
  // common case while snakes run) keeps the last frame's sorted order.
  collectedOrder_.clear();
  collectedOrder_.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    collectedOrder_.push_back({p.layer, p.order, p.texture, p.serial, static_cast<uint32_t>(i)});
  }
  if (collectedOrder_ != lastCollected_) {
    lastCollected_ = collectedOrder_;
    pieceOrder_ = collectedOrder_;
    std::sort(pieceOrder_.begin(), pieceOrder_.end(), [](const PieceOrder& a, const PieceOrder& b) {
      if (a.layer != b.layer) return a.layer < b.layer;
      if (a.order != b.order) return a.order < b.order;
      if (a.texture != b.texture) return a.texture < b.texture;
      return a.serial < b.serial;
    });
  }
  std::vector<Piece>& ordered = framePieces_;
  ordered.clear();
  ordered.reserve(pieces.size());
  for (const PieceOrder& o : pieceOrder_) ordered.push_back(pieces[o.index]);
  return ordered;
}

void RenderService::BuildPieces(const View& view, render::LinePoints& lines) {
  render::TextureLookup textures(*this);
  render::BuildContext ctx{view, textures, lines};
  for (Piece& piece : framePieces_) {
    render::KeyHash key;
    key.Add(static_cast<uint64_t>(piece.kind));
    key.Add(static_cast<uint64_t>(static_cast<uint32_t>(piece.layer)) << 32 | static_cast<uint32_t>(piece.order));
    builders_.Of(piece.kind).Build(piece, ctx, key);
    piece.key = piece.visible ? key.h : 1;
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
