#pragma once
// A vertical scroll view: a viewport that clips (RectMask), a content rectangle taller than it that a
// drag moves, with inertia after release, clamped so the content never leaves the viewport.
// Content is expected top-anchored (anchors and pivot y = 1); its anchoredPosition.y is the scroll offset
// (0 shows the top).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class RectTransform;

// Clips the graphics below its object to its rectangle, for drawing and for ray casts.
class RectMask final : public Behaviour<RectMask> {
 public:
  RectMask() { wantsUpdate_ = false; }
};

class ScrollView final : public Behaviour<ScrollView> {
 public:
  Ref<RectTransform> viewport;  // default: this object's RectTransform
  Ref<RectTransform> content;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float dragThreshold = 12;         // target pixels a press moves before it becomes a drag

  // 0: the bottom of the content in view, 1: its top.
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  // The scroll offset in reference units (0: top), clamped.
  void SetContentOffset(float y);
  float contentOffset() const;
  float maxOffset() const;
  float velocity() const { return velocity_; }
  bool dragging() const { return dragging_; }

  void Awake() override;
  void Update() override;
  void RemapRefs(const RefRemap& remap) override;

  // Event-system hooks; deltas in target pixels.
  void BeginDrag();
  void Drag(float deltaPixelsY, float scale);
  void EndDrag();

 private:
  bool dragging_ = false;
  float velocity_ = 0;  // reference units per second
  double lastDragTime_ = 0;
};

}  // namespace eng
