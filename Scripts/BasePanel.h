#pragma once
// The base of every full screen and popup: a canvas group to fade (opacity, input blocking and
// interactivity for the whole subtree) and a rect transform to scale. Either may be missing; every step
// that needs one is skipped then. A panel starts invisible; Show and Hide fade it.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace eng {
class Button;
class CanvasGroup;
class RectTransform;
}  // namespace eng

class UIManager;

class BasePanel : public eng::Component {
 public:
  // --- configuration, in declaration order (the scene may set these)
  float fadeDuration = 0.3f;
  float scaleDuration = 0.3f;  // carried with the panel settings; no show or hide reads it
  eng::Ease fadeEase = eng::Ease::OutQuad;
  eng::Ease scaleEase = eng::Ease::OutBack;  // carried with the panel settings; no show or hide reads it
  eng::Ref<eng::CanvasGroup> canvasGroup;
  eng::Ref<eng::RectTransform> rectTransform;

  virtual void Show();
  virtual void Hide();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  // Creation step: opacity 0 and scale 1, so every panel starts invisible.
  void Awake() override;
  // Destruction step: the panel's tweens stop without completing.
  void OnDestroy() override;
  void KillTweens();

  // --- helpers for the screens' shared pattern
  // The registry of the scene, or null after the warning that this screen will not be registered.
  static UIManager* FindUIManagerFor(const char* screenClass);
  // Wires a button: every listener removed first, then the handler, so wiring again never doubles it.
  static void WireButton(eng::Button* button, std::function<void()> handler);
  // A child by name or "A/B/C" path under this screen's object, or null.
  eng::GameObject* FindChild(const char* path) const;
  template <class T>
  T* FindChildComponent(const char* path) const {
    eng::GameObject* go = FindChild(path);
    return go ? go->GetComponent<T>() : nullptr;
  }
};
