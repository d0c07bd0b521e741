#pragma once
// Keeps the canvas it sits on at the player's interface size (100, 125 or 150 %), following the choice as
// it changes.
#include "engine/core/Component.h"

class InterfaceScaleView : public eng::Behaviour<InterfaceScaleView> {
 public:
  void Update() override;
};
