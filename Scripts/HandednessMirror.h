#pragma once
// Puts interface pieces on the other side of the screen while the left-handed choice is on: each target
// rectangle's anchors, pivot and position are reflected about the vertical centre line of its parent, so a
// button at the bottom right sits as far in from the bottom left. Follows the choice as it changes.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class RectTransform;
}

class HandednessMirror : public eng::Behaviour<HandednessMirror> {
 public:
  std::vector<eng::Ref<eng::RectTransform>> targets;

  void Update() override;
  void RemapRefs(const eng::RefRemap& remap) override;
  bool mirrored() const { return mirrored_; }

  // Reflects one rectangle about its parent's vertical centre line (twice gives it back).
  static void Mirror(eng::RectTransform& rect);

 private:
  bool mirrored_ = false;
};
