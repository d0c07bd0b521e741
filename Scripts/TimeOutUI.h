#pragma once
// The out-of-time popup: opened by the HUD when the countdown reaches zero. 300 coins add 45 seconds,
// a rewarded advertisement 15; closing it fails the level.
#include <functional>

#include "RescuePopup.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"

namespace eng {
class Button;
}

class TimeOutUI : public eng::Behaviour<TimeOutUI, RescuePopup> {
 public:
  // The advert, coin and close buttons are RescuePopup's fields.

  void WatchAds();
  // The rewarded advertisement's callback: 15 more seconds. Ignored once a way out was taken.
  void EarnReward(const eng::ads::Reward& reward = {});

  void OnAdButtonClicked() override;
  void OnCoinButtonClicked() override;
  void OnCloseButtonClicked() override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void AutoAssignReferences();
};
