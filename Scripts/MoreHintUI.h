#pragma once
// The buy-hints popup: opened by the HUD when the hint button is pressed with an empty purse. 300
// coins buy three hints, a rewarded advertisement one; closing it simply resumes play.
#include <functional>

#include "BasePopup.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"

namespace eng {
class Button;
}

class MoreHintUI : public eng::Behaviour<MoreHintUI, BasePopup> {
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
  // The rewarded advertisement's callback: one hint. Ignored once a way out was taken.
  void EarnReward(const eng::ads::Reward& reward = {});

  void OnAdButtonClicked();
  void OnCoinButtonClicked();
  void OnCloseButtonClicked();
  // Every way out ends here: the countdown again if time is left, and play.
  void ResumeGame();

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
