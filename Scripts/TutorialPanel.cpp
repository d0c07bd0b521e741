#include "TutorialPanel.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"

void TutorialPanel::Hide() { gameObject()->SetActive(false); }

void TutorialPanel::FadeOutWithBoard() {
  eng::CanvasGroup* group = canvasGroup.get();
  if (!group) return;
  KillTweens();  // a fade-in still under way must not bring the hand back
  group->blocksRaycasts = false;
  group->interactable = false;
  if (group->alpha > 0) eng::Tweens::Fade(group, 0.0f, fadeDuration).SetEase(fadeEase);
}
