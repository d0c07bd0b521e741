#pragma once
// The out-of-lives popup: opened by the HUD when a bump takes the last life. 300 coins give the three
// lives back, a rewarded advertisement one; closing it fails the level.
#include <functional>

#include "RescuePopup.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"

namespace eng {
class Button;
}

class LifeOutUI : public eng::Behaviour<LifeOutUI, RescuePopup> {
 public:
  // --- fields, in declaration order after RescuePopup's buttons (the scene may set them)
  eng::Ref<eng::GameObject> heart;

  eng::GameObject* Heart() const { return heart.get(); }

  void WatchAds();
  // The rewarded advertisement's callback: one life back. Ignored once a way out was taken.
  void EarnReward(const eng::ads::Reward& reward = {});

  void OnAdButtonClicked() override;
  void OnCoinButtonClicked() override;
  void OnCloseButtonClicked() override;

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void AutoAssignReferences();
};
