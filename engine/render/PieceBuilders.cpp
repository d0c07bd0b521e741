/*
 * Turns sprites, lines and particle effects into pieces and then into batched triangles. A
 * sprite's piece carries everything its Draw needs. A line's points travel through the shared line
 * list, and its Draw still reads the loop flag from the component; particles are read and laid out
 * only in Draw. Components must therefore stay alive and unchanged between Build and Draw. A Build
 * that returns early leaves the piece invisible.
 */
#include "engine/render/PieceBuilders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderService.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace eng::render {

namespace {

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

class SpriteBuilder final : public PieceBuilder {
 public:
  bool Place(Component& c, Piece& piece) const override {
    auto& s = static_cast<SpriteRenderer&>(c);
    piece.layer = s.sortingLayer;
    piece.order = s.sortingOrder;
    // The serial is part of the drawing order, so sprites sharing a texture can follow each other
    // and share a batch.
    if (s.sprite && s.sprite->texture) piece.texture = s.sprite->texture->serial();
    return true;
  }

  void Build(Piece& piece, BuildContext& ctx, KeyHash& key) override {
    auto* s = static_cast<SpriteRenderer*>(piece.c);
    if (!s->sprite || !s->sprite->texture || s->color.a <= 0) return;
    Vector2 corners[4];
    if (!s->WorldCorners(corners)) return;
    for (int i = 0; i < 4; ++i) piece.px[i] = ctx.view.Px(corners[i]);
    Rect b = Rect::Bounding(piece.px, 4);
    piece.x0 = b.x;
    piece.y0 = b.y;
    piece.x1 = b.x + b.width;
    piece.y1 = b.y + b.height;
    // Culling comes before the texture lookup, so a sprite off the target never asks for its
    // texture.
    if (OffTarget(piece.x0, piece.y0, piece.x1, piece.y1, ctx.view.w, ctx.view.h)) return;
    piece.sdl = ctx.textures(s->sprite->texture);
    if (!piece.sdl) return;
    SpriteUVs(*s->sprite, piece.uv);
    piece.color = ToSDL(s->color);
    piece.visible = true;
    InkOf(*s->sprite, piece);
    key.Add(piece.sdl);
    // The handle and corners can stay the same while the texture's version differs, so the version
    // is hashed too.
    key.Add(s->sprite->texture->version());
    for (int i = 0; i < 4; ++i) {
      key.Add(piece.px[i]);
      key.Add(piece.uv[i]);
    }
    key.Add(piece.color);
  }

  void Draw(const Piece& piece, const View&, Batcher& batch, const LinePoints&) const override {
    // Use comes before Quad because it may flush the triangles gathered for another texture.
    batch.Use(piece.sdl);
    batch.Quad(piece.px, piece.uv, piece.color);
    ++batch.stats().sprites;
  }

 private:
  // The corners of the sprite's inked part, on the target.
  static void InkOf(const Sprite& sprite, Piece& piece) {
    const Sprite::Inked ink = sprite.InkedPart();
    piece.inkless = ink.empty;
    const SDL_FPoint o = piece.px[0];
    // u and v are the quad's bottom and left edges, so ink fractions map correctly on turned or
    // flipped sprites too. With the corner at x 200 and a level bottom edge 100 pixels long, a
    // fraction of 0.1 lands at 210.
    const SDL_FPoint u{piece.px[1].x - o.x, piece.px[1].y - o.y}, v{piece.px[3].x - o.x, piece.px[3].y - o.y};
    auto at = [&](float fu, float fv) { return SDL_FPoint{o.x + u.x * fu + v.x * fv, o.y + u.y * fu + v.y * fv}; };
    piece.ink[0] = at(ink.x0, ink.y0);
    piece.ink[1] = at(ink.x1, ink.y0);
    piece.ink[2] = at(ink.x1, ink.y1);
    piece.ink[3] = at(ink.x0, ink.y1);
  }
};

class LineBuilder final : public PieceBuilder {
 public:
  bool Place(Component& c, Piece& piece) const override {
    auto& l = static_cast<LineRenderer&>(c);
    piece.layer = l.sortingLayer;
    piece.order = l.sortingOrder;
    return true;
  }

