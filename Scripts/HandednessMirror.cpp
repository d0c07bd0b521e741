/*
 * Update compares the left-handed choice with mirrored_ and reflects the targets when the two
 * differ, so an unchanged choice does not flip them back.
 */
#include "HandednessMirror.h"

#include "AccessibilitySettings.h"
#include "engine/ui/RectTransform.h"

void HandednessMirror::Mirror(eng::RectTransform& rect) {
  // Saved because anchorMin.x is overwritten before anchorMax.x needs it: anchors 0.7 to 0.9
  // become 0.1 to 0.3.
  const float minX = rect.anchorMin.x;
  rect.anchorMin.x = 1 - rect.anchorMax.x;
  rect.anchorMax.x = 1 - minX;
  rect.pivot.x = 1 - rect.pivot.x;
  rect.anchoredPosition.x = -rect.anchoredPosition.x;
}

void HandednessMirror::Update() {
  if (a11y::LeftHanded() == mirrored_) return;
  mirrored_ = !mirrored_;
  for (const auto& target : targets)
    if (eng::RectTransform* rect = target.get()) Mirror(*rect);
}

void HandednessMirror::RemapRefs(const eng::RefRemap& remap) {
  for (auto& target : targets) remap(target);
}
