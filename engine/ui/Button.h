#pragma once
// A clickable user-interface object. The event system delivers a click when a press and its release
// both land on the button (the topmost ray-cast target under the pointer belongs to it) while it is
// interactable. Pressing scales the object down briefly and back; a non-interactable button shows its
// target graphic greyed.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class CanvasGroup;
class Graphic;
class Transform;

// An event with listeners called in the order they were added.
class ClickEvent {
 public:
  void AddListener(std::function<void()> fn) {
    if (fn) listeners_.push_back(std::move(fn));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke() const {
    auto copy = listeners_;  // a listener may rewire the button
    for (auto& fn : copy) fn();
  }

 private:
  std::vector<std::function<void()>> listeners_;
};

class Button final : public Behaviour<Button> {
 public:
  ClickEvent onClick;
  bool interactable = true;
  // Graphic greyed when not interactable; default: the first graphic on the button's object.
  Ref<Graphic> targetGraphic;
  Color disabledTint{0.62f, 0.62f, 0.62f, 0.6f};
  float pressedScale = 0.92f;
  float pressDuration = 0.08f;
  float releaseDuration = 0.12f;

  // Own switch and every canvas group above.
  bool IsInteractable() const;
  // What a click does: onClick when interactable (the event system and tests call this).
  void Press();

  void Awake() override;
  void Update() override;
  void RemapRefs(const RefRemap& remap) override;

  // Event-system hooks.
  void OnPointerDown();
  void OnPointerUp();

 private:
  // The canvas groups from this object up, as found when objects had been moved to other parents
  // reparents_ times, with each object above and its number of components then: asked every frame, they
  // are looked for again only when one of those differs.
  struct Above {
    const Transform* transform;
    size_t components;
  };
  mutable std::vector<Above> above_;
  mutable std::vector<const CanvasGroup*> groups_;
  mutable long reparents_ = -1;
  mutable long structureSeen_ = -1;  // the hierarchy's edits when they were last checked
  const std::vector<const CanvasGroup*>& GroupsAbove() const;
  [[gnu::noinline]] const std::vector<const CanvasGroup*>& LookForGroupsAbove(long structure) const;
  bool lastShownInteractable_ = true;
  bool shownOnce_ = false;
  Vector3 restScale_{1, 1, 1};
  bool pressed_ = false;
};

}  // namespace eng
