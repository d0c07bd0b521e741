#pragma once
// One opacity and two input switches for an object and everything under it. Nested groups multiply
// their opacities; a subtree blocks ray casts only if every group above it does, and is interactable
// only if every group above it is.
#include "engine/core/Component.h"

namespace eng {

class CanvasGroup final : public Behaviour<CanvasGroup> {
 public:
  CanvasGroup() { wantsUpdate_ = false; }
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
};

}  // namespace eng
