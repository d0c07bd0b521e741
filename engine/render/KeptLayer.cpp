#include "engine/render/KeptLayer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng::render {

namespace {

// The layer is drawn only when at least this many pieces (or every piece) stand still, and at least half
// of them: below that, drawing it would cost more than it saves.
constexpr size_t kMinKeptPieces = 64;
// Cell size of the boxes' grid, in pixels.
constexpr float kKeptCell = 64.0f;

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

}  // namespace

// ---------------------------------------------------------------- regions

RegionCells::RegionCells(std::vector<uint8_t>& cells, int w, int h)
    : cells_(cells), w_(w), h_(h), gw_((w + kCell - 1) / kCell), gh_((h + kCell - 1) / kCell) {
  cells_.assign(static_cast<size_t>(gw_) * gh_, 0);
}

void RegionCells::Mark(const SDL_Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  const int cx0 = std::clamp(r.x / kCell, 0, gw_ - 1), cx1 = std::clamp((r.x + r.w - 1) / kCell, 0, gw_ - 1);
  const int cy0 = std::clamp(r.y / kCell, 0, gh_ - 1), cy1 = std::clamp((r.y + r.h - 1) / kCell, 0, gh_ - 1);
  for (int cy = cy0; cy <= cy1; ++cy) std::fill_n(cells_.begin() + cy * gw_ + cx0, cx1 - cx0 + 1, uint8_t{1});
  any_ = true;
}

void RegionCells::Collect(std::vector<SDL_Rect>& regions) const {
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
        regions[same->region].h = std::min(h_, (cy + 1) * kCell) - regions[same->region].y;
        next.push_back(*same);
      } else {
        const int x = cx * kCell, y = cy * kCell;
        regions.push_back(SDL_Rect{x, y, std::min(w_, (end + 1) * kCell) - x, std::min(h_, y + kCell) - y});
        next.push_back(Open{cx, end, regions.size() - 1});
      }
      cx = end + 1;
    }
    open.swap(next);
  }
}

// ---------------------------------------------------------------- the layer's texture and target

void KeptLayer::SetTarget(SDL_Renderer* target) {
  target_ = target;
  targetKeepsPixels_ = false;
  screenFromLayer_ = false;
}

