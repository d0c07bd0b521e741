/*
 * Offers the player three ways out once time has run out. The coin and advert paths add time to
 * the HUD, resume its timer and set the state to Play after the popup has hidden; the close path
 * ends in GameOver and the failure screen. The managers and the HUD are looked up at the moment of
 * use and checked for null, both in the handlers and again in the hide callbacks.
 */
#include "TimeOutUI.h"

#include "GameManager.h"
#include "GameUI.h"
#include "LevelFailUI.h"
#include "ScreenSupport.h"
#include "SoundManager.h"
#include "UIManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"

void TimeOutUI::Awake() {
  RescuePopup::Awake();
  // The button fields are filled before SetupButtonListeners runs, so it finds them set.
  AutoAssignReferences();
  SetupButtonListeners();
}

void TimeOutUI::Start() {
  if (UIManager* manager = FindUIManagerFor("TimeOutUI")) manager->SetTimeOutUI(this);
}

void TimeOutUI::AutoAssignReferences() {
  // Without this layout nothing is looked up; below, a button that is already set is kept.
  if (!FindChild("Content") || !FindChild("Content/Board")) return;
  if (!adBtn) adBtn = FindChildComponent<eng::Button>("Content/Board/Button/AdBtn");
  if (!coinBtn) coinBtn = FindChildComponent<eng::Button>("Content/Board/Button/CoinBtn");
  if (!closeBtn) closeBtn = FindChildComponent<eng::Button>("Content/Board/Close");
}

void TimeOutUI::OnAdButtonClicked() {
  screens::PlayButtonClick();
  WatchAds();
}

void TimeOutUI::WatchAds() {
  // The advert can finish after this popup is destroyed, so the callback holds a Ref and checks it
  // instead of capturing this.
  eng::Ref<TimeOutUI> self(this);
  screens::ShowRewardedAd([self](const eng::ads::Reward& reward) {
    if (TimeOutUI* popup = self.get()) popup->EarnReward(reward);
  });
}

void TimeOutUI::EarnReward(const eng::ads::Reward& /*reward: the amounts are fixed here*/) {
  // The popup may have been left by another button while the advert ran. Granting then would add
  // time and set the state back to Play, even over a level already failed.
  if (!IsOpen()) {
    eng::Log::Warning("TimeOutUI reward arrived after the popup closed; not granted.");
    return;
  }
  screens::PlaySound(&SoundManager::getRewardClip);
  if (!GameManager::Existing()) {
    eng::Log::Warning("GameManager.Instance is null. Cannot handle ad button click.");
    return;
  }
  if (GameUI* hud = screens::Hud()) {
    hud->AddTime(15);
    hud->ResumeTimer();
  }
  // Play waits for the hide to finish, and the manager is looked up again because it may be gone
  // by then.
  HideWithCallback([] {
    if (GameManager* g = GameManager::Existing()) g->SetState(GameState::Play);
  });
}

void TimeOutUI::OnCoinButtonClicked() {
  screens::PlayButtonClick();
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot handle coin button click.");
    return;
  }
  // Only a smaller balance is refused; one exactly equal to the price is enough. The check comes
  // before the charge, and a refusal leaves the popup open with its other buttons still available.
  if (gm->coin < screens::kRescuePrice) {
    eng::Log::Warning("Not enough coin! Need 300 coins.");
    screens::ShowToast("Not enough coins to add time!");
    return;
  }
  gm->AddCoin(-screens::kRescuePrice);
  if (GameUI* hud = screens::Hud()) {
    hud->AddTime(45);
    hud->ResumeTimer();
  }
  screens::RefreshCoinCounter();
  HideWithCallback([] {
    if (GameManager* g = GameManager::Existing()) g->SetState(GameState::Play);
  });
}

void TimeOutUI::OnCloseButtonClicked() {
  screens::PlayButtonClick();
  if (!GameManager::Existing()) {
    eng::Log::Warning("GameManager.Instance is null. Cannot handle close button click.");
    return;
  }
  // The failure screen's dim comes in while this popup leaves; its card follows when the shrink is over.
  if (LevelFailUI* fail = screens::Registry() ? screens::Registry()->LevelFailUI() : nullptr) fail->DimIn();
  HideWithCallback([] {
    GameManager* gm = GameManager::Existing();
    if (!gm) return;
    // The state changes before the screen lookup, so the level ends as failed even when there is
    // no failure screen to show.
    gm->SetState(GameState::GameOver);
    UIManager* ui = gm->GetUIManager();
    LevelFailUI* fail = ui ? ui->LevelFailUI() : nullptr;
    if (!fail) {
      eng::Log::Warning("UIManager or LevelFailUI not found! Cannot show level fail UI.");
      return;
    }
    screens::PlaySound(&SoundManager::loseClip);
    fail->Init(true);
    fail->Show();
  });
}
