#pragma once
// A solid polyline of the given width with clean (round) joins, in local or world space.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

namespace eng {

class LineRenderer : public Behaviour<LineRenderer> {
 public:
  LineRenderer() { wantsUpdate_ = false; }
  std::vector<Vector3> points;
  bool useWorldSpace = true;  // false: points are in the object's local space
  bool loop = false;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  int sortingLayer = 0;
  int sortingOrder = 0;

  int positionCount() const { return static_cast<int>(points.size()); }
  void SetPositionCount(int n) { points.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  void SetPosition(int i, Vector3 p) {
    if (i >= 0 && i < positionCount()) points[static_cast<size_t>(i)] = p;
  }
  void SetPositions(const std::vector<Vector3>& p) { points = p; }
  // Out-of-range indices read as the origin rather than throwing into game code.
  Vector3 GetPosition(int i) const { return i >= 0 && i < positionCount() ? points[static_cast<size_t>(i)] : Vector3{}; }

  void OnEnable() override { drawSlot.List(*this, DrawableKind::Line); }
  DrawableSlot drawSlot;
};

}  // namespace eng
