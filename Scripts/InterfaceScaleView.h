#pragma once
// Keeps the canvas it sits on at the player's interface size (100, 125 or 150 %), following the choice as
// it changes. The interface grows only as far as the screen holds the layouts: a larger interface leaves
// fewer reference units for them, and below kMinLayoutWidth x kMinLayoutHeight they would no longer fit,
// so a small or wide screen shows the largest size that still fits.
#include "engine/core/Component.h"

class InterfaceScaleView : public eng::Behaviour<InterfaceScaleView> {
 public:
  static constexpr float kMinLayoutWidth = 864;  // the widest card (840) with a little room either side
  static constexpr float kMinLayoutHeight = 1400;

  // The scale to draw at for the requested one, on a screen of the given pixels whose fitted scale factor
  // is baseScale: never below 1, never past the room the layouts need.
  static float ScaleThatFits(float requested, float baseScale, int pixelWidth, int pixelHeight);

  void Update() override;
};
