#include "BasePanel.h"

#include "UIManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

void BasePanel::Awake() {
  if (eng::CanvasGroup* group = canvasGroup.get()) group->alpha = 0;
  if (eng::RectTransform* rect = rectTransform.get()) rect->SetLocalScale({1, 1, 1});
}

void BasePanel::Show() {
  eng::CanvasGroup* group = canvasGroup.get();
  if (!group) return;
  // Starts from 0 even when a fade-out was still running, so each show plays the whole fade.
  group->alpha = 0;
  group->blocksRaycasts = true;
  group->interactable = true;
  eng::Tweens::Fade(group, 1.0f, fadeDuration).SetEase(fadeEase);
}

void BasePanel::Hide() {
  eng::CanvasGroup* group = canvasGroup.get();
  if (!group) return;
  if (group->alpha <= 0) {
    // Already hidden (or shown this very frame and not yet faded in): it stays hidden. Bringing it to
    // full opacity to fade it out again would flash it over whatever is on screen, as a restart did
    // with the home screen and the coin counter.
    eng::Tweens::Kill(group);
    group->alpha = 0;
    group->blocksRaycasts = false;
    group->interactable = false;
    return;
  }
  group->alpha = 1;
  group->blocksRaycasts = false;
  group->interactable = false;
  eng::Tweens::Fade(group, 0.0f, fadeDuration).SetEase(fadeEase);
}

void BasePanel::KillTweens() {
  // Destruction may come when no engine is current, and then there are no tweens to reach.
  if (!eng::Engine::HasCurrent()) return;
  if (rectTransform) eng::Tweens::Kill(rectTransform.get());
  if (canvasGroup) eng::Tweens::Kill(canvasGroup.get());
}

void BasePanel::OnDestroy() { KillTweens(); }

void BasePanel::RemapRefs(const eng::RefRemap& remap) {
  remap(canvasGroup);
  remap(rectTransform);
}

UIManager* BasePanel::FindUIManagerFor(const char* screenClass) {
  UIManager* manager = eng::FindObjectOfType<UIManager>();
  if (!manager) eng::Log::Warning("UIManager not found in scene. {0} will not be registered.", screenClass);
  return manager;
}

void BasePanel::WireButton(eng::Button* button, std::function<void()> handler) {
  if (!button) return;
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener(std::move(handler));
}

eng::GameObject* BasePanel::FindChild(const char* path) const {
  eng::Transform* t = transform() ? transform()->Find(path) : nullptr;
  return t ? t->gameObject() : nullptr;
}
