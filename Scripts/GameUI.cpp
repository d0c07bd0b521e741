/*
 * Runs the display of one level: Init resets the lives, reads the time limit from the board's
 * level data, fills the texts and wires the buttons. Awake must come first, because it resolves
 * the references that Init writes to. Two countdowns can end the level: DecreaseLife brings
 * currentLife to 0, or the TimerCountdown routine brings remainingTime to 0; both then set a
 * GameManager state and ask UIManager for a popup. remainingTime survives StopTimer, which is what
 * lets ResumeTimer carry on after a popup. Managers are looked up afresh in each method that needs
 * them, and a missing one ends that step early.
 */
#include "GameUI.h"

#include <fmt/format.h>

#include <algorithm>

#include "Announcer.h"
#include "BoardManager.h"
#include "CameraController.h"
#include "GameManager.h"
#include "LevelData.h"
#include "LifeOutUI.h"
#include "MoreHintUI.h"
#include "PauseSettingUI.h"
#include "ScreenLayout.h"
#include "SoundManager.h"
#include "TimeOutUI.h"
#include "UIManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

// The timer's warning colour under ten seconds (coral).
constexpr eng::Color kTimerWarningColor = eng::Color::Hex(0xFF6B5E);
// The comparison is strict: 10 seconds left still shows the base colour, 9 is the first in the
// warning colour.
constexpr int kTimerWarningSeconds = 10;

// Stays silent while there is no SoundManager instance, so button handlers can call it first
// without a check of their own.
void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlaySFX(sound->buttonClickClip, 1.0f);
}

void PlayRevive() {
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlaySFX(sound->reviveClip, 1.0f);
}

void SetActive(const eng::Ref<eng::GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}

// Leaves a reference the scene has already set, and ignores a null lookup result, so a missing
// child never clears a field.
template <class T>
void FillIfUnset(eng::Ref<T>& field, T* found) {
  if (!field && found) field = found;
}

}  // namespace

// --- creation ------------------------------------------------------------------------------------------

void GameUI::Awake() {
  BasePanel::Awake();
  AutoAssignReferences();
  // Must follow AutoAssignReferences, which may be what finds timerText, and must run before
  // ShowTime first recolours the text; otherwise the warning colour could be saved as the base
  // one.
  if (timerText) timerBaseColor_ = timerText->color;
}

// Fills the gaps the scene left, by child path. The early returns follow the hierarchy: without
// "Content" nothing below is looked up, and without "Content/Scoreboard" the level name, timer and
// life markers are skipped while the buttons and counters above are already set. The zoom bar and
// its buttons have no lookup here and come from the scene alone.
void GameUI::AutoAssignReferences() {
  if (!contentRect) contentRect = FindChildComponent<eng::RectTransform>("Content");
  if (!FindChild("Content")) return;
  FillIfUnset(replayBtn, FindChildComponent<eng::Button>("Content/ReplayBtn"));
  FillIfUnset(pauseBtn, FindChildComponent<eng::Button>("Content/Top/PauseBtn"));
  FillIfUnset(arrowCountText, FindChildComponent<eng::Text>("Content/Count/ArrowCountText"));
  FillIfUnset(moveCountText, FindChildComponent<eng::Text>("Content/Count/MoveCountText"));
  FillIfUnset(hintBtn, FindChildComponent<eng::Button>("Content/Bottom/HintBtn"));
  FillIfUnset(hintCountContainer, FindChild("Content/Bottom/HintBtn/Count"));
  FillIfUnset(countText, FindChildComponent<eng::Text>("Content/Bottom/HintBtn/Count/CountText"));
  FillIfUnset(hintAddButton, FindChild("Content/Bottom/HintBtn/Count/Add"));

  if (!FindChild("Content/Scoreboard")) return;
  FillIfUnset(currentLevelText, FindChildComponent<eng::Text>("Content/Scoreboard/CurrentLevelText"));
  FillIfUnset(timerText, FindChildComponent<eng::Text>("Content/Scoreboard/Timer/TimerText"));
  if (!FindChild("Content/Scoreboard/LifeCount")) return;
  // The life markers are always taken from the children that exist.
  const auto takeLife = [this](const char* life, eng::Ref<eng::GameObject>& on, eng::Ref<eng::GameObject>& off) {
    // "Life1" gives the base path "Content/Scoreboard/LifeCount/Life1", whose "/On" and "/Off"
    // children replace whatever the scene had set. If one of them is absent, that field keeps its
    // earlier value.
    const std::string base = std::string("Content/Scoreboard/LifeCount/") + life;
    if (!FindChild(base.c_str())) return;
    if (eng::GameObject* o = FindChild((base + "/On").c_str())) on = o;
    if (eng::GameObject* o = FindChild((base + "/Off").c_str())) off = o;
  };
  takeLife("Life1", life1On, life1Off);
  takeLife("Life2", life2On, life2Off);
  takeLife("Life3", life3On, life3Off);
}

