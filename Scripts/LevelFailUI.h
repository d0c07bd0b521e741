#pragma once
// The failure screen: shown when a life or time rescue is declined. It says why the level was lost (out
// of lives or out of time) and offers one way on, restarting the level.
#include "BasePopup.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
}

class LevelFailUI : public eng::Behaviour<LevelFailUI, BasePopup> {
 public:
  // --- fields, in declaration order (the scene may set them)
  eng::Ref<eng::Button> restartBtn;
  eng::Ref<eng::GameObject> outOfHeart;
  eng::Ref<eng::GameObject> outOfTime;

  eng::Button* RestartBtn() const { return restartBtn.get(); }
  eng::GameObject* OutOfHeart() const { return outOfHeart.get(); }
  eng::GameObject* OutOfTime() const { return outOfTime.get(); }

  // Shows the reason of this failure and hides the other one.
  void Init(bool isOutOfTime);
  void OnRestartButtonClicked();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void AutoAssignReferences();
  void SetupButtonListeners();
};
