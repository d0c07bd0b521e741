#pragma once
// Small steps the win screen, the coin counter and the rescue popups share: sounds through the sound
// manager, the registry through the game manager, the rewarded advertisement, the toast, and the look of
// an advert button (blue when an advertisement is ready, grey otherwise). Every step tests that its
// target exists and skips itself when it does not.
#include <functional>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/services/ads/AdTypes.h"

namespace eng {
class Button;
}
class CoinUI;
class GameUI;
class SoundManager;
class UIManager;

namespace screens {

// Every rescue bought with coins costs this much.
inline constexpr int kRescuePrice = 300;

// Plays one of the sound manager's clips at volume 1, when the sound manager exists.
void PlaySound(eng::AudioClipPtr SoundManager::*clip);
void PlayButtonClick();

// The game manager's registry, or null without a game manager or registry.
UIManager* Registry();

// The registry's HUD and coin counter, or null.
GameUI* Hud();
CoinUI* CoinCounter();
// The coin counter's panel show and hide, and its refresh; skipped without one.
void ShowCoinCounter();
void HideCoinCounter();
void RefreshCoinCounter();
// Hides every open screen over the board (win screen, rescue, failure and pause popups) at once, for the
// developer keys and the auto-player, which jump to a level without going through a screen's buttons.
void CloseOpenScreens();
// Starts the HUD's countdown when time is left and it is not running (skipped without a HUD).
void StartCountdownIfTimeLeft();

// Whether the ads controller holds a rewarded advertisement that can be shown now.
bool RewardedAdReady();
// Shows the rewarded advertisement with onEarned as its reward callback (run on the main loop, once,
// only when the player watches to the end) when one is ready; otherwise nothing happens, no message is
// written, and false is returned.
bool ShowRewardedAd(std::function<void(const eng::ads::Reward&)> onEarned);

// The toast with its automatic hide, when the scene has one.
void ShowToast(const std::string& message);

// Blue advert art while an advertisement is ready, grey art otherwise. The button stays pressable (a
// press with nothing ready simply does nothing), only its look tells the player.
void ShowAdButtonReady(eng::Button* button, bool ready);

}  // namespace screens
