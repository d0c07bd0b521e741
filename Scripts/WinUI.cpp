#include "WinUI.h"

#include <string>

#include "BoardManager.h"
#include "CoinUI.h"
#include "DailyProgress.h"
#include "GameManager.h"
#include "GameUI.h"
#include "HomeUI.h"
#include "ScreenSupport.h"
#include "UIManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiParticleSystem.h"

namespace {

void SetText(const eng::Ref<eng::Text>& text, int value) {
  if (text) text->text = std::to_string(value);
}

}  // namespace

void WinUI::Awake() {
  BasePanel::Awake();
  AutoAssignReferences();
}

void WinUI::Start() { RegisterToUIManager(); }

// Only empty references are looked up, so whatever the scene has set wins. Without a "Content"
// child the lookup ends after the home button and the other fields stay as they were. The two
// button labels are searched under the button itself, so they are found even when the scene
// supplied a button from elsewhere.
void WinUI::AutoAssignReferences() {
  if (!homeBtn) homeBtn = FindChildComponent<eng::Button>("Top/HomeBtn");
  if (!FindChild("Content")) return;
  if (!currentLevelText) currentLevelText = FindChildComponent<eng::Text>("Content/CurrentLevelText");
  if (!valueRewardText) valueRewardText = FindChildComponent<eng::Text>("Content/Reward/Value/rewardText");
  if (!doubleBtn) doubleBtn = FindChildComponent<eng::Button>("Content/Reward/Button/DoubleBtn");
  if (doubleBtn && !rewardX2Text)
    if (eng::Transform* t = doubleBtn->transform()->Find("rewardX2Text")) rewardX2Text = t->GetComponent<eng::Text>();
  if (!nextBtn) nextBtn = FindChildComponent<eng::Button>("Content/Reward/Button/NextBtn");
  if (nextBtn && !nextButtonRewardText)
    if (eng::Transform* t = nextBtn->transform()->Find("rewardText"))
      nextButtonRewardText = t->GetComponent<eng::Text>();
  if (!confettiVfx) confettiVfx = FindChild("ConfettiVfx");
}

void WinUI::RegisterToUIManager() {
  if (UIManager* manager = FindUIManagerFor("WinUI")) manager->SetWinUI(this);
}

// Every reference this class adds to BasePanel's has a line here; a new Ref field needs one too.
void WinUI::RemapRefs(const eng::RefRemap& remap) {
  BasePanel::RemapRefs(remap);
  remap(homeBtn);
  remap(doubleBtn);
  remap(nextBtn);
  remap(currentLevelText);
  remap(valueRewardText);
  remap(rewardX2Text);
  remap(nextButtonRewardText);
  remap(confettiVfx);
}

void WinUI::OnDestroy() {
  BasePanel::OnDestroy();
  StopRewardPop();
}

// --- Init ----------------------------------------------------------------------------------------------

void WinUI::Init() {
  GameManager* gm = GameManager::Existing();
  const bool daily = gm && gm->isDailyLevel;
  ShowDailyParts(daily);
  if (daily) {
    InitDaily(*gm);
    return;
  }
  shownReward_ = rewardCoin;
  UpdateCurrentLevelText();
  UpdateRewardTexts();
  SetupButtonListeners();
  // The next level, counted without overflow: the last level is followed by itself.
  if (GameManager* gm = GameManager::Existing())
    gm->SetCurrentLevel(gm->currentLevel < GameManager::kMaxLevel ? gm->currentLevel + 1 : GameManager::kMaxLevel);
  awaitingChoice_ = true;
}

bool WinUI::IsDaily() const {
  GameManager* gm = GameManager::Existing();
  return gm && gm->isDailyLevel;
}

void WinUI::ShowDailyParts(bool daily) {
  if (eng::Button* dbl = doubleBtn.get()) dbl->gameObject()->SetActive(!daily);
  if (eng::Button* next = nextBtn.get()) {
    for (const char* name : {"Text", "rewardText"})
      if (eng::Transform* t = next->transform()->Find(name)) t->gameObject()->SetActive(!daily);
    if (eng::Transform* t = next->transform()->Find("DailyText")) t->gameObject()->SetActive(daily);
  }
  if (eng::GameObject* streak = FindChild("Content/StreakText")) streak->SetActive(daily);
}

void WinUI::InitDaily(GameManager& gm) {
  // Paid at the clear rather than on a button: the day is recorded as cleared now, so a way out taken
  // later (or none, if the game is closed) never loses the day's coins.
  const daily::ClearResult clear = daily::RecordClear(gm.dailyDay);
  if (clear.coins > 0) gm.AddCoin(clear.coins);
  shownReward_ = clear.coins;
  eng::Log::Info("Daily level cleared: {0} coins, streak {1}", clear.coins, clear.streak);
  if (currentLevelText) currentLevelText->text = "Daily";
  StopRewardPop();
  SetText(valueRewardText, clear.coins);
  if (eng::GameObject* streak = FindChild("Content/StreakText"))
    if (auto* text = streak->GetComponent<eng::Text>())
      text->text = "Streak: " + std::to_string(clear.streak) + (clear.streak == 1 ? " day" : " days");
  SetupButtonListeners();
  awaitingChoice_ = true;
}

void WinUI::UpdateCurrentLevelText() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot update current level text.");
    return;
  }
  if (currentLevelText) currentLevelText->text = "Level " + std::to_string(gm->currentLevel);
}

