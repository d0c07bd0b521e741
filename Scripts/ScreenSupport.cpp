/*
 * Gives the screens shared helpers for sounds, the coin counter, the countdown, rewarded adverts
 * and toasts. Screen lookups go through Registry, while sound and adverts come from their own
 * singletons. When an object on the way is absent, a helper returns null or false or does nothing,
 * so callers need no checks.
 */
#include "ScreenSupport.h"

#include "AdsControl.h"
#include "CoinOfferUI.h"
#include "CoinUI.h"
#include "GameManager.h"
#include "GameUI.h"
#include "LevelFailUI.h"
#include "LifeOutUI.h"
#include "MoreHintUI.h"
#include "PauseSettingUI.h"
#include "TimeOutUI.h"
#include "ToastUI.h"
#include "WinUI.h"
#include "SoundManager.h"
#include "UIManager.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

namespace screens {

namespace {
constexpr const char* kAdReadySprite = "UI/button_blue";
constexpr const char* kAdNotReadySprite = "UI/button_grey";
}  // namespace

// Takes a pointer to member so that the clip is read only once the manager is known to exist.
void PlaySound(eng::AudioClipPtr SoundManager::*clip) {
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlaySFX(sound->*clip, 1.0f);
}

void PlayButtonClick() { PlaySound(&SoundManager::buttonClickClip); }

UIManager* Registry() {
  GameManager* gm = GameManager::Existing();
  return gm ? gm->GetUIManager() : nullptr;
}

GameUI* Hud() {
  UIManager* ui = Registry();
  return ui ? ui->GameUI() : nullptr;
}

CoinUI* CoinCounter() {
  UIManager* ui = Registry();
  return ui ? ui->CoinUI() : nullptr;
}

void ShowCoinCounter() {
  if (CoinUI* coins = CoinCounter()) coins->Show();
}

void HideCoinCounter() {
  if (CoinUI* coins = CoinCounter()) coins->Hide();
}

void CloseOpenScreens() {
  UIManager* ui = Registry();
  if (!ui) return;
  BasePanel* screens[] = {ui->WinUI(),         ui->LifeOutUI(),       ui->TimeOutUI(),  ui->MoreHintUI(),
                          ui->LevelFailUI(),   ui->PauseSettingUI(),  ui->CoinOfferUI()};
  for (BasePanel* panel : screens) {
    eng::CanvasGroup* group = panel ? panel->canvasGroup.get() : nullptr;
    // Blocking raycasts is the test for being open; other panels are not told to hide.
    if (group && group->blocksRaycasts) panel->Hide();
  }
}

void RefreshCoinCounter() {
  if (CoinUI* coins = CoinCounter()) coins->UpdateCoinValueText();
}

void StartCountdownIfTimeLeft() {
  GameUI* hud = Hud();
  if (hud && hud->remainingTime > 0 && !hud->isTimerRunning) hud->StartTimer();
}

bool RewardedAdReady() {
  AdsControl* ads = AdsControl::Instance();
  return ads && ads->rewardedAd && ads->rewardedAd->CanShowAd();
}

// False means onEarned was dropped and will not run. True means only that the advert was asked
// for, not that a reward was earned.
bool ShowRewardedAd(std::function<void(const eng::ads::Reward&)> onEarned) {
  if (!RewardedAdReady()) return false;
  // The readiness check has already shown that the instance exists.
  AdsControl::Instance()->ShowRewardAd(std::move(onEarned));
  return true;
}

void ShowToast(const std::string& message) {
  UIManager* ui = Registry();
  if (ToastUI* toast = ui ? ui->ToastUI() : nullptr) toast->Show(message, true);
}

void ShowAdButtonReady(eng::Button* button, bool ready) {
  if (!button) return;
  auto* image = dynamic_cast<eng::Image*>(button->targetGraphic.get());
  if (!image) return;
  const char* sprite = ready ? kAdReadySprite : kAdNotReadySprite;
  // Stops here when the look is already right, so calling this every frame requests a redraw only
  // on a change.
  if (image->sprite == sprite) return;
  image->sprite = sprite;
  if (eng::Engine::HasCurrent()) eng::Engine::Current().pacing().RequestRedraw();
}

}  // namespace screens
