#pragma once
// The in-game HUD: the level's lives (three per level), its countdown and the hint purse's display; the
// level name, the snake counters and the pause, replay, hint and zoom buttons; the banner strip at the
// bottom of the screen. When the lives or the time run out it sets the matching state and opens the
// rescue popup; an empty hint purse opens the buy-hints popup.
#include <string>

#include "BasePanel.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {
class Button;
class Text;
class RectTransform;
}  // namespace eng

class CameraController;

class GameUI : public eng::Behaviour<GameUI, BasePanel> {
 public:
  static constexpr const char* kHasPlayedBeforeKey = "HasPlayedBefore";
  static constexpr float kBannerHeight = 160;

  // --- fields, in declaration order (the scene may set any of them)
  eng::Ref<eng::RectTransform> contentRect;
  eng::Ref<eng::Button> replayBtn;
  eng::Ref<eng::Button> hintBtn;
  eng::Ref<eng::Button> pauseBtn;
  eng::Ref<eng::Text> arrowCountText;
  eng::Ref<eng::Text> moveCountText;
  eng::Ref<eng::Text> currentLevelText;
  eng::Ref<eng::Text> timerText;
  eng::Ref<eng::Text> countText;
  eng::Ref<eng::GameObject> life1On, life1Off, life2On, life2Off, life3On, life3Off;
  eng::Ref<eng::GameObject> life3;  // carried with the screen
  eng::Ref<eng::GameObject> hintCountContainer;
  eng::Ref<eng::GameObject> hintAddButton;
  eng::Ref<eng::GameObject> zoomBar;
  eng::Ref<eng::Button> zoomInBtn, zoomOutBtn;
  // The bands along the screen's edges that the HUD's controls and the banner strip take, in reference
  // units, upright and turned on its side; the board is fitted into the rest (GetFreePlayArea). The
  // HUD's layout sets them with its controls.
  struct EdgeInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
  };
  EdgeInsets portraitInsets, landscapeInsets;
  int currentLife = 3;
  int remainingTime = 0;
  eng::RoutineHandle countdownHandle;
  bool isTimerRunning = false;

  // --- read-only properties
  eng::Button* ReplayBtn() const { return replayBtn.get(); }
  eng::Button* HintBtn() const { return hintBtn.get(); }
  eng::Text* ArrowCountText() const { return arrowCountText.get(); }
  eng::Text* MoveCountText() const { return moveCountText.get(); }
  eng::Text* CurrentLevelText() const { return currentLevelText.get(); }
  eng::Text* TimerText() const { return timerText.get(); }
  eng::Text* CountText() const { return countText.get(); }
  int CurrentLife() const { return currentLife; }

  // --- operations
  void Init();
  void DecreaseLife();
  void AddLife(int amount);
  void AddTime(int seconds);
  void ResumeTimer();
  void StartTimer();
  void StopTimer();
  void RefreshHint();
  void UpdateHintDisplay() { RefreshHint(); }
  bool UseHint();
  void UpdateMoveCountText();

  static std::string FormatTime(int seconds);

  // The part of the screen no HUD control or banner covers, in screen pixels (origin lower left), for
  // the screen as it is now: the board is fitted into it.
  eng::Rect GetFreePlayArea() const;

  // Button handlers (public so scenario scripts and tests can press them directly too).
  void OnPauseButtonClicked();
  // The pause popup in pause mode and the state Pause, as the pause button does but without its click
  // (the game pausing itself when it is put away).
  void OpenPausePopup();
  void OnReplayButtonClicked();
  void OnHintButtonClicked();
  void OnZoomInButtonClicked();
  void OnZoomOutButtonClicked();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void AutoAssignReferences();
  void EnsureBannerStrip();
  void UpdateCurrentLevelText();
  void UpdateLivesDisplay();
  void InitializeTimer();
  void InitializeHint();
  void UpdateArrowCountText();
  void SetupButtonListeners();
  void UpdateZoomBarVisibility();
  CameraController* GetCameraController() const;
  void ShowLifeOut();
  void ShowTimeOut();
  void ShowMoreHintPopup();
  void ShowTime();
  eng::Routine TimerCountdown();
  // A short pop on a life marker that just changed, and the timer's warning colour.
  void AnimateLifeMarker(eng::GameObject* marker);

  eng::Color timerBaseColor_ = eng::Color::White();
};
