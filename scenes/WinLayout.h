#pragma once
// The win screen and the coin counter, built under the screen canvas. Numbers are reference-canvas units.
namespace eng {
class GameObject;
}
class CoinUI;
class WinUI;

namespace serpentine {

// The "WinUI" panel: dim overlay, confetti, the card with the level, the reward and the next and
// double buttons, and the round home button on the card's lower edge.
WinUI* BuildWinScreen(eng::GameObject* canvas);
// The "CoinUI" panel: the coin purse on a dark pill at the top left, with its plus button.
CoinUI* BuildCoinCounter(eng::GameObject* canvas);

}  // namespace serpentine