void WinUI::UpdateRewardTexts() {
  StopRewardPop();
  SetText(valueRewardText, rewardCoin);
  SetText(rewardX2Text, 2 * rewardCoin);
  SetText(nextButtonRewardText, rewardCoin);
}

void WinUI::SetupButtonListeners() {
  WireButton(homeBtn.get(), [this] { OnHomeButtonClicked(); });
  WireButton(nextBtn.get(), [this] { OnNextButtonClicked(); });
  WireButton(doubleBtn.get(), [this] { OnDoubleButtonClicked(); });
}

void WinUI::Update() { screens::ShowAdButtonReady(doubleBtn.get(), screens::RewardedAdReady()); }

// --- celebration ---------------------------------------------------------------------------------------

void WinUI::PlayConfettiVfx() {
  // The reward reads its full value from the first frame; it pops in (grows past its size and settles)
  // while the confetti flies.
  if (eng::Text* text = valueRewardText.get(); text && eng::Engine::HasCurrent()) {
    text->text = std::to_string(rewardCoin);
    if (auto* rect = text->gameObject()->GetComponent<eng::RectTransform>()) {
      eng::Tweens::Kill(rect);
      rect->SetLocalScale({kRewardPopScale, kRewardPopScale, 1});
      eng::Tweens::Scale(rect, {1, 1, 1}, kRewardPopSeconds).SetEase(eng::Ease::OutBack);
    }
  }
  eng::GameObject* vfx = confettiVfx.get();
  if (!vfx) {
    eng::Log::Warning("ConfettiVfx is null. Cannot play confetti effect.");
    return;
  }
  vfx->SetActive(true);
  if (auto* own = vfx->GetComponent<eng::UiParticleSystem>()) own->Play();
  for (eng::UiParticleSystem* system : vfx->GetComponentsInChildren<eng::UiParticleSystem>())
    if (system) system->Play();
  eng::Log::Info("Confetti VFX played");
}

void WinUI::StopRewardPop() {
  if (!eng::Engine::HasCurrent()) return;
  eng::Text* text = valueRewardText.get();
  auto* rect = text ? text->gameObject()->GetComponent<eng::RectTransform>() : nullptr;
  if (rect && eng::Tweens::Kill(rect) > 0) rect->SetLocalScale({1, 1, 1});
}

// --- buttons -------------------------------------------------------------------------------------------

void WinUI::OnNextButtonClicked() {
  if (IsDaily()) {
    // The daily level was paid at its clear; its way on is the home screen.
    OnHomeButtonClicked();
    return;
  }
  screens::PlayButtonClick();
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot handle next button click.");
    return;
  }
  awaitingChoice_ = false;
  gm->AddCoin(rewardCoin);
  GoToNextLevel();
}

void WinUI::OnDoubleButtonClicked() {
  screens::PlayButtonClick();
  WatchAds();
}

void WinUI::WatchAds() {
  // The ad can finish after this screen is destroyed, so the callback holds a Ref and does nothing
  // once it reads null.
  eng::Ref<WinUI> self(this);
  screens::ShowRewardedAd([self](const eng::ads::Reward& reward) {
    if (WinUI* win = self.get()) win->EarnReward(reward);
  });
}

void WinUI::EarnReward(const eng::ads::Reward& /*reward: the amounts are fixed here*/) {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot handle double button click.");
    return;
  }
  if (!awaitingChoice_ || IsDaily()) {
    // The player already left the win screen (or it never opened): paying now would pay the level twice
    // and rebuild the level being played.
    eng::Log::Warning("Double reward arrived after the win screen closed; not paid.");
    return;
  }
  awaitingChoice_ = false;
  gm->AddCoin(2 * rewardCoin);
  GoToNextLevel();
}

void WinUI::OnHomeButtonClicked() {
  screens::PlayButtonClick();
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot handle home button click.");
    return;
  }
  // Lowered before leaving, so an ad reward still on its way is refused by EarnReward. The level
  // number stays advanced, since Init has already moved it on.
  awaitingChoice_ = false;
  if (BoardManager* board = gm->GetBoardManager()) board->ClearBoard();
  UIManager* ui = gm->GetUIManager();
  if (ui && ui->GameUI()) ui->GameUI()->Hide();
  if (ui && ui->WinUI()) ui->WinUI()->Hide();
  if (ui && ui->HomeUI()) {
    ui->HomeUI()->Init();
    ui->HomeUI()->Show();
  }
  // The coin counter stays shown: the home screen has it beside its road.
  gm->SetState(GameState::Home);
}

void WinUI::GoToNextLevel() {
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  BoardManager* board = gm->GetBoardManager();
  if (board) board->ClearBoard();
  UIManager* ui = gm->GetUIManager();
  ::GameUI* hud = ui ? ui->GameUI() : nullptr;
  if (hud) hud->Hide();
  if (ui && ui->WinUI()) ui->WinUI()->Hide();
  // The board is built even without a HUD, so the state below never means play on an empty board.
  if (hud) hud->Show();
  if (board) board->Init();
  if (ui && ui->CoinUI()) ui->CoinUI()->Hide();
  // Play before the countdown starts, so a level without time ends in TimeOut (see StartGame).
  gm->SetState(GameState::Play);
  if (hud) hud->Init();
}
