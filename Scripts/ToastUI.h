#pragma once
// A short message that pops up over the game (a fade and a grow from nothing) and, when asked, goes
// away on its own after displayDuration seconds. Not a panel: it has its own show and hide. The rescue
// popups use it to say that a purchase cannot be afforded; the registry holds it in its toastUI field.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/tween/Tween.h"

namespace eng {
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace eng

class ToastUI : public eng::Behaviour<ToastUI> {
 public:
  ToastUI() { wantsUpdate_ = false; }

  // --- fields, in declaration order (the scene may set the first six)
  eng::Ref<eng::Text> messageText;  // found as "Content/background/messageText" when unset
  float showDuration = 0.3f;
  float hideDuration = 0.3f;
  float displayDuration = 2.0f;
  eng::Ease showEase = eng::Ease::OutBack;
  eng::Ease hideEase = eng::Ease::InBack;
  eng::Ref<eng::RectTransform> rectTransform;  // always the toast's own (added when missing)
  eng::Ref<eng::CanvasGroup> canvasGroup;      // always the toast's own (added when missing)
  eng::Vector3 originalScale{1, 1, 1};         // recorded at creation: the scale the toast pops in to
  eng::Vector3 originalPosition{};             // recorded at creation; nothing reads it afterwards
  eng::RoutineHandle autoHideRoutine;          // the pending automatic hide
  eng::TweenHandle currentTween;               // killed before each show and hide; nothing stores one

  eng::Text* MessageText() const { return messageText.get(); }

  // Pops the toast in with the message; with autoHide a new automatic hide replaces any pending one.
  void Show(const std::string& message, bool autoHide);
  // Pops it out from wherever it is; at the end the object is deactivated and stops taking input.
  void Hide();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void KillTweens();
  eng::Routine AutoHide();
};
