#pragma once
// The popup look on top of the panel: the box grows from nothing while it fades in and shrinks away
// while it fades out. Defaults as the class sets them: a 0.8 s scale (popupScale is a duration, not a
// factor: a popup always grows to 1 and shrinks to 0), 0.3 s fades, an out-back ease.
#include <functional>

#include "BasePanel.h"

class BasePopup : public BasePanel {
 public:
  BasePopup();

  // --- configuration, in declaration order
  float popupScale = 0.8f;     // seconds of the grow and the shrink
  float popupDuration = 0.3f;  // seconds of the fades
  eng::Ease popupEase = eng::Ease::OutBack;

  void Show() override;
  void Hide() override;
  // The hide, then onComplete once it is over (0.8 s with the defaults; at once without canvas group and
  // rect transform). A missing action is skipped.
  virtual void HideWithCallback(std::function<void()> onComplete);

 protected:
  void Awake() override;
  void OnDestroy() override;
};
