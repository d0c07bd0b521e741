#include "ScreenLayout.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace screens {

float CanvasScale(const eng::GameObject* within) {
  return ScaleOf(within ? within->GetComponentInParent<eng::Canvas>() : nullptr);
}

float ScaleOf(const eng::Canvas* canvas) {
  if (canvas) return canvas->ScaleFactorFor(eng::Screen::width(), eng::Screen::height());
  return eng::Canvas::ShorterSideScale(eng::Screen::width(), eng::Screen::height(), kReferenceCanvas);
}

eng::Vector2 CanvasSize(const eng::GameObject* within) { return SizeAt(CanvasScale(within)); }

eng::Vector2 SizeAt(float scale) {
  return {static_cast<float>(eng::Screen::width()) / scale, static_cast<float>(eng::Screen::height()) / scale};
}

bool IsLandscape() { return eng::Screen::width() > eng::Screen::height(); }

eng::Rect SafeArea(const eng::GameObject* within) { return SafeAreaOf(CanvasSize(within)); }

eng::Rect SafeAreaOf(eng::Vector2 c) {
  return {kSafeMargin, kBannerStripHeight + kSafeMargin, c.x - 2 * kSafeMargin,
          c.y - kBannerStripHeight - 2 * kSafeMargin};
}

}  // namespace screens

namespace {

// Where a box of half size `half` centred at `centre` must move on one axis to lie in [lo, hi]: not at
// all when it does, onto the middle of the range when it is larger than the range.
float ShiftInto(float centre, float half, float lo, float hi) {
  if (hi - lo <= 2 * half) return (lo + hi) / 2 - centre;
  if (centre - half < lo) return lo - (centre - half);
  if (centre + half > hi) return hi - (centre + half);
  return 0;
}

}  // namespace

RectPlacement RectPlacement::Of(const eng::RectTransform& rect) {
  return {rect.anchorMin, rect.anchorMax, rect.pivot, rect.anchoredPosition, rect.sizeDelta};
}

void RectPlacement::ApplyTo(eng::RectTransform& rect) const {
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  rect.pivot = pivot;
  rect.anchoredPosition = anchoredPosition;
  rect.sizeDelta = sizeDelta;
}

void OrientationLayout::Add(eng::RectTransform* rect, const RectPlacement& landscape) {
  if (!rect) return;
  entries.push_back({rect, RectPlacement::Of(*rect), landscape});
  applied_ = -1;
}

namespace {

RectPlacement Mirrored(RectPlacement p) {
  const float minX = p.anchorMin.x;
  p.anchorMin.x = 1 - p.anchorMax.x;
  p.anchorMax.x = 1 - minX;
  p.pivot.x = 1 - p.pivot.x;
  p.anchoredPosition.x = -p.anchoredPosition.x;
  return p;
}

bool Same(const RectPlacement& a, const RectPlacement& b) {
  return a.anchorMin == b.anchorMin && a.anchorMax == b.anchorMax && a.pivot == b.pivot &&
         a.anchoredPosition == b.anchoredPosition && a.sizeDelta == b.sizeDelta;
}

}  // namespace

void OrientationLayout::Apply(bool landscape) {
  if (applied_ == static_cast<int>(landscape)) return;
  // What each piece had from the last placement (its upright one before the first).
  const bool wasLandscape = applied_ == 1;
  applied_ = static_cast<int>(landscape);
  for (Entry& e : entries) {
    if (!e.rect) continue;
    const RectPlacement& before = wasLandscape ? e.landscape : e.portrait;
    RectPlacement next = landscape ? e.landscape : e.portrait;
    // A piece the left-handed choice put on the other side stays on the other side.
    const RectPlacement now = RectPlacement::Of(*e.rect);
    if (!Same(now, before) && Same(now, Mirrored(before))) next = Mirrored(next);
    next.ApplyTo(*e.rect);
  }
}

void OrientationLayout::RemapRefs(const eng::RefRemap& remap) {
  for (Entry& e : entries) remap(e.rect);
}

void SafeAreaFit::Add(eng::RectTransform* move, eng::RectTransform* scale) {
  if (!move) return;
  targets.push_back({move, scale, move->anchoredPosition});
}

void SafeAreaFit::Apply() {
  // The canvas above is looked up again only when an object was moved to another parent since.
  const long reparents = eng::Engine::Current().transformChanges().reparents;
  if (reparents != canvasFoundAt_ || (canvas_.raw() && !canvas_.get())) {
    canvas_ = gameObject()->GetComponentInParent<eng::Canvas>();
    canvasFoundAt_ = reparents;
  }
  const int width = eng::Screen::width(), height = eng::Screen::height();
  const float scaleNow = canvas_ ? canvas_->ScaleFactorFor(width, height)
                                 : eng::Canvas::ShorterSideScale(width, height, screens::kReferenceCanvas);
  const eng::Vector2 canvas{static_cast<float>(width) / scaleNow, static_cast<float>(height) / scaleNow};
  if (StillPlaced(canvas)) return;
  eng::Rect safe = screens::SafeAreaOf(canvas);
  // The safe area relative to the canvas centre, where the targets' positions are measured from.
  safe.x -= canvas.x / 2;
  safe.y -= canvas.y / 2;
  const bool canScale = std::any_of(targets.begin(), targets.end(), [](const Target& t) { return bool(t.scale); });
  float s = 1;
  if (canScale && design.width > 0 && design.height > 0)
    s = std::min({1.0f, safe.width / design.width, safe.height / design.height});
  const eng::Vector2 pivot = design.center();
  const eng::Vector2 half{design.width * s / 2, design.height * s / 2};
  const eng::Vector2 shift{ShiftInto(pivot.x, half.x, safe.x, safe.x + safe.width),
                           ShiftInto(pivot.y, half.y, safe.y, safe.y + safe.height)};
  placed_.clear();
  placedCanvas_ = canvas;
  placedDesign_ = design;
  for (Target& t : targets) {
    placed_.push_back({t.move.get(), t.scale.get(), nullptr, t.designPosition, {}});
    if (!t.move) continue;
    // Scaling about the box's centre moves each target's centre toward it, by the same factor.
    const eng::Vector2 a = t.designPosition;
    t.move->anchoredPosition = {pivot.x + (a.x - pivot.x) * s + shift.x, pivot.y + (a.y - pivot.y) * s + shift.y};
    if (t.scale) {
      t.scale->SetLocalScale({s, s, 1});
      placed_.back().scaled = t.scale->transform();
    }
    placed_.back().at = t.move->anchoredPosition;
  }
  appliedScale_ = s;
}

bool SafeAreaFit::StillPlaced(eng::Vector2 canvas) const {
  // The inputs are compared bit for bit: the same bits give the same placing.
  const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  if (!same(canvas, placedCanvas_) || !same(design, placedDesign_) || placed_.size() != targets.size()) return false;
  const eng::Vector3 scale{appliedScale_, appliedScale_, 1};
  for (size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const Placed& p = placed_[i];
    const eng::RectTransform* move = t.move.get();
    if (move != p.move || t.scale.get() != p.scale || !same(t.designPosition, p.from)) return false;
    if (!move) continue;
    if (!same(move->anchoredPosition, p.at) || (p.scaled && !(p.scaled->localScale() == scale))) return false;
  }
  return true;
}

void SafeAreaFit::RemapRefs(const eng::RefRemap& remap) {
  for (Target& t : targets) {
    remap(t.move);
    remap(t.scale);
  }
  canvasFoundAt_ = -1;  // a copy looks for its own canvas
  placed_.clear();      // and places its own targets
}
