/*
 * Displays the purse and opens the coin offer from the plus button. Awake finds and wires the
 * controls, then Start registers the panel. Nothing here polls the purse: the number changes only
 * through UpdateCoinValueText, which has to be called after the coins change.
 */
#include "CoinUI.h"

#include <string>

#include "CoinOfferUI.h"
#include "GameManager.h"
#include "ScreenSupport.h"
#include "UIManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

void CoinUI::Awake() {
  BasePanel::Awake();
  AutoAssignReferences();
  WireButton(plusBtn.get(), [this] { OnPlusButtonClicked(); });
}

void CoinUI::OnPlusButtonClicked() {
  screens::PlayButtonClick();
  UIManager* ui = screens::Registry();
  // No registry and a registry without an offer both give null and end in the warning.
  if (::CoinOfferUI* offer = ui ? ui->CoinOfferUI() : nullptr) {
    if (!offer->IsOpen()) offer->Show();
  } else {
    eng::Log::Warning("UIManager or CoinOfferUI not found! Cannot show the coin offer.");
  }
}

void CoinUI::Start() { RegisterToUIManager(); }

void CoinUI::AutoAssignReferences() {
  if (!FindChild("Top") || !FindChild("Top/CurrencyView")) return;
  if (!coinValueText) coinValueText = FindChildComponent<eng::Text>("Top/CurrencyView/coinValueText");
  if (!plusBtn) plusBtn = FindChildComponent<eng::Button>("Top/CurrencyView/plus");
}

void CoinUI::RegisterToUIManager() {
  if (UIManager* manager = FindUIManagerFor("CoinUI")) manager->SetCoinUI(this);
}

void CoinUI::UpdateCoinValueText() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot update coin value text.");
    return;
  }
  eng::Text* text = coinValueText.get();
  if (!text) return;
  std::string value = std::to_string(gm->GetCoin());
  // With 120 coins and "120" already on show, no redraw is requested.
  if (text->text == value) return;
  text->text = std::move(value);
  // The new text stays set even when there is no current engine to ask for a redraw.
  if (eng::Engine::HasCurrent()) eng::Engine::Current().pacing().RequestRedraw();
}

void CoinUI::RemapRefs(const eng::RefRemap& remap) {
  BasePanel::RemapRefs(remap);
  remap(plusBtn);
  remap(coinValueText);
}
