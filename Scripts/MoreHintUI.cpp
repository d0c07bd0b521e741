/*
 * Adds hints and puts the game back into play. The advert and coin paths credit the game manager
 * first and then have the HUD refresh its hint display, while closing credits nothing. All three
 * ways out hide the popup and reach ResumeGame from the hide callback, through a Ref that is
 * tested before use.
 */
#include "MoreHintUI.h"

#include "GameManager.h"
#include "GameUI.h"
#include "ScreenSupport.h"
#include "SoundManager.h"
#include "UIManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"

void MoreHintUI::Awake() {
  RescuePopup::Awake();
  AutoAssignReferences();
  SetupButtonListeners();
}

void MoreHintUI::Start() {
  if (UIManager* manager = FindUIManagerFor("MoreHintUI")) manager->SetMoreHintUI(this);
}

void MoreHintUI::AutoAssignReferences() {
  if (!FindChild("Content") || !FindChild("Content/Board")) return;
  if (!adBtn) adBtn = FindChildComponent<eng::Button>("Content/Board/Button/Ad");
  if (!coinBtn) coinBtn = FindChildComponent<eng::Button>("Content/Board/Button/Coin");
  if (!closeBtn) closeBtn = FindChildComponent<eng::Button>("Content/Board/Close");
}

void MoreHintUI::OnAdButtonClicked() {
  eng::Log::Info("MoreHintUI Ad button clicked!");
  screens::PlayButtonClick();
  WatchAds();
}

void MoreHintUI::WatchAds() {
  eng::Ref<MoreHintUI> self(this);
  // Only the callback grants the hint; nothing is credited when the advert is merely requested.
  screens::ShowRewardedAd([self](const eng::ads::Reward& reward) {
    if (MoreHintUI* popup = self.get()) popup->EarnReward(reward);
  });
}

void MoreHintUI::EarnReward(const eng::ads::Reward& /*reward: the amounts are fixed here*/) {
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  // Without this check, a reward arriving after the coin or close button was used would add a hint
  // and run ResumeGame a second time.
  if (!IsOpen()) {
    eng::Log::Warning("MoreHintUI reward arrived after the popup closed; not granted.");
    return;
  }
  screens::PlaySound(&SoundManager::getRewardClip);
  eng::Log::Info("Simulating ad watch and adding 1 hint.");
  gm->AddHint(1);
  if (GameUI* hud = screens::Hud()) hud->RefreshHint();
  eng::Ref<MoreHintUI> self(this);
  HideWithCallback([self] {
    if (MoreHintUI* popup = self.get()) popup->ResumeGame();
  });
}

void MoreHintUI::OnCoinButtonClicked() {
  eng::Log::Info("MoreHintUI Coin button clicked!");
  screens::PlayButtonClick();
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  // Tested before anything changes: a short purse keeps its coins, gains no hints and leaves the
  // popup open.
  if (gm->coin < screens::kRescuePrice) {
    eng::Log::Info("Not enough coins to buy hints!");
    screens::ShowToast("Not enough coins to buy hints!");
    return;
  }
  // With a price of 300, a purse of 450 coins ends at 150 with three more hints. Both displays are
  // refreshed after both amounts have changed.
  gm->AddCoin(-screens::kRescuePrice);
  gm->AddHint(3);
  if (GameUI* hud = screens::Hud()) hud->RefreshHint();
  screens::RefreshCoinCounter();
  eng::Ref<MoreHintUI> self(this);
  HideWithCallback([self] {
    if (MoreHintUI* popup = self.get()) popup->ResumeGame();
  });
  eng::Log::Info("Hints added using coins.");
}

void MoreHintUI::OnCloseButtonClicked() {
  eng::Log::Info("MoreHintUI Close button clicked!");
  screens::PlayButtonClick();
  eng::Ref<MoreHintUI> self(this);
  HideWithCallback([self] {
    if (MoreHintUI* popup = self.get()) popup->ResumeGame();
  });
}

// Returns early without a game manager, so the countdown is not restarted when there is no game to
// set to Play.
void MoreHintUI::ResumeGame() {
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  screens::StartCountdownIfTimeLeft();
  gm->SetState(GameState::Play);
}
