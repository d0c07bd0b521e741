#pragma once
// The three rescue popups (out of lives, out of time, buy hints) and the failure screen, built under the
// screen canvas. Each is a dim overlay and a card that grows in; numbers are reference-canvas units.
namespace eng {
class GameObject;
}
class CoinOfferUI;
class LevelFailUI;
class LifeOutUI;
class MoreHintUI;
class TimeOutUI;

namespace serpentine {

LifeOutUI* BuildLifeOutPopup(eng::GameObject* canvas);
TimeOutUI* BuildTimeOutPopup(eng::GameObject* canvas);
MoreHintUI* BuildMoreHintPopup(eng::GameObject* canvas);
LevelFailUI* BuildLevelFailPopup(eng::GameObject* canvas);
// The coin purse's offer, on the rescue popups' shape: one advert button and the close button.
CoinOfferUI* BuildCoinOfferPopup(eng::GameObject* canvas);

}  // namespace serpentine
