/*
 * Scrolls by writing the content's anchoredPosition.y, where the offset lives without a second
 * copy here. Drags, inertia and the normalized setter all pass through SetContentOffset, which
 * clamps to 0..maxOffset. A drag runs BeginDrag, Drag, EndDrag, and Update then spends the
 * velocity it left.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIService.h"

namespace eng {

void ScrollView::RemapRefs(const RefRemap& remap) {
  remap(viewport);
  remap(content);
}

void ScrollView::Awake() {
  if (!viewport) viewport = GetComponent<RectTransform>();
}

float ScrollView::maxOffset() const {
  RectTransform* v = viewport.get();
  RectTransform* c = content.get();
  if (!v || !c) return 0;
  // Layout stamps positive frames, so a negative one means the content has not been placed yet and
  // its size cannot be used.
  if (c->layoutFrame() < 0) UIService::Get().Layout();
  return std::max(0.0f, c->size().y - v->size().y);
}

float ScrollView::contentOffset() const {
  RectTransform* c = content.get();
  return c ? c->anchoredPosition.y : 0;
}

void ScrollView::SetContentOffset(float y) {
  RectTransform* c = content.get();
  if (!c) return;
  c->anchoredPosition.y = std::clamp(y, 0.0f, maxOffset());
}

float ScrollView::verticalNormalizedPosition() const {
  float m = maxOffset();
  // With 400 units to scroll, offset 100 reads 0.75. Content that fits reads 1, which also avoids
  // dividing by zero.
  return m > 0 ? 1.0f - contentOffset() / m : 1.0f;
}

void ScrollView::SetVerticalNormalizedPosition(float v) {
  velocity_ = 0;
  SetContentOffset((1.0f - std::clamp(v, 0.0f, 1.0f)) * maxOffset());
}

void ScrollView::BeginDrag() {
  dragging_ = true;
  velocity_ = 0;
  lastDragTime_ = Engine::Current().time().unscaledTime;
}

void ScrollView::Drag(float deltaPixelsY, float scale) {
  if (!dragging_ || scale <= 0) return;
  // Dragging up moves the content up: the offset grows.
  float delta = deltaPixelsY / scale;
  SetContentOffset(contentOffset() + delta);
  double now = Engine::Current().time().unscaledTime;
  float dt = static_cast<float>(now - lastDragTime_);
  lastDragTime_ = now;
  // Two drags at the same time stamp would divide by zero; the second counts as no speed.
  float instant = dt > 1e-4f ? delta / dt : 0;
  // A smoothed velocity, so one uneven frame does not fling the list.
  velocity_ = velocity_ * 0.5f + instant * 0.5f;
}

void ScrollView::EndDrag() {
  dragging_ = false;
  if (!inertia) velocity_ = 0;
}

void ScrollView::Update() {
  if (dragging_ || velocity_ == 0) return;
  float dt = Engine::Current().time().unscaledDeltaTime;
  float before = contentOffset();
  SetContentOffset(before + velocity_ * dt);
  // The power makes the decay independent of frame rate: two half steps slow it as much as one
  // whole step.
  velocity_ *= std::pow(decelerationRate, dt);
  // Stopped by an edge or slow enough to rest.
  if (std::fabs(velocity_) < 1.0f || contentOffset() == before) velocity_ = 0;
}

}  // namespace eng
