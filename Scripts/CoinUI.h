#pragma once
// The coin counter: a small panel with the player's coin purse. Shown on the home screen, on the win
// screen and while a rescue popup is open; hidden during play. The purse itself is the game manager's.
#include "BasePanel.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

class CoinUI : public eng::Behaviour<CoinUI, BasePanel> {
 public:
  // --- fields, in declaration order (the scene may set them)
  eng::Ref<eng::Button> plusBtn;  // opens the coin offer (watch an advertisement for coins)
  eng::Ref<eng::Text> coinValueText;

  eng::Button* PlusBtn() const { return plusBtn.get(); }
  eng::Text* CoinValueText() const { return coinValueText.get(); }

  // Shows the game manager's purse in plain decimal.
  void UpdateCoinValueText();
  void Init() { UpdateCoinValueText(); }
  void OnPlusButtonClicked();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;  // first frame: joins the registry

 private:
  void AutoAssignReferences();
  void RegisterToUIManager();
};