void KeptLayer::Drop() {
  if (target_) blit_.Release();
  if (texture_ && target_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  w_ = h_ = 0;
  valid_ = false;
  holdsAll_ = false;
}

void KeptLayer::SetTargetKeepsPixels(bool keeps) {
  targetKeepsPixels_ = keeps;
  screenFromLayer_ = false;
}

bool KeptLayer::EnsureTexture(int w, int h) {
  if (texture_ && w_ == w && h_ == h) return true;
  Drop();
  texture_ = SDL_CreateTexture(target_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!texture_) return false;
  w_ = w;
  h_ = h;
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  // Copied texel for texel: nearest sampling is exact and costs a software rasteriser a quarter of the
  // texture reads of linear filtering.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

// The whole target, no clip, ordinary blending: the state every pass starts from.
void KeptLayer::ResetDrawState() {
  SDL_RenderSetViewport(target_, nullptr);
  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
}

void KeptLayer::Clear(SDL_Color bg) {
  SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, bg.a);
  SDL_RenderClear(target_);
}

void KeptLayer::CopyWhole() {
  if (!blit_.Copy(target_, texture_, w_, h_)) SDL_RenderCopy(target_, texture_, nullptr, nullptr);
}

void KeptLayer::CopyRegions() {
  // As textured quads, which the renderer draws in one batch: a blit per region would cost the browser a
  // break in its drawing each (measured slower than the quads, whose pixels are few).
  for (const SDL_Rect& r : regions_)
    if (r.w > 0 && r.h > 0) SDL_RenderCopy(target_, texture_, &r, &r);
}

template <class Visit>
void KeptLayer::ForCells(float x0, float y0, float x1, float y1, Visit&& visit) const {
  const int cx0 = std::clamp(static_cast<int>(x0 / kKeptCell), 0, gridW_ - 1);
  const int cy0 = std::clamp(static_cast<int>(y0 / kKeptCell), 0, gridH_ - 1);
  const int cx1 = std::clamp(static_cast<int>(x1 / kKeptCell), 0, gridW_ - 1);
  const int cy1 = std::clamp(static_cast<int>(y1 / kKeptCell), 0, gridH_ - 1);
  for (int y = cy0; y <= cy1; ++y)
    for (int x = cx0; x <= cx1; ++x) visit(static_cast<size_t>(y) * gridW_ + x);
}

// ---------------------------------------------------------------- a frame

void KeptLayer::BeginFrame() {
  regions_.clear();
  repaired_ = SDL_Rect{0, 0, 0, 0};
}

bool KeptLayer::ShowsWorld(uint64_t viewKey, int w, int h) const {
  return valid_ && holdsAll_ && viewKey_ == viewKey && w_ == w && h_ == h;
}

void KeptLayer::CopyAsWorld(const LayerFrame& frame, FrameStats& stats) {
  // Nothing was drawn over the layer last frame (it shows the world alone) and nothing is now.
  over_.clear();
  ChooseRegions(frame, stats);
  if (regions_.empty()) {
    CopyWhole();
  } else {
    CopyRegions();
  }
  stats.worldFromKeptLayer = true;
  stats.keptPieces = static_cast<int>(keptCount_);
  lastOver_.clear();
}

void KeptLayer::NoteScreen(bool fromLayer, int w, int h) {
  screenFromLayer_ = fromLayer;
  screenW_ = w;
  screenH_ = h;
}

bool KeptLayer::Holds(const LayerFrame& frame, int w, int h) const {
  return frame.mayKeep && valid_ && viewKey_ == frame.viewKey && w_ == w && h_ == h;
}

bool KeptLayer::Compose(std::vector<Piece>& pieces, const LayerFrame& frame, const PieceDrawer& draw,
                        FrameStats& stats) {
  // The layer holds while the view is the same. Kept pieces that moved, changed, went or were hidden
  // leave it: the place where they lay is drawn again from the kept pieces that remain there.
  const View& view = draw.view;
  bool keep = Holds(frame, static_cast<int>(view.w), static_cast<int>(view.h));
  const Count count = Sort(pieces, keep);
  if (keep && count.stillKept != keptCount_) keep = RepairWhereLeft(count.stillKept, frame, draw, stats);
  // A piece that has come to rest outside the layer but should lie under some of it (the backdrop, when
  // the layer was drawn while it still moved) would make every frame draw everything in order.
  const bool buried = keep && count.standingOutside > 0 && BuriedAtRest(pieces);
  if (frame.mayKeep && ShouldRebuild(pieces, keep, count, buried)) {
    keep = Rebuild(pieces, view, frame, draw);
    stats.keptLayerRebuilt = keep;
    if (!keep) Drop();
  }
  // Over the layer go the pieces outside it, in order, unless one of them should lie under a kept piece
  // it overlaps: then this frame draws everything in order.
  if (keep && AnyOverHidden(pieces)) keep = false;
  if (frame.mayKeep) holdsAll_ = false;
  if (keep) DrawOver(pieces, frame, draw, stats);
  return keep;
}

KeptLayer::Count KeptLayer::Sort(const std::vector<Piece>& pieces, bool keep) {
  boxPieces_.assign(keep ? boxes_.size() : 0, nullptr);
  Count count;
  for (const Piece& piece : pieces) {
    PieceState& e = *piece.state;
    const bool still = piece.key == e.drawnKey;
    count.standing += still ? 1 : 0;
    if (piece.InLayer()) {
      ++count.stillKept;
      if (e.keptBox < boxPieces_.size()) boxPieces_[e.keptBox] = &piece;
    } else {
      e.kept = false;
      if (still && piece.visible) ++count.standingOutside;
    }
  }
  return count;
}

bool KeptLayer::RepairWhereLeft(size_t stillKept, const LayerFrame& frame, const PieceDrawer& draw, FrameStats& stats) {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (size_t i = 0; i < boxes_.size(); ++i) {
    Box& k = boxes_[i];
    if (!k.live || boxPieces_[i]) continue;
    k.live = false;
    x0 = std::min(x0, k.x0);
    y0 = std::min(y0, k.y0);
    x1 = std::max(x1, k.x1);
    y1 = std::max(y1, k.y1);
  }
  keptCount_ = stillKept;
  if (!(x0 < x1 && y0 < y1)) return true;
  return Repair(x0, y0, x1, y1, frame, draw, stats);
}

bool KeptLayer::Repair(float x0, float y0, float x1, float y1, const LayerFrame& frame, const PieceDrawer& draw,
                       FrameStats& stats) {
  const SDL_Rect clip = PixelBox(x0, y0, x1, y1, w_, h_);
  if (clip.w <= 0 || clip.h <= 0) return true;  // it lay off the target
  repaired_ = clip;
  draw.batch.Flush();
  if (SDL_SetRenderTarget(target_, texture_) != 0) {
    Drop();
    return false;
  }
  SDL_RenderSetViewport(target_, nullptr);
  SDL_RenderSetClipRect(target_, &clip);
  SDL_Color bg = ToSDL(frame.background);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, bg.a);
  SDL_RenderFillRect(target_, &clip);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  // The kept pieces there, in the order they were kept (which is drawing order).
  std::vector<uint32_t> there;
  const float cx0 = static_cast<float>(clip.x), cy0 = static_cast<float>(clip.y);
  const float cx1 = static_cast<float>(clip.x + clip.w), cy1 = static_cast<float>(clip.y + clip.h);
  ForCells(cx0, cy0, cx1, cy1, [&](size_t cell) {
    for (uint32_t index : grid_[cell]) {
      const Box& k = boxes_[index];
      if (k.live && BoxesOverlap(k.x0, k.y0, k.x1, k.y1, cx0, cy0, cx1, cy1)) there.push_back(index);
    }
  });
  std::sort(there.begin(), there.end());
  there.erase(std::unique(there.begin(), there.end()), there.end());
  for (uint32_t index : there)
    if (boxPieces_[index]) draw(*boxPieces_[index]);
  draw.batch.Flush();
  SDL_SetRenderTarget(target_, nullptr);
  ResetDrawState();
  stats.keptLayerRepaired = true;
  return true;
}

