#pragma once
// The buy-hints popup: opened by the HUD when the hint button is pressed with an empty purse. 300
// coins buy three hints, a rewarded advertisement one; closing it simply resumes play.
#include <functional>

#include "RescuePopup.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"

namespace eng {
class Button;
}

class MoreHintUI : public eng::Behaviour<MoreHintUI, RescuePopup> {
 public:
  // The advert, coin and close buttons are RescuePopup's fields.

  void WatchAds();
  // The rewarded advertisement's callback: one hint. Ignored once a way out was taken.
  void EarnReward(const eng::ads::Reward& reward = {});

  void OnAdButtonClicked() override;
  void OnCoinButtonClicked() override;
  void OnCloseButtonClicked() override;
  // Every way out ends here: the countdown again if time is left, and play.
  void ResumeGame();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void AutoAssignReferences();
};
