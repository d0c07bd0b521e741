/*
 * Pops a message in and out by running a fade on the canvas group and a scale on the rect
 * transform side by side. Show and Hide kill the running tweens before starting their own, so the
 * two never pull against each other. An automatic hide is a routine that waits displayDuration and
 * then calls Hide; its handle is kept so that a later call can stop it.
 */
#include "ToastUI.h"

#include "AccessibilitySettings.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

void ToastUI::Awake() {
  // The toast's own switches, whatever the scene pointed these at.
  rectTransform = gameObject()->GetComponent<eng::RectTransform>();
  if (!rectTransform) rectTransform = gameObject()->AddComponent<eng::RectTransform>();
  canvasGroup = gameObject()->GetComponent<eng::CanvasGroup>();
  if (!canvasGroup) canvasGroup = gameObject()->AddComponent<eng::CanvasGroup>();

  // Must be read before the scale is zeroed below; otherwise Show would grow the toast to a scale
  // of zero.
  originalScale = rectTransform->localScale();
  originalPosition = {rectTransform->anchoredPosition.x, rectTransform->anchoredPosition.y, 0};

  canvasGroup->alpha = 0;
  canvasGroup->blocksRaycasts = false;
  canvasGroup->interactable = false;
  rectTransform->SetLocalScale({0, 0, 0});

  if (!messageText)
    if (eng::Transform* content = transform()->Find("Content"))
      if (eng::Transform* background = content->Find("background"))
        if (eng::Transform* text = background->Find("messageText"))
          messageText = text->gameObject()->GetComponent<eng::Text>();
}

void ToastUI::KillTweens() {
  // OnDestroy comes through here too, and with no current engine the tween calls are skipped.
  if (!eng::Engine::HasCurrent()) return;
  if (currentTween.active()) currentTween.Kill();
  if (canvasGroup) eng::Tweens::Kill(canvasGroup.get());
  if (rectTransform) eng::Tweens::Kill(rectTransform.get());
}

void ToastUI::Show(const std::string& message, bool autoHide) {
  KillTweens();
  if (eng::Text* text = messageText.get()) text->text = message;
  // A finished Hide leaves the object inactive, so it is switched on again before the tweens and
  // the routine start.
  gameObject()->SetActive(true);
  if (eng::CanvasGroup* group = canvasGroup.get()) {
    group->alpha = 0;
    group->blocksRaycasts = true;
    group->interactable = true;
    eng::Tweens::Fade(group, 1.0f, showDuration).SetEase(showEase);
  }
  if (eng::RectTransform* rect = rectTransform.get()) {
    rect->SetLocalScale({0, 0, 0});
    eng::Tweens::Scale(rect, originalScale, showDuration).SetEase(a11y::ScaleEase(showEase, true));
  }
  if (autoHide) {
    // Otherwise the earlier message's timer would cut this one short. With the default 2 seconds,
    // a toast shown at 0 s and again at 1.5 s would vanish at 2 s; restarted, it stays until 3.5
    // s.
    if (autoHideRoutine) StopRoutine(autoHideRoutine);
    autoHideRoutine = StartRoutine(AutoHide());
  }
}

eng::Routine ToastUI::AutoHide() {
  co_await eng::WaitForSeconds{displayDuration};
  Hide();
}

void ToastUI::Hide() {
  if (autoHideRoutine) StopRoutine(autoHideRoutine);
  autoHideRoutine = {};
  KillTweens();
  // The completion runs hideDuration later, when the toast may already be destroyed, so it goes
  // through a Ref.
  eng::Ref<ToastUI> self(this);
  auto finish = [self] {
    ToastUI* toast = self.get();
    if (!toast) return;
    toast->gameObject()->SetActive(false);
    if (eng::CanvasGroup* group = toast->canvasGroup.get()) {
      group->blocksRaycasts = false;
      group->interactable = false;
    }
  };
  eng::CanvasGroup* group = canvasGroup.get();
  if (group) eng::Tweens::Fade(group, 0.0f, hideDuration).SetEase(hideEase);
  if (eng::RectTransform* rect = rectTransform.get()) {
    // Fade and shrink last equally long, so one completion is enough for both; it sits on the
    // shrink, and on a fade only when there is no rect transform.
    eng::Tweens::Scale(rect, {0, 0, 0}, hideDuration).SetEase(a11y::ScaleEase(hideEase, false)).OnComplete(finish);
  } else if (group) {
    eng::Tweens::Fade(group, 0.0f, hideDuration).SetEase(hideEase).OnComplete(finish);
  }
}

void ToastUI::OnDestroy() {
  KillTweens();
  if (autoHideRoutine) StopRoutine(autoHideRoutine);
}

void ToastUI::RemapRefs(const eng::RefRemap& remap) {
  remap(messageText);
  remap(rectTransform);
  remap(canvasGroup);
}
