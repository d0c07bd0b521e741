/*
 * Converts a rectangle between its stored form (position, size, pivot) and its edge offsets, and
 * works out a canvas's pixels per reference unit. ScaleFactorFor answers from a one-entry cache
 * and passes changed inputs to ComputeScaleFactor, which uses either the shorter-side rule or the
 * logarithmic blend. Canvases join and leave the UI service as they are enabled and disabled.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIService.h"

namespace eng {

// With position 10, size 100 and pivot 0.5 the lower edge is at -40 and the upper one at 60.
Vector2 RectTransform::offsetMin() const {
  return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
  return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
  // The opposite edge is read first because it is derived from the fields overwritten below.
  // Moving the lower edge from -40 to -20 with the upper at 60 gives size 80 and position 20.
  Vector2 max = offsetMax();
  sizeDelta = {max.x - v.x, max.y - v.y};
  anchoredPosition = {v.x + sizeDelta.x * pivot.x, v.y + sizeDelta.y * pivot.y};
}

void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 min = offsetMin();
  sizeDelta = {v.x - min.x, v.y - min.y};
  anchoredPosition = {min.x + sizeDelta.x * pivot.x, min.y + sizeDelta.y * pivot.y};
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

Vector3 RectTransform::localScale() const { return transform() ? transform()->localScale() : Vector3{1, 1, 1}; }

void RectTransform::SetLocalScale(Vector3 s) {
  if (transform()) transform()->SetLocalScale(s);
}

float Canvas::ScaleFactorFor(int pixelWidth, int pixelHeight) const {
  ScaleAsked& a = lastScale_;
  // Every setting that ComputeScaleFactor reads must be compared here and stored below, or a
  // change to it would return the old factor.
  if (a.w != pixelWidth || a.h != pixelHeight || !(a.reference == referenceResolution) ||
      a.match != matchWidthOrHeight || a.user != userScale || a.shorterSide != scaleByShorterSide) {
    a = {pixelWidth, pixelHeight, referenceResolution, matchWidthOrHeight, userScale, scaleByShorterSide, 1};
    a.result = ComputeScaleFactor(pixelWidth, pixelHeight);
  }
  return a.result;
}

float Canvas::ComputeScaleFactor(int pixelWidth, int pixelHeight) const {
  // Keeps zero and negative sizes away from the divisions and logarithms; the user's scale is not
  // applied to this fallback.
  if (pixelWidth <= 0 || pixelHeight <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  const float user = userScale > 0 ? userScale : 1.0f;
  if (scaleByShorterSide) return ShorterSideScale(pixelWidth, pixelHeight, referenceResolution) * user;
  float lw = std::log2(static_cast<float>(pixelWidth) / referenceResolution.x);
  float lh = std::log2(static_cast<float>(pixelHeight) / referenceResolution.y);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blending logarithms makes doubling and halving cancel out: 2160 x 960 against 1080 x 1920
  // gives lw = 1 and lh = -1, so an even match yields 1, not 1.25.
  return std::exp2(lw + (lh - lw) * m) * user;
}

float Canvas::ShorterSideScale(int pixelWidth, int pixelHeight, Vector2 reference) {
  if (pixelWidth <= 0 || pixelHeight <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  const float shortRef = std::min(reference.x, reference.y), longRef = std::max(reference.x, reference.y);
  const float shortSide = static_cast<float>(std::min(pixelWidth, pixelHeight));
  const float longSide = static_cast<float>(std::max(pixelWidth, pixelHeight));
  // The smaller ratio wins so both sides fit: 1200 x 1600 against 1080 x 1920 gives min(1.11,
  // 0.83) = 0.83.
  return std::min(shortSide / shortRef, longSide / longRef);
}

void Canvas::OnEnable() { UIService::Get().AddCanvas(this); }

void Canvas::OnDisable() {
  if (UIService* ui = UIService::Existing()) ui->RemoveCanvas(this);
}

}  // namespace eng
