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
  // Brings the screen's dim in with its card still shrunk away: called as a declined rescue popup starts
  // to leave, so the board never shows bare between that popup and this screen. Show then grows the card.
  void DimIn();
  void OnRestartButtonClicked();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void AutoAssignReferences();
  void SetupButtonListeners();
};
