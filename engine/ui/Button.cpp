#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiKinds.h"

namespace eng {

bool Button::IsInteractable() const {
  if (!interactable) return false;
  for (Transform* t = transform(); t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if ((ui::KindOf(c.get()) & ui::kKindGroup) && !static_cast<const CanvasGroup*>(c.get())->interactable)
        return false;
  return true;
}

void Button::Press() {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  onClick.Invoke();
}

void Button::Awake() {
  if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Button::Update() {
  // The greyed look follows the interactable state, set only when it changes.
  bool now = IsInteractable();
  if (shownOnce_ && now == lastShownInteractable_) return;
  shownOnce_ = true;
  lastShownInteractable_ = now;
  if (Graphic* g = targetGraphic.get()) g->tint = now ? Color::White() : disabledTint;
}

void Button::OnPointerDown() {
  if (!IsInteractable()) return;
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  if (!pressed_) restScale_ = rt->localScale();
  pressed_ = true;
  Tweens::Kill(rt);
  Tweens::Scale(rt, restScale_ * pressedScale, pressDuration).SetEase(Ease::OutQuad);
}

void Button::OnPointerUp() {
  if (!pressed_) return;
  pressed_ = false;
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Tweens::Kill(rt);
  Tweens::Scale(rt, restScale_, releaseDuration).SetEase(Ease::OutBack);
}

}  // namespace eng

namespace eng {
void Button::RemapRefs(const RefRemap& remap) { remap(targetGraphic); }
}  // namespace eng