// Passes the base panel's references and then each Ref field of this class through remap. The list
// is written by hand, so a new Ref field needs its own line here.
void GameUI::RemapRefs(const eng::RefRemap& remap) {
  BasePanel::RemapRefs(remap);
  remap(contentRect);
  remap(replayBtn);
  remap(hintBtn);
  remap(pauseBtn);
  remap(arrowCountText);
  remap(moveCountText);
  remap(currentLevelText);
  remap(timerText);
  remap(countText);
  remap(life1On);
  remap(life1Off);
  remap(life2On);
  remap(life2Off);
  remap(life3On);
  remap(life3Off);
  remap(life3);
  remap(hintCountContainer);
  remap(hintAddButton);
  remap(zoomBar);
  remap(zoomInBtn);
  remap(zoomOutBtn);
}

void GameUI::OnDestroy() {
  BasePanel::OnDestroy();
  // The countdown routine reads and writes this object's fields, so it must not outlive the panel.
  StopTimer();
}

// --- Init ----------------------------------------------------------------------------------------------

void GameUI::Init() {
  EnsureBannerStrip();
  UpdateCurrentLevelText();
  currentLife = 3;
  UpdateLivesDisplay();
  InitializeTimer();
  InitializeHint();
  UpdateArrowCountText();
  UpdateMoveCountText();
  SetupButtonListeners();
  UpdateZoomBarVisibility();
}

// Converts the insets for the current orientation from reference units to pixels with the canvas
// scale, then subtracts them from the screen.
eng::Rect GameUI::GetFreePlayArea() const {
  const EdgeInsets& in = screens::IsLandscape() ? landscapeInsets : portraitInsets;
  const float s = screens::CanvasScale(gameObject());
  const float w = static_cast<float>(eng::Screen::width()), h = static_cast<float>(eng::Screen::height());
  const float left = in.left * s, bottom = in.bottom * s;
  // Never narrower or lower than a tenth of the screen, whatever the bands add up to.
  const float width = std::max(w * 0.1f, w - left - in.right * s);
  const float height = std::max(h * 0.1f, h - bottom - in.top * s);
  // Pulls the origin back so the minimum size still lies on the screen. With a width of 1000 and
  // bands of 950 left and 100 right, the width becomes 100 and left becomes min(950, 900) = 900.
  return {std::min(left, w - width), std::min(bottom, h - height), width, height};
}

void GameUI::EnsureBannerStrip() {
  eng::Transform* self = transform();
  // The child's name marks the work as done, so a repeated Init neither adds a second strip nor
  // moves the content again.
  if (!self || self->Find("BannerBackground")) return;
  eng::GameObject* strip = eng::Engine::Current().tree().CreateGameObject("BannerBackground");
  strip->transform()->SetParent(self, false);
  strip->transform()->SetAsFirstSibling();
  auto* rect = strip->AddComponent<eng::RectTransform>();
  // Both anchors lie on the parent's bottom edge and span its full width, so the strip follows the
  // parent's width while its height stays at kBannerHeight.
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 0};
  rect->pivot = {0.5f, 0};
  rect->anchoredPosition = {0, 0};
  rect->sizeDelta = {0, kBannerHeight};
  auto* image = strip->AddComponent<eng::Image>();
  image->color = {0.75f, 0.78f, 0.85f, 1};
  // A strip the banner advert sits on; it is not a button and must not swallow taps.
  image->raycastTarget = false;
  if (eng::RectTransform* content = contentRect.get()) {
    const eng::Vector2 lower = content->offsetMin();
    // Raises the content's lower edge to the top of the strip so the two do not overlap; the left
    // offset is kept.
    content->SetOffsetMin({lower.x, kBannerHeight});
  }
}