  void Build(Piece& piece, BuildContext& ctx, KeyHash& key) override {
    auto* l = static_cast<LineRenderer*>(piece.c);
    if (l->points.size() < 2) return;
    // Works on a copy, so the transform below does not alter the component's own points.
    std::vector<Vector3> world = l->points;
    if (!l->useWorldSpace) {
      Affine2D m = l->transform()->LocalToWorld();
      for (auto& p : world) p = m.Apply(p);
    }
    // Width and colour run from start to end by distance along the line.
    std::vector<float> along(world.size(), 0.0f);
    size_t closing = l->loop ? 1 : 0;
    float total = 0;
    // Points (0,0), (3,0), (3,4) give distances 0, 3, 7. Open, the total is 7 and the last point
    // gets t = 1; looped, the closing side adds 5, so the last point gets 7/12 and the rest of the
    // range falls on that side.
    for (size_t i = 1; i < world.size(); ++i) along[i] = total += Vector2::Distance(world[i - 1], world[i]);
    if (closing) total += Vector2::Distance(world.back(), world.front());
    std::vector<PolyPoint> pts(world.size());
    piece.x0 = piece.y0 = std::numeric_limits<float>::infinity();
    piece.x1 = piece.y1 = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < world.size(); ++i) {
      // A total of zero, when all points coincide, gives the whole line its start width and
      // colour.
      float t = total > 0 ? along[i] / total : 0.0f;
      SDL_FPoint px = ctx.view.Px(world[i]);
      float width = std::max(0.0f, l->startWidth + (l->endWidth - l->startWidth) * t);
      pts[i] = {px.x, px.y, width * 0.5f * ctx.view.ppu, ToSDL(Color::Lerp(l->startColor, l->endColor, t))};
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
    // The closing segment adds no point of its own, so the flag must be hashed for a change of
    // loop to show.
    key.Add(static_cast<uint64_t>(l->loop));
    BoxQuad(piece.x0, piece.y0, piece.x1, piece.y1, piece.ink);
    // The index is taken before the push, so it names the entry added next.
    piece.line = static_cast<int>(ctx.lines.size());
    ctx.lines.push_back(std::move(pts));
    piece.visible = true;
  }

  void Draw(const Piece& piece, const View&, Batcher& batch, const LinePoints& lines) const override {
    auto* l = static_cast<LineRenderer*>(piece.c);
    batch.Use(nullptr);
    // Counted after Use, which may flush and empty the buffers. AppendPolyline adds nothing when
    // fewer than two distinct points remain, and such a line is left out of the stats.
    size_t before = batch.indices.size();
    AppendPolyline(lines[static_cast<size_t>(piece.line)], l->loop, batch.vertices, batch.indices);
    if (batch.indices.size() > before) ++batch.stats().lines;
  }
};

class ParticleBuilder final : public PieceBuilder {
 public:
  bool Place(Component& c, Piece& piece) const override {
    auto& p = static_cast<ParticleEffect&>(c);
    if (p.particles.empty()) return false;
    piece.layer = p.sortingLayer;
    piece.order = p.sortingOrder;
    return true;
  }

  void Build(Piece& piece, BuildContext& ctx, KeyHash& key) override {
    auto* e = static_cast<ParticleEffect*>(piece.c);
    const std::shared_ptr<Texture>& tex = e->sprite && e->sprite->texture ? e->sprite->texture : DotTexture();
    piece.sdl = ctx.textures(tex);
    if (!piece.sdl) return;
    // Particles move every frame: they are never kept, and may lie anywhere.
    piece.visible = true;
    // The box covers the whole target, so single particles are culled in Draw instead.
    piece.x0 = piece.y0 = 0;
    piece.x1 = ctx.view.w;
    piece.y1 = ctx.view.h;
    BoxQuad(piece.x0, piece.y0, piece.x1, piece.y1, piece.ink);
    // The counter grows with every build and is shared by all effects, so no two builds hash the
    // same value here.
    key.Add(++frames_);
  }

