/*
 * Keeps the coin counter and the open flag in step with showing and hiding a rescue popup, and
 * refreshes the advert button's look on each update.
 */
#include "RescuePopup.h"

#include "ScreenSupport.h"
#include "engine/ui/Button.h"

void RescuePopup::Show() {
  BasePopup::Show();
  screens::ShowCoinCounter();
  open_ = true;
}

void RescuePopup::HideWithCallback(std::function<void()> onComplete) {
  // Cleared before the hide begins, so IsOpen is already false while the popup shrinks.
  open_ = false;
  screens::HideCoinCounter();
  BasePopup::HideWithCallback(std::move(onComplete));
}

void RescuePopup::SetupButtonListeners() {
  WireButton(adBtn.get(), [this] { OnAdButtonClicked(); });
  WireButton(coinBtn.get(), [this] { OnCoinButtonClicked(); });
  WireButton(closeBtn.get(), [this] { OnCloseButtonClicked(); });
}

void RescuePopup::RemapRefs(const eng::RefRemap& remap) {
  BasePopup::RemapRefs(remap);
  remap(adBtn);
  remap(coinBtn);
  remap(closeBtn);
}

void RescuePopup::Update() { screens::ShowAdButtonReady(adBtn.get(), screens::RewardedAdReady()); }
