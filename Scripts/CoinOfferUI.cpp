/*
 * Trades a watched advertisement for coins. Awake fills and wires the buttons, Start hands the
 * popup to the UIManager, and a tap gives ShowRewardedAd a callback that ends in EarnReward. The
 * flag open_, set by Show and cleared by Hide, decides whether that reward is paid.
 */
#include "CoinOfferUI.h"

#include "GameManager.h"
#include "ScreenSupport.h"
#include "SoundManager.h"
#include "UIManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"

void CoinOfferUI::Awake() {
  BasePopup::Awake();
  if (FindChild("Content") && FindChild("Content/Board")) {
    // A button the scene already set is kept; the path only fills an empty reference.
    if (!adBtn) adBtn = FindChildComponent<eng::Button>("Content/Board/Button/Ad");
    if (!closeBtn) closeBtn = FindChildComponent<eng::Button>("Content/Board/Close");
  }
  WireButton(adBtn.get(), [this] { OnAdButtonClicked(); });
  WireButton(closeBtn.get(), [this] { OnCloseButtonClicked(); });
}

void CoinOfferUI::Start() {
  if (UIManager* manager = FindUIManagerFor("CoinOfferUI")) manager->SetCoinOfferUI(this);
}

void CoinOfferUI::RemapRefs(const eng::RefRemap& remap) {
  BasePopup::RemapRefs(remap);
  remap(adBtn);
  remap(closeBtn);
}

void CoinOfferUI::Update() { screens::ShowAdButtonReady(adBtn.get(), screens::RewardedAdReady()); }

void CoinOfferUI::Show() {
  BasePopup::Show();
  open_ = true;
}

void CoinOfferUI::OnAdButtonClicked() {
  screens::PlayButtonClick();
  // The callback can run long after this tap, so it holds a Ref and tests it instead of capturing
  // a bare this.
  eng::Ref<CoinOfferUI> self(this);
  const bool shown = screens::ShowRewardedAd([self](const eng::ads::Reward& reward) {
    if (CoinOfferUI* popup = self.get()) popup->EarnReward(reward);
  });
  if (!shown) {
    eng::Log::Info("No rewarded ad ready for the coin offer.");
    screens::ShowToast(kNoAdvertToast);
  }
}

void CoinOfferUI::EarnReward(const eng::ads::Reward& /*reward: the amount is fixed here*/) {
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  if (!open_) {
    eng::Log::Warning("Coin offer reward arrived after the popup closed; not granted.");
    return;
  }
  screens::PlaySound(&SoundManager::getRewardClip);
  eng::Log::Info("Coin offer: adding {0} coins for a watched ad.", kRewardCoins);
  gm->AddCoin(kRewardCoins);
  // Hide clears open_, so a second callback for the same showing stops at the check above and adds
  // nothing.
  Hide();
}

void CoinOfferUI::OnCloseButtonClicked() {
  screens::PlayButtonClick();
  Hide();
}

void CoinOfferUI::Hide() {
  open_ = false;
  BasePopup::Hide();
}
