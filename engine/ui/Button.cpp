#include "engine/ui/Button.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiKinds.h"

namespace eng {

bool Button::IsInteractable() const {
  if (!interactable) return false;
  for (const CanvasGroup* g : GroupsAbove())
    if (!g->interactable) return false;
  return true;
}

const std::vector<const CanvasGroup*>& Button::GroupsAbove() const {
  // While the hierarchy kept its shape nothing above can have moved or gained or lost a component. This
  // is the answer nearly every frame, so the look further up stays out of line.
  const long structure = Engine::HasCurrent() ? Engine::Current().transformChanges().structure : -1;
  if (structure >= 0 && structure == structureSeen_) return groups_;
  return LookForGroupsAbove(structure);
}

const std::vector<const CanvasGroup*>& Button::LookForGroupsAbove(long structure) const {
  const long reparents = Engine::HasCurrent() ? Engine::Current().transformChanges().reparents : -1;
  bool same = reparents >= 0 && reparents == reparents_;
  const Transform* t = transform();
  for (size_t i = 0; same && i < above_.size(); ++i) {
    same = t && t == above_[i].transform && t->gameObject()->components().size() == above_[i].components;
    if (same) t = t->parent();
  }
  structureSeen_ = structure;
  if (same && t == nullptr) return groups_;
  above_.clear();
  groups_.clear();
  reparents_ = reparents;
  for (t = transform(); t; t = t->parent()) {
    const auto& components = t->gameObject()->components();
    above_.push_back({t, components.size()});
    for (const auto& c : components)
      if (ui::KindOf(c.get()) & ui::kKindGroup) groups_.push_back(static_cast<const CanvasGroup*>(c.get()));
  }
  return groups_;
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
  // The first update writes the tint even when the state equals the initial value of
  // lastShownInteractable_.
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
  // Interactability is not checked here, so a button switched off while held is still released.
  if (!pressed_) return;
  pressed_ = false;
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Tweens::Kill(rt);
  Tweens::Scale(rt, restScale_, releaseDuration).SetEase(Ease::OutBack);
}

}  // namespace eng

namespace eng {
void Button::RemapRefs(const RefRemap& remap) {
  remap(targetGraphic);
  reparents_ = structureSeen_ = -1;  // a copy looks for its own groups
}
}  // namespace eng
