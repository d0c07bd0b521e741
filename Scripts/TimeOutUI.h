#pragma once
// The out-of-time popup: opened by the HUD when the countdown reaches zero. 300 coins add 45 seconds,
// a rewarded advertisement 15; closing it fails the level.
#include <functional>

#include "BasePopup.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"

namespace eng {
class Button;
}

class TimeOutUI : public eng::Behaviour<TimeOutUI, BasePopup> {
 public:
  // --- fields, in declaration order (the scene may set them)
  eng::Ref<eng::Button> adBtn;
  eng::Ref<eng::Button> coinBtn;
  eng::Ref<eng::Button> closeBtn;

  eng::Button* AdBtn() const { return adBtn.get(); }
  eng::Button* CoinBtn() const { return coinBtn.get(); }
  eng::Button* CloseBtn() const { return closeBtn.get(); }

  // The popup show, then the coin counter beside it.
  void Show() override;
  // The coin counter hidden, then the popup hide; onComplete when the shrink is over.
  void HideWithCallback(std::function<void()> onComplete) override;

  void WatchAds();
  // The rewarded advertisement's callback: 15 more seconds. Ignored once a way out was taken.
  void EarnReward(const eng::ads::Reward& reward = {});

  void OnAdButtonClicked();
  void OnCoinButtonClicked();
  void OnCloseButtonClicked();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void AutoAssignReferences();
  void SetupButtonListeners();
  bool open_ = false;
};