bool KeptLayer::BuriedAtRest(const std::vector<Piece>& pieces) const {
  for (const Piece& piece : pieces)
    if (piece.visible && !piece.state->kept && piece.key == piece.state->drawnKey && Hides(piece)) return true;
  return false;
}

bool KeptLayer::ShouldRebuild(const std::vector<Piece>& pieces, bool keep, const Count& count, bool buried) const {
  // Drawn afresh when it no longer holds, when a piece at rest lies buried under it, or when many pieces
  // outside it have come to rest; only when enough pieces stand still to make it worth its cost.
  const bool stale = !keep || buried || count.standingOutside > std::max(kMinKeptPieces, keptCount_ / 8);
  const size_t all = pieces.size();
  return stale && count.standing > 0 &&
         (count.standing == all || (count.standing >= kMinKeptPieces && 2 * count.standing >= all));
}

bool KeptLayer::Rebuild(const std::vector<Piece>& pieces, const View& view, const LayerFrame& frame,
                        const PieceDrawer& draw) {
  const int w = static_cast<int>(view.w), h = static_cast<int>(view.h);
  if (!EnsureTexture(w, h) || SDL_SetRenderTarget(target_, texture_) != 0) return false;
  ResetDrawState();
  Clear(ToSDL(frame.background));
  boxes_.clear();
  gridW_ = std::max(1, static_cast<int>(std::ceil(view.w / kKeptCell)));
  gridH_ = std::max(1, static_cast<int>(std::ceil(view.h / kKeptCell)));
  grid_.assign(static_cast<size_t>(gridW_) * gridH_, {});
  keptCount_ = 0;
  for (const Piece& piece : pieces) {
    PieceState& e = *piece.state;
    e.kept = piece.key == e.drawnKey;
    e.keptBox = PieceState::kNoBox;
    if (!e.kept) continue;
    e.keptKey = piece.key;
    ++keptCount_;
    if (!piece.visible) continue;
    draw(piece);
    if (!piece.inkless) AddBox(piece);
  }
  draw.batch.Flush();
  SDL_SetRenderTarget(target_, nullptr);
  ResetDrawState();
  valid_ = true;
  viewKey_ = frame.viewKey;
  return true;
}

