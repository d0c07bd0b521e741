#pragma once
// The screen registry: references to the game's screens, which register themselves here (or are set by
// the scene). It owns none of them. Screens are added as they are built; none exists yet.
#include "engine/core/Component.h"

class UIManager : public eng::Behaviour<UIManager> {
 public:
  UIManager() { wantsUpdate_ = false; }
};