void GameUI::UpdateCurrentLevelText() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot update current level text.");
    return;
  }
  if (currentLevelText) currentLevelText->text = gm->isDailyLevel ? "Daily" : "Level " + std::to_string(gm->GetCurrentLevel());
}

// Marker n is filled while currentLife is at least n. Going from 3 to 2 lives changes the third
// marker alone, so that is the one that pops.
void GameUI::UpdateLivesDisplay() {
  const auto apply = [this](eng::Ref<eng::GameObject>& on, eng::Ref<eng::GameObject>& off, bool filled) {
    // Read before SetActive changes it, as this is the record of the previous state. A marker
    // already in the right state is not animated.
    const bool wasFilled = on && on->activeSelf();
    SetActive(on, filled);
    SetActive(off, !filled);
    // A heart that was just lost pops on its empty marker; one given back pops on its filled one.
    if (wasFilled != filled) AnimateLifeMarker(filled ? on.get() : off.get());
  };
  apply(life1On, life1Off, currentLife > 0);
  apply(life2On, life2Off, currentLife > 1);
  apply(life3On, life3Off, currentLife > 2);
}

void GameUI::AnimateLifeMarker(eng::GameObject* marker) {
  if (!marker || !eng::Engine::HasCurrent()) return;
  auto* rect = marker->GetComponent<eng::RectTransform>();
  if (!rect) return;
  // Ends a pop still in progress before the scale is set, so two tweens do not drive the same
  // rectangle. The marker jumps to 1.45 times its size and settles back to 1 in 0.35 seconds.
  eng::Tweens::Kill(rect);
  rect->SetLocalScale({1.45f, 1.45f, 1});
  eng::Tweens::Scale(rect, {1, 1, 1}, 0.35f).SetEase(eng::Ease::OutBack);
}

// Any missing link from manager to board to level data leaves remainingTime as it was and starts
// no countdown.
void GameUI::InitializeTimer() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot initialize timer.");
    return;
  }
  BoardManager* board = gm->GetBoardManager();
  if (!board) {
    eng::Log::Warning("BoardManager is null. Cannot get level data for timer.");
    return;
  }
  const LevelData* data = board->GetLevelData();
  if (!data) {
    eng::Log::Warning("LevelData is null. Cannot initialize timer.");
    return;
  }
  remainingTime = data->timeLimit;
  if (remainingTime < 0) {
    // A level file may carry a negative limit; it has no time at all, as a limit of 0.
    eng::Log::Warning("Level time limit {0} is below 0; counting it as 0", remainingTime);
    remainingTime = 0;
  }
  ShowTime();
  // A limit of 0 is started as well: TimerCountdown then finds no time left and reports the
  // timeout without waiting a second.
  StartTimer();
}

void GameUI::InitializeHint() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot initialize hint.");
    return;
  }
  // Sets the hint count to 3 on the first run. The key is saved at once, so later levels and
  // sessions keep the count they have.
  if (!eng::Prefs::HasKey(kHasPlayedBeforeKey)) {
    gm->SetHint(3);
    eng::Prefs::SetInt(kHasPlayedBeforeKey, 1);
    eng::Prefs::Save();
  }
  RefreshHint();
}

// Called from Init alone, while UpdateMoveCountText is public so that the escaped count can also
// be refreshed during play.
void GameUI::UpdateArrowCountText() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot update arrow count text.");
    return;
  }
  BoardManager* board = gm->GetBoardManager();
  if (!board) {
    eng::Log::Warning("BoardManager is null. Cannot get total snake count.");
    return;
  }
  if (arrowCountText) arrowCountText->text = std::to_string(board->GetTotalSnakeCount());
}

void GameUI::UpdateMoveCountText() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot update move count text.");
    return;
  }
  BoardManager* board = gm->GetBoardManager();
  if (!board) {
    eng::Log::Warning("BoardManager is null. Cannot get escaped snake count.");
    return;
  }
  if (moveCountText) moveCountText->text = std::to_string(board->GetEscapedSnakeCount());
}

