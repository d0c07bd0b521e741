/*
 * Runs a popup's fade and scale as two parallel tweens of separate lengths. Showing activates the
 * object and opens input at once. Hiding closes input at once but leaves the object active, so
 * follow-up work belongs in the completion action.
 */
#include "BasePopup.h"

#include "AccessibilitySettings.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

BasePopup::BasePopup() {
  // The inherited settings start from the same values on every screen.
  fadeDuration = 0.3f;
  scaleDuration = 0.3f;
  fadeEase = eng::Ease::OutQuad;
  scaleEase = eng::Ease::OutBack;
}

void BasePopup::Awake() {
  BasePanel::Awake();
  // Must follow the base step, which sets the scale to 1; otherwise the first grow would start at
  // full size.
  if (eng::RectTransform* rect = rectTransform.get()) rect->SetLocalScale({0, 0, 0});
}

void BasePopup::Show() {
  gameObject()->SetActive(true);
  if (eng::CanvasGroup* group = canvasGroup.get()) {
    group->blocksRaycasts = true;
    group->interactable = true;
    eng::Tweens::Fade(group, 1.0f, popupDuration).SetEase(popupEase);
  }
  if (eng::RectTransform* rect = rectTransform.get())
    eng::Tweens::Scale(rect, {1, 1, 1}, popupScale).SetEase(a11y::ScaleEase(popupEase, true));
}

void BasePopup::Hide() {
  if (eng::CanvasGroup* group = canvasGroup.get()) {
    group->blocksRaycasts = false;
    group->interactable = false;
    eng::Tweens::Fade(group, 0.0f, popupDuration).SetEase(fadeEase);
  }
  if (eng::RectTransform* rect = rectTransform.get())
    eng::Tweens::Scale(rect, {0, 0, 0}, popupScale).SetEase(a11y::ScaleEase(eng::Ease::Linear, false));
}

void BasePopup::HideWithCallback(std::function<void()> onComplete) {
  eng::CanvasGroup* group = canvasGroup.get();
  if (group) {
    group->blocksRaycasts = false;
    group->interactable = false;
    eng::Tweens::Fade(group, 0.0f, popupDuration).SetEase(fadeEase);
  }
  if (eng::RectTransform* rect = rectTransform.get()) {
    // The action waits for the shrink, not the fade: by default the fade ends at 0.3 s, the shrink
    // at 0.8 s.
    eng::Tweens::Scale(rect, {0, 0, 0}, popupScale)
        .SetEase(a11y::ScaleEase(eng::Ease::Linear, false))
        .OnComplete(std::move(onComplete));
    return;
  }
  if (group) {
    eng::Tweens::Fade(group, 0.0f, popupDuration).SetEase(fadeEase).OnComplete(std::move(onComplete));
    return;
  }
  // With nothing to animate, the action runs before this call returns; invoking an empty
  // std::function would throw.
  if (onComplete) onComplete();
}

void BasePopup::OnDestroy() {
  BasePanel::OnDestroy();
  KillTweens();
}
