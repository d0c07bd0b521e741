/*
 * Runs the choice between paying, watching an advertisement and giving up. Both rescues add lives
 * through the HUD, start the countdown if time is left, and set the Play state from the callback
 * of the hide; closing sets GameOver there and passes on to the failure screen. The callbacks look
 * the game manager up again instead of capturing it, since they run later and it may be gone by
 * then.
 */
#include "LifeOutUI.h"

#include "GameManager.h"
#include "GameUI.h"
#include "LevelFailUI.h"
#include "ScreenSupport.h"
#include "SoundManager.h"
#include "UIManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"

// The references are looked up before the listeners are set up, so that buttons found by path are
// already there to be wired.
void LifeOutUI::Awake() {
  RescuePopup::Awake();
  AutoAssignReferences();
  SetupButtonListeners();
}

void LifeOutUI::Start() {
  if (UIManager* manager = FindUIManagerFor("LifeOutUI")) manager->SetLifeOutUI(this);
}

// Fills only the references that are still empty, so those set by the scene win. Nothing is looked
// up when the Content/Board part is absent.
void LifeOutUI::AutoAssignReferences() {
  if (!FindChild("Content") || !FindChild("Content/Board")) return;
  if (!adBtn) adBtn = FindChildComponent<eng::Button>("Content/Board/Button/Ad");
  if (!coinBtn) coinBtn = FindChildComponent<eng::Button>("Content/Board/Button/Coin");
  if (!closeBtn) closeBtn = FindChildComponent<eng::Button>("Content/Board/Close");
  if (!heart) heart = FindChild("Content/Board/Reason/Heart");
}

void LifeOutUI::RemapRefs(const eng::RefRemap& remap) {
  RescuePopup::RemapRefs(remap);
  remap(heart);
}

void LifeOutUI::OnAdButtonClicked() {
  eng::Log::Info("LifeOutUI Ad button clicked!");
  screens::PlayButtonClick();
  WatchAds();
}

void LifeOutUI::WatchAds() {
  // The advertisement can finish after this popup has been destroyed. The callback therefore holds
  // a Ref and checks it, rather than keeping a bare this pointer.
  eng::Ref<LifeOutUI> self(this);
  screens::ShowRewardedAd([self](const eng::ads::Reward& reward) {
    if (LifeOutUI* popup = self.get()) popup->EarnReward(reward);
  });
}

void LifeOutUI::EarnReward(const eng::ads::Reward& /*reward: the amounts are fixed here*/) {
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  // A reward can arrive after the player has paid or given up. Granting it then would add an extra
  // life and could put a level that is already over back into Play.
  if (!IsOpen()) {
    eng::Log::Warning("LifeOutUI reward arrived after the popup closed; not granted.");
    return;
  }
  eng::Log::Info("Simulating ad watch and adding 1 life.");
  screens::PlaySound(&SoundManager::getRewardClip);
  if (GameUI* hud = screens::Hud()) {
    hud->AddLife(1);
    screens::StartCountdownIfTimeLeft();
  }
  // Play resumes from the callback and not here, so the game does not run on while the popup is
  // still leaving.
  HideWithCallback([] {
    if (GameManager* g = GameManager::Existing()) g->SetState(GameState::Play);
  });
}

void LifeOutUI::OnCoinButtonClicked() {
  eng::Log::Info("LifeOutUI Coin button clicked!");
  screens::PlayButtonClick();
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  // Having exactly the price is enough and leaves a purse of 0. With less, the popup stays open
  // and the other ways out remain.
  if (gm->coin < screens::kRescuePrice) {
    eng::Log::Info("Not enough coins to add lives!");
    screens::ShowToast("Not enough coins to add lives!");
    return;
  }
  gm->AddCoin(-screens::kRescuePrice);
  if (GameUI* hud = screens::Hud()) {
    hud->AddLife(3);
    screens::StartCountdownIfTimeLeft();
  }
  HideWithCallback([] {
    if (GameManager* g = GameManager::Existing()) g->SetState(GameState::Play);
  });
  eng::Log::Info("Lives added using coins.");
}

void LifeOutUI::OnCloseButtonClicked() {
  eng::Log::Info("LifeOutUI Close button clicked!");
  screens::PlayButtonClick();
  if (!GameManager::Existing()) return;
  // The failure screen's dim comes in while this popup leaves; its card follows when the shrink is over.
  if (LevelFailUI* fail = screens::Registry() ? screens::Registry()->LevelFailUI() : nullptr) fail->DimIn();
  HideWithCallback([] {
    // The level becomes GameOver only now, after the popup has gone; until then just the failure
    // screen's dim has been started.
    GameManager* gm = GameManager::Existing();
    if (!gm) return;
    gm->SetState(GameState::GameOver);
    UIManager* ui = gm->GetUIManager();
    LevelFailUI* fail = ui ? ui->LevelFailUI() : nullptr;
    if (!fail) {
      eng::Log::Warning("UIManager or LevelFailUI not found! Cannot show LevelFailUI.");
      return;
    }
    screens::PlaySound(&SoundManager::loseClip);
    fail->Show();
    fail->Init(false);
    eng::Log::Info("LevelFailUI shown in OutOfHeart mode.");
  });
}