// The handlers capture this object, so they act on its current fields when pressed. The button
// references must therefore be resolved by now, but the managers need not be.
void GameUI::SetupButtonListeners() {
  WireButton(pauseBtn.get(), [this] { OnPauseButtonClicked(); });
  WireButton(replayBtn.get(), [this] { OnReplayButtonClicked(); });
  WireButton(hintBtn.get(), [this] { OnHintButtonClicked(); });
  WireButton(zoomInBtn.get(), [this] { OnZoomInButtonClicked(); });
  WireButton(zoomOutBtn.get(), [this] { OnZoomOutButtonClicked(); });
}

void GameUI::UpdateZoomBarVisibility() {
  if (!zoomBar) return;
  CameraController* camera = GetCameraController();
  zoomBar->SetActive(camera && camera->canZoom);
}

// Gives null without a manager or board, which hides the zoom bar and makes the zoom buttons do
// nothing. The camera is searched for on each call and not cached.
CameraController* GameUI::GetCameraController() const {
  GameManager* gm = GameManager::Existing();
  if (!gm || !gm->GetBoardManager()) return nullptr;
  return eng::FindObjectOfType<CameraController>();
}

// --- lives ---------------------------------------------------------------------------------------------

void GameUI::DecreaseLife() {
  // Further losses at 0 are ignored, so the life-out popup is not opened again for the same
  // defeat.
  if (currentLife <= 0) return;
  currentLife -= 1;
  UpdateLivesDisplay();
  eng::Log::Info("Life decreased! Current life: {0}", currentLife);
  announcer::Announce(currentLife == 1 ? "Blocked: 1 life left." : "Blocked: " + std::to_string(currentLife) + " lives left.");
  if (currentLife <= 0) ShowLifeOut();
}

// Caps the total at 3, the number of markers: 2 lives plus 2 gives 3. It does not restart the
// timer that ShowLifeOut stopped; ResumeTimer does that.
void GameUI::AddLife(int amount) {
  currentLife = std::min(currentLife + amount, 3);
  UpdateLivesDisplay();
  eng::Log::Info("Life added! Current life: {0}", currentLife);
}

void GameUI::ShowLifeOut() {
  // Comes before the manager checks, so the countdown halts even if no popup can be shown and
  // cannot add a timeout to the life-out.
  StopTimer();
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null! Cannot show life out.");
    return;
  }
  gm->SetState(GameState::LifeOut);
  UIManager* ui = gm->GetUIManager();
  if (!ui || !ui->LifeOutUI()) {
    eng::Log::Warning("UIManager or LifeOutUI not found! Cannot show life out.");
    return;
  }
  PlayRevive();
  ui->LifeOutUI()->Show();
  eng::Log::Info("LifeOutUI shown");
}

// --- countdown -----------------------------------------------------------------------------------------

void GameUI::AddTime(int seconds) {
  remainingTime += seconds;
  ShowTime();
}

void GameUI::ResumeTimer() {
  if (remainingTime > 0 && !isTimerRunning) StartTimer();
}

void GameUI::StartTimer() {
  // Stops a countdown already in progress, since two routines would each take a second off
  // remainingTime every second.
  if (countdownHandle) StopRoutine(countdownHandle);
  // Set before the routine starts, because TimerCountdown ends as soon as it finds this false.
  isTimerRunning = true;
  countdownHandle = StartRoutine(TimerCountdown());
}

// Keeps remainingTime, but a second partly waited is dropped: the next start waits a full second
// before counting down.
void GameUI::StopTimer() {
  if (countdownHandle) StopRoutine(countdownHandle);
  countdownHandle = {};
  isTimerRunning = false;
}

// Checks for zero before waiting and after each tick. From 2 it waits and shows 1, waits and shows
// 0, then calls ShowTimeOut with no further wait.
eng::Routine GameUI::TimerCountdown() {
  for (;;) {
    if (remainingTime <= 0) {
      if (isTimerRunning) ShowTimeOut();
      co_return;
    }
    if (!isTimerRunning) co_return;
    co_await eng::WaitForSeconds{1.0f};
    remainingTime -= 1;
    ShowTime();
  }
}

