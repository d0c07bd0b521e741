#pragma once
// The coin purse's offer, opened by the "+" beside the purse: watch a rewarded advertisement for 50
// coins. It follows the rescue offers' rules: the advert button is grey while no advertisement is
// loaded, the coins are paid only when the advertisement has run to its end, a tap with none to be had
// says so in a toast, and the close button leaves it. It changes neither the game state nor the screens
// under it.
#include "BasePopup.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"

namespace eng {
class Button;
}

class CoinOfferUI : public eng::Behaviour<CoinOfferUI, BasePopup> {
 public:
  static constexpr int kRewardCoins = 50;
  static constexpr const char* kNoAdvertToast = "No advert to watch right now. Try again soon!";

  // --- fields, in declaration order (the scene may set them)
  eng::Ref<eng::Button> adBtn;     // "Content/Board/Button/Ad"
  eng::Ref<eng::Button> closeBtn;  // "Content/Board/Close"

  eng::Button* AdBtn() const { return adBtn.get(); }
  eng::Button* CloseBtn() const { return closeBtn.get(); }

  void Show() override;
  void Hide() override;  // however it is closed, a reward arriving later is not paid
  void OnAdButtonClicked();
  void OnCloseButtonClicked();
  // The rewarded advertisement's callback: 50 coins, then the popup closes. Only while it is open.
  void EarnReward(const eng::ads::Reward& reward = {});
  bool IsOpen() const { return open_; }

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;   // first frame: joins the registry
  void Update() override;  // the advert button's look follows the advertisement's readiness

 private:
  bool open_ = false;
};
