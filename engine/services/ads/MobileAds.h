#pragma once
// The ads SDK's general calls and its consent module, over the current engine's ad network.
// Call on the main thread. Answers are invoked on the SDK's worker thread: hand them to the main loop
// (MainThreadHandoff.h) before they touch the game.
#include <functional>
#include <optional>

#include "engine/services/ads/AdTypes.h"

namespace eng::ads {

namespace MobileAds {
// Whether the app pauses while in the background on iOS; recorded, nothing else on the desktop.
void SetiOSAppPauseOnBackground(bool pause);
bool iOSAppPauseOnBackground();
// Starts the SDK; answers once with the initialisation status.
void Initialize(std::function<void(InitializationStatus)> onComplete);
// The SDK's main-thread executor: runs action on the main thread during the next frame update.
void RunOnMainThread(std::function<void()> action);
}  // namespace MobileAds

namespace ConsentInformation {
// Updates the consent information; answers once, with an error or with none.
void Update(const ConsentRequestParameters& request, std::function<void(std::optional<FormError>)> onUpdated);
bool CanRequestAds();
ConsentStatus GetConsentStatus();
PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus();
// Forgets the user's choice (a fresh install, or a "reset" in a debug menu).
void Reset();
}  // namespace ConsentInformation

namespace ConsentForm {
// Shows the consent form when the consent information says one is required; answers once, when the
// form is dismissed or at once when none is needed, with an error or with none.
void LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> onDismissed);
// Shows the privacy-options form; answers with an error (also when privacy options are not required)
// or with none when the user has made a choice.
void ShowPrivacyOptionsForm(std::function<void(std::optional<FormError>)> onDismissed);
}  // namespace ConsentForm

}  // namespace eng::ads