void GameUI::ShowTimeOut() {
  // The routine that calls this is ending; its handle is cleared without stopping it from inside.
  countdownHandle = {};
  // Lets ResumeTimer start a new countdown once time has been added, as it does nothing while this
  // is true.
  isTimerRunning = false;
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null! Cannot show timeout.");
    return;
  }
  gm->SetState(GameState::TimeOut);
  UIManager* ui = gm->GetUIManager();
  if (!ui || !ui->TimeOutUI()) {
    eng::Log::Warning("UIManager or TimeOutUI not found! Cannot show timeout.");
    return;
  }
  PlayRevive();
  ui->TimeOutUI()->Show();
  eng::Log::Info("TimeOutUI shown");
}

void GameUI::ShowTime() {
  eng::Text* text = timerText.get();
  if (!text) return;
  text->text = FormatTime(remainingTime);
  text->color = remainingTime < kTimerWarningSeconds ? kTimerWarningColor : timerBaseColor_;
}

// Minutes are not rolled into hours: 125 gives "02:05" and 3600 gives "60:00".
std::string GameUI::FormatTime(int seconds) {
  seconds = std::max(seconds, 0);  // a countdown never shows less than nothing
  const int minutes = seconds / 60;
  const int rest = seconds % 60;
  return fmt::format("{:02}:{:02}", minutes, rest);
}

// --- hints ---------------------------------------------------------------------------------------------

void GameUI::OnHintButtonClicked() {
  PlayClick();
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot use hint.");
    return;
  }
  if (gm->GetHint() <= 0) {
    ShowMoreHintPopup();
    return;
  }
  // The board is checked before UseHint spends anything, so a press without a board costs no hint.
  BoardManager* board = gm->GetBoardManager();
  if (!board) {
    eng::Log::Warning("BoardManager is null. Cannot show hint.");
    return;
  }
  board->ShowHint();
  gm->UseHint();
  RefreshHint();
}

// Spends a hint without showing one on the board. False means there was no manager or it refused,
// and the display is then left alone.
bool GameUI::UseHint() {
  GameManager* gm = GameManager::Existing();
  if (!gm || !gm->UseHint()) return false;
  RefreshHint();
  return true;
}

void GameUI::ShowMoreHintPopup() {
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  UIManager* ui = gm->GetUIManager();
  if (!ui) return;
  StopTimer();
  gm->SetState(GameState::Pause);
  if (!ui->MoreHintUI()) {
    eng::Log::Warning("UIManager or MoreHintUI not found! Cannot show more hint popup.");
    return;
  }
  ui->MoreHintUI()->Show();
  eng::Log::Info("MoreHintUI shown");
}

// Reads the count from GameManager each time and keeps no copy, so it must be called after any
// change to the count.
void GameUI::RefreshHint() {
  GameManager* gm = GameManager::Existing();
  if (!gm) return;
  const int count = gm->GetHint();
  if (countText) countText->text = std::to_string(count);
  const bool has = count >= 1;
  SetActive(hintCountContainer, has);
  if (countText) countText->gameObject()->SetActive(has);
  SetActive(hintAddButton, !has);
}

// --- other buttons -------------------------------------------------------------------------------------

void GameUI::OnPauseButtonClicked() {
  PlayClick();
  OpenPausePopup();
}

void GameUI::OpenPausePopup() {
  GameManager* gm = GameManager::Existing();
  if (!gm || !gm->GetUIManager()) return;
  // The state becomes Pause only when there is a popup to show, so the game is not left paused
  // with nothing to close. Init(true) picks the in-game mode; HomeUI opens the same popup with
  // false.
  if (PauseSettingUI* popup = gm->GetUIManager()->PauseSettingUI()) {
    popup->Init(true);
    popup->Show();
    gm->SetState(GameState::Pause);
  }
}

void GameUI::OnReplayButtonClicked() {
  PlayClick();
  if (GameManager* gm = GameManager::Existing()) {
    gm->Restart();
  } else {
    eng::Log::Warning("GameManager.Instance is null. Cannot restart level.");
  }
}

void GameUI::OnZoomInButtonClicked() {
  // canZoom is tested again at the press, because the bar's visibility was decided back in Init.
  if (CameraController* camera = GetCameraController(); camera && camera->canZoom) camera->ZoomIn();
}

void GameUI::OnZoomOutButtonClicked() {
  if (CameraController* camera = GetCameraController(); camera && camera->canZoom) camera->ZoomOut();
}
