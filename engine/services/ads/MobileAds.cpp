/*
 * Gives the SDK's start, consent and form calls as free functions over the current engine's ad
 * network. Apart from the iOS pause flag, no state is kept here: callbacks are moved on to the
 * network, and status questions are answered from its present values. Those values change when an
 * update's answer falls due, so a status read straight after Update is still the old one.
 */
#include "engine/services/ads/MobileAds.h"

#include "engine/core/Engine.h"
#include "engine/services/ads/SimulatedAdNetwork.h"

namespace eng::ads {

namespace {
bool g_pauseOnBackground = false;
}

void MobileAds::SetiOSAppPauseOnBackground(bool pause) { g_pauseOnBackground = pause; }
bool MobileAds::iOSAppPauseOnBackground() { return g_pauseOnBackground; }

void MobileAds::Initialize(std::function<void(InitializationStatus)> onComplete) {
  SimulatedAdNetwork::Get().Start(std::move(onComplete));
}

void MobileAds::RunOnMainThread(std::function<void()> action) {
  // An empty action is dropped here, because calling an empty std::function on the main loop would
  // throw.
  if (action) Engine::Current().PostToMainThread(std::move(action));
}

void ConsentInformation::Update(const ConsentRequestParameters& request,
                                std::function<void(std::optional<FormError>)> onUpdated) {
  SimulatedAdNetwork::Get().RequestConsentInfoUpdate(request, std::move(onUpdated));
}

bool ConsentInformation::CanRequestAds() { return SimulatedAdNetwork::Get().CanRequestAds(); }

ConsentStatus ConsentInformation::GetConsentStatus() { return SimulatedAdNetwork::Get().consentStatus(); }

PrivacyOptionsRequirementStatus ConsentInformation::GetPrivacyOptionsRequirementStatus() {
  return SimulatedAdNetwork::Get().privacyOptionsStatus();
}

void ConsentInformation::Reset() { SimulatedAdNetwork::Get().ResetConsent(); }

void ConsentForm::LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> onDismissed) {
  SimulatedAdNetwork::Get().LoadAndShowConsentFormIfRequired(std::move(onDismissed));
}

void ConsentForm::ShowPrivacyOptionsForm(std::function<void(std::optional<FormError>)> onDismissed) {
  SimulatedAdNetwork::Get().ShowPrivacyOptionsForm(std::move(onDismissed));
}

}  // namespace eng::ads
