#pragma once
// What the three rescue offers (out of lives, out of time, more hints) share: an advert button, a coin
// button and a close button wired to the offer's own handlers, the advert button's look following the
// rewarded advertisement's readiness, the coin counter shown beside the open popup, and whether the popup
// is still open (a reward that arrives after a way out was taken is not granted).
#include <functional>

#include "BasePopup.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
}

class RescuePopup : public BasePopup {
 public:
  // --- fields, in declaration order (the scene may set them)
  eng::Ref<eng::Button> adBtn;
  eng::Ref<eng::Button> coinBtn;
  eng::Ref<eng::Button> closeBtn;

  eng::Button* AdBtn() const { return adBtn.get(); }
  eng::Button* CoinBtn() const { return coinBtn.get(); }
  eng::Button* CloseBtn() const { return closeBtn.get(); }

  // The popup show, then the coin counter beside it.
  void Show() override;
  // The coin counter hidden, then the popup hide; onComplete when the shrink is over.
  void HideWithCallback(std::function<void()> onComplete) override;

  virtual void OnAdButtonClicked() = 0;
  virtual void OnCoinButtonClicked() = 0;
  virtual void OnCloseButtonClicked() = 0;

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Update() override;  // the advert button's look follows the advertisement's readiness
  void SetupButtonListeners();
  bool IsOpen() const { return open_; }

 private:
  bool open_ = false;
};
