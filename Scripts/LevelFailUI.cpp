/*
 * Runs the failure screen: Awake finds its parts and wires the restart button, and Start registers
 * it with the UIManager. Init picks which reason is visible, DimIn can bring the dim in ahead of
 * the card, and the restart button hides the screen before restarting the level.
 */
#include "LevelFailUI.h"

#include "GameManager.h"
#include "ScreenSupport.h"
#include "UIManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

void LevelFailUI::Awake() {
  BasePopup::Awake();
  // Must come before the wiring, which uses the button found here.
  AutoAssignReferences();
  SetupButtonListeners();
}

void LevelFailUI::Start() {
  if (UIManager* manager = FindUIManagerFor("LevelFailUI")) manager->SetLevelFailUI(this);
}

void LevelFailUI::AutoAssignReferences() {
  if (!FindChild("Content")) return;
  // References already set by the scene are kept; only empty ones are looked up.
  if (!restartBtn) restartBtn = FindChildComponent<eng::Button>("Content/Button/RestartBtn");
  if (!outOfHeart) outOfHeart = FindChild("Content/Reason/OutOfHeart");
  if (!outOfTime) outOfTime = FindChild("Content/Reason/OutOfTime");
}

void LevelFailUI::SetupButtonListeners() {
  WireButton(restartBtn.get(), [this] { OnRestartButtonClicked(); });
}

void LevelFailUI::RemapRefs(const eng::RefRemap& remap) {
  BasePopup::RemapRefs(remap);
  remap(restartBtn);
  remap(outOfHeart);
  remap(outOfTime);
}

void LevelFailUI::Init(bool isOutOfTime) {
  if (outOfHeart) outOfHeart->SetActive(!isOutOfTime);
  if (outOfTime) outOfTime->SetActive(isOutOfTime);
}

void LevelFailUI::OnRestartButtonClicked() {
  screens::PlayButtonClick();
  Hide();
  if (GameManager* gm = GameManager::Existing()) {
    gm->Restart();
  } else {
    eng::Log::Warning("GameManager.Instance is null. Cannot restart game.");
  }
}

void LevelFailUI::DimIn() {
  eng::CanvasGroup* group = canvasGroup.get();
  if (!group) return;
  gameObject()->SetActive(true);
  group->blocksRaycasts = true;  // nothing under it takes a tap meanwhile
  group->interactable = false;   // its card is not there yet
  // Stops a fade still running on the group, which would otherwise pull alpha against the new one.
  eng::Tweens::Kill(group);
  eng::Tweens::Fade(group, 1.0f, popupDuration).SetEase(fadeEase);
}