  void Draw(const Piece& piece, const View& view, Batcher& batch, const LinePoints&) const override {
    auto* e = static_cast<ParticleEffect*>(piece.c);
    SDL_FPoint uv[4];
    float aspect = 1;
    if (e->sprite && e->sprite->texture) {
      SpriteUVs(*e->sprite, uv);
      // Size is the particle's height; a sprite rectangle of 32 by 16 gives aspect 2 and so twice
      // that width.
      if (e->sprite->rect.height > 0) aspect = e->sprite->rect.width / e->sprite->rect.height;
    } else {
      uv[0] = {0, 1};
      uv[1] = {1, 1};
      uv[2] = {1, 0};
      uv[3] = {0, 0};
    }
    batch.Use(piece.sdl);
    // A lifetime of zero or less would break the division below.
    float life = e->lifetime > 0 ? e->lifetime : 1.0f;
    for (const auto& p : e->particles) {
      // At age 0.3 of 0.6, t01 is 0.5: a size running from 0.15 to 0 is then 0.075, and alpha is
      // halved.
      float t01 = Mathf::Clamp01(p.age / life);
      float size = e->startSize + (e->endSize - e->startSize) * t01;
      if (size <= 0) continue;
      Color col = p.color;
      col.a *= 1.0f - t01;
      if (col.a <= 0) continue;
      float hx = size * aspect * 0.5f, hy = size * 0.5f;
      // Corners are offset along the world axes and then projected, so particles turn with the
      // camera but not with their object. Their order matches uv.
      SDL_FPoint px[4] = {view.Px(p.position.x - hx, p.position.y - hy), view.Px(p.position.x + hx, p.position.y - hy),
                          view.Px(p.position.x + hx, p.position.y + hy), view.Px(p.position.x - hx, p.position.y + hy)};
      Rect b = Rect::Bounding(px, 4);
      if (OffTarget(b.x, b.y, b.x + b.width, b.y + b.height, view.w, view.h)) continue;
      batch.Quad(px, uv, ToSDL(col));
      ++batch.stats().particles;
    }
  }

 private:
  // A white disc with a soft one-pixel rim, for particles without a sprite.
  const std::shared_ptr<Texture>& DotTexture() {
    // Built on first use and then shared by all effects without a sprite texture.
    if (!dot_) {
      const int n = 64;
      dot_ = Texture::Create(n, n);
      float r = n * 0.5f - 0.5f;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          float d = std::hypot(x + 0.5f - n * 0.5f, y + 0.5f - n * 0.5f);
          // With r = 31.5 this is 32 - d clamped: opaque up to 31 pixels from the centre, clear
          // from 32 on.
          float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
          dot_->SetPixel(x, y, Color{1, 1, 1, a});
        }
      dot_->Apply();
    }
    return dot_;
  }

  std::shared_ptr<Texture> dot_;
  uint64_t frames_ = 0;  // every frame's particles look new
};

}  // namespace

SDL_Texture* TextureLookup::operator()(const std::shared_ptr<Texture>& tex) {
  // Repeated requests return the remembered handle, even a null one, without asking the service
  // again. Textures are compared by address, so a lookup should not outlive the frame it serves.
  if (tex.get() != last_) {
    last_ = tex.get();
    lastSdl_ = service_.TextureFor(tex);
  }
  return lastSdl_;
}

PieceBuilders::PieceBuilders() {
  // Slots are indexed by the enum's value, and Of does no range or null check. A new kind needs a
  // builder here and room in the array of three.
  builders_[static_cast<int>(DrawableKind::Sprite)] = std::make_unique<SpriteBuilder>();
  builders_[static_cast<int>(DrawableKind::Line)] = std::make_unique<LineBuilder>();
  builders_[static_cast<int>(DrawableKind::Particles)] = std::make_unique<ParticleBuilder>();
}

PieceBuilders::~PieceBuilders() = default;

}  // namespace eng::render
