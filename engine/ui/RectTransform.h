#pragma once
// Where a user-interface object sits inside its parent's rectangle, in reference-canvas units
// (1080 x 1920 portrait, y up). Anchors are fractions of the parent's rectangle; when both anchors of an
// axis are equal the object has a fixed size (sizeDelta), otherwise it stretches and sizeDelta is added
// to the stretched size. The pivot is the point, as a fraction of the object's own rectangle, that
// anchoredPosition places and that scaling keeps in place. Scale is the object's Transform scale, so it
// applies to the whole subtree (a popup that grows takes its children with it).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class RectTransform final : public Behaviour<RectTransform> {
 public:
  RectTransform() { wantsUpdate_ = false; }

  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};

  // Edges relative to the anchors: lower-left and upper-right corners.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Fill the parent completely (anchors 0..1, no offsets).
  void Stretch();

  Vector3 localScale() const;
  void SetLocalScale(Vector3 s);

  // The rectangle in the parent's local units for a parent rectangle (x, y = lower-left corner): the
  // object's own rectangle before its scale, positioned where the pivot puts it.
  Rect RectIn(const Rect& p) const {
    float w = (anchorMax.x - anchorMin.x) * p.width + sizeDelta.x;
    float h = (anchorMax.y - anchorMin.y) * p.height + sizeDelta.y;
    float refX = p.x + (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x) * p.width;
    float refY = p.y + (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y) * p.height;
    float px = refX + anchoredPosition.x, py = refY + anchoredPosition.y;
    return {px - pivot.x * w, py - pivot.y * h, w, h};
  }
  // The object's rectangle in target pixels (origin lower left, y up), as the last layout computed it,
  // scale included. Zero before the first layout.
  Rect screenRect() const { return screenRect_; }
  // The unscaled size in target pixels the last layout computed (reference size x canvas scale).
  Vector2 pixelSize() const { return pixelSize_; }
  // The unscaled size in reference units the last layout computed.
  Vector2 size() const { return size_; }
  // The opacity the canvas groups above give it, as of the last layout.
  float effectiveAlpha() const { return alpha_; }
  long layoutFrame() const { return layoutFrame_; }

 private:
  friend class UIService;
  Rect screenRect_{};
  Vector2 pixelSize_{};
  Vector2 size_{};
  float alpha_ = 0;
  long layoutFrame_ = -1;
};

}  // namespace eng