void KeptLayer::AddBox(const Piece& piece) {
  const uint32_t index = static_cast<uint32_t>(boxes_.size());
  piece.state->keptBox = index;
  Box box{piece.layer, piece.order, true, piece.x0, piece.y0, piece.x1, piece.y1, {}};
  for (int i = 0; i < 4; ++i) {
    box.ink[2 * i] = piece.ink[i].x;
    box.ink[2 * i + 1] = piece.ink[i].y;
  }
  boxes_.push_back(box);
  ForCells(piece.x0, piece.y0, piece.x1, piece.y1, [&](size_t cell) { grid_[cell].push_back(index); });
}

bool KeptLayer::AnyOverHidden(const std::vector<Piece>& pieces) const {
  for (const Piece& piece : pieces)
    if (piece.visible && !piece.InLayer() && Hides(piece)) return true;
  return false;
}

bool KeptLayer::Hides(const Piece& piece) const {
  if (grid_.empty() || piece.inkless) return false;
  bool hidden = false;
  ForCells(piece.x0, piece.y0, piece.x1, piece.y1, [&](size_t cell) {
    for (uint32_t index : grid_[cell]) {
      const Box& k = boxes_[index];
      if (hidden || !k.live) continue;
      const bool above = k.layer != piece.layer ? k.layer > piece.layer : k.order > piece.order;
      hidden = above && BoxesOverlap(k.x0, k.y0, k.x1, k.y1, piece.x0, piece.y0, piece.x1, piece.y1) &&
               QuadsOverlap(reinterpret_cast<const SDL_FPoint*>(k.ink), piece.ink);
    }
  });
  return hidden;
}

void KeptLayer::DrawOver(const std::vector<Piece>& pieces, const LayerFrame& frame, const PieceDrawer& draw,
                         FrameStats& stats) {
  // The pieces that go over the layer this frame; drawn by regions, the layer is copied back only where
  // they or the last frame's go, and where it was repaired.
  over_.clear();
  for (const Piece& piece : pieces)
    if (piece.visible && !piece.InLayer()) over_.push_back(PixelBox(piece.x0, piece.y0, piece.x1, piece.y1, w_, h_));
  ChooseRegions(frame, stats);
  if (regions_.empty()) {
    CopyWhole();
  } else {
    CopyRegions();
  }
  lastOver_.swap(over_);
  stats.worldFromKeptLayer = true;
  stats.keptPieces = static_cast<int>(keptCount_);
  bool drewOver = false;
  for (const Piece& piece : pieces) {
    if (!piece.visible || piece.InLayer()) continue;
    draw(piece);
    drewOver = true;
  }
  holdsAll_ = !drewOver;
}

void KeptLayer::ChooseRegions(const LayerFrame& frame, const FrameStats& stats) {
  if (!targetKeepsPixels_ || !screenFromLayer_ || stats.keptLayerRebuilt || screenW_ != w_ || screenH_ != h_) return;
  laterChanged_.clear();
  if (frame.laterPassesChanges && !frame.laterPassesChanges(laterChanged_)) return;
  RegionCells cells(regionCells_, w_, h_);
  for (const SDL_Rect& r : laterChanged_) cells.Mark(r);
  for (const SDL_Rect& r : over_) cells.Mark(r);
  for (const SDL_Rect& r : lastOver_) cells.Mark(r);
  cells.Mark(repaired_);
  cells.Collect(regions_);
  // Regions covering most of the target cost more than one copy of it.
  long area = 0;
  for (const SDL_Rect& r : regions_) area += static_cast<long>(r.w) * r.h;
  if (2 * area > static_cast<long>(w_) * h_)
    regions_.clear();
  else if (regions_.empty())
    regions_.push_back(SDL_Rect{0, 0, 0, 0});  // nothing to draw again
}

}  // namespace eng::render
