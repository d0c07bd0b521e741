#pragma once
// The game's single advertising component. On its first frame it asks the consent module for the
// user's consent (showing the consent form when one is required), starts the ads SDK exactly once
// (at the latest 3 seconds later, whatever consent says), and loads one banner, one interstitial and
// one rewarded advertisement. Full-screen advertisements are loaded again as soon as one is closed.
//
// Every answer and event of the SDK arrives on the SDK's worker thread and is handed to the main loop
// before it touches the controller or the game; a controller destroyed in between is never called.
//
// For the popups: a rewarded advertisement is ready exactly when IsRewardedVideoAvailable() (rewardedAd
// held and its CanShowAd()); then ShowRewardAd(action) runs action once, on the main thread, if and
// only if the player watches to the end.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"
#include "engine/services/ads/BannerView.h"
#include "engine/services/ads/FullScreenAd.h"

class AdsControl : public eng::Behaviour<AdsControl> {
 public:
  static constexpr const char* kShowAdsKey = "ShowAds";
  static constexpr float kConsentFallbackSeconds = 3.0f;

  // --- fields, in declaration order
  bool useTestAds = false;  // every load uses the network's test unit of its format
  std::string Android_AppID;
  std::string IOS_AppID;
  std::string Android_Banner_Key;
  std::string IOS_Banner_Key;
  std::string Android_Interestital_Key;
  std::string IOS_Interestital_Key;
  std::string Android_RW_Key;
  std::string IOS_RW_Key;
  std::shared_ptr<eng::ads::BannerView> bannerView;
  std::shared_ptr<eng::ads::InterstitialAd> interstitialAd;
  std::shared_ptr<eng::ads::RewardedAd> rewardedAd;  // read by the rescue popups and the win screen
  bool enableConsentDebugging = false;
  std::string consentTestDeviceID = "3F6A9C21D04B4E8E9A7B5C1D2E3F4051";  // hashed id of a test device
  bool adsInitialized = false;  // the SDK start was requested; a second start is refused

  // The one live controller, or null (set by the creation step).
  static AdsControl* Instance() { return instance.get(); }

  // --- hooks
  void Awake() override;  // takes the single-instance slot and survives scene changes, or removes a copy
  void Start() override;  // the consent flow and its fallback timer
  void OnDestroy() override;

  // --- consent and start
  void OnConsentInfoUpdated(std::optional<eng::ads::FormError> consentError);
  void OnConsentFormDismissed(std::optional<eng::ads::FormError> formError);
  void InitializeAds();
  void HandleInitCompleteAction(const eng::ads::InitializationStatus& status);

  // --- banner
  void CreateBannerView();
  void LoadBannerAd();
  void ShowBannerAd();
  void HideBannerAd();
  void DestroyBannerAd();

  // --- interstitial
  void LoadInterstitialAd();
  void ShowInterstitialAd();
  // The offer after a level clear: of every three offers the third shows the interstitial when ready.
  // The counter is written to the store without a save of its own. With canShowNow false (the screen
  // it was asked for has gone) the offer still counts, but one that is due is kept for the next offer.
  void ShowInterstital(bool canShowNow = true);
  void DestroyInterstitialAd();

  // --- rewarded
  void LoadRewardAd();
  // Shows the rewarded advertisement when ready; showRewardAdConplete runs (on the main thread) once if
  // the player earns the reward, never otherwise. Not ready: an error line and nothing else.
  void ShowRewardAd(std::function<void(const eng::ads::Reward&)> showRewardAdConplete);
  void DestroyRewardAd();
  bool IsRewardedVideoAvailable() const;

  // --- privacy options (settings popup)
  bool IsPrivacyOptionsRequired() const;
  void ShowPrivacyOptionsForm();

 private:
  static eng::Ref<AdsControl> instance;
  eng::Routine InitializeAdsFallback();
  void AttachBannerHandlers();
  void AttachInterstitialHandlers(const std::shared_ptr<eng::ads::InterstitialAd>& ad);
  void AttachRewardedHandlers(const std::shared_ptr<eng::ads::RewardedAd>& ad);
  // f wrapped so that, whatever thread the SDK calls it on, it runs on the main loop while this
  // controller is alive.
  template <class... Args>
  std::function<void(Args...)> OnMain(std::function<void(std::type_identity_t<Args>...)> f);
};
