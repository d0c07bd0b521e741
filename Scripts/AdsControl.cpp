/*
 * Runs the consent flow, starts the ads SDK and keeps a banner, an interstitial and a rewarded ad
 * for the game to show. Start sets off two paths, the consent answer and a timer, which both end
 * in InitializeAds; adsInitialized lets the first one through. When the SDK reports back, the
 * three ads are loaded, and closing a full-screen ad loads its successor. SDK callbacks go through
 * OnMain, so the ad members change on the main loop and need no lock.
 */
#include "AdsControl.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/services/ads/MainThreadHandoff.h"
#include "engine/services/ads/MobileAds.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/storage/KeyValueStore.h"

namespace ads = eng::ads;

eng::Ref<AdsControl> AdsControl::instance;

namespace {
// Gives an empty string when there is no response info, so the log lines can append it without a
// check.
std::string ResponseText(const std::optional<ads::ResponseInfo>& info) { return info ? info->ToString() : ""; }
}  // namespace

// type_identity_t keeps Args from being deduced from f. The caller names the types, as in
// OnMain<ads::AdValue>(...), and a plain lambda then converts to the std::function; OnMain<> is
// the form for events without arguments.
template <class... Args>
std::function<void(Args...)> AdsControl::OnMain(std::function<void(std::type_identity_t<Args>...)> f) {
  return ads::HandOff(eng::Engine::Current(), eng::Ref<AdsControl>(this), std::move(f));
}

// ---------------------------------------------------------------- lifecycle

void AdsControl::Awake() {
  // A second controller (the Game scene loaded again) removes itself; the first one keeps the slot.
  if (instance && instance.get() != this) {
    // The return matters as well: without it the copy would take over the slot and be marked to
    // survive scene changes.
    eng::Destroy(gameObject());
    return;
  }
  instance = this;
  eng::DontDestroyOnLoad(gameObject());
}

void AdsControl::OnDestroy() {
  // A copy that removes itself in Awake also gets here; the comparison keeps it from clearing the
  // slot that the first controller still holds.
  if (instance.get() == this) instance.reset();
}

void AdsControl::Start() {
  if (instance.get() != this) return;  // a copy on its way out asks nothing
  ads::MobileAds::SetiOSAppPauseOnBackground(true);
  eng::Log::Info("Starting consent flow.");
  ads::ConsentRequestParameters request;
  request.tagForUnderAgeOfConsent = false;
  // With debugging off the request carries no debug settings at all, so the forced EEA geography
  // and the test device id stay out of a normal run.
  if (enableConsentDebugging) {
    ads::ConsentDebugSettings debug;
    debug.debugGeography = ads::DebugGeography::EEA;
    debug.testDeviceHashedIds = {consentTestDeviceID};
    request.consentDebugSettings = debug;
  }
  ads::ConsentInformation::Update(
      request, OnMain<std::optional<ads::FormError>>([this](std::optional<ads::FormError> e) { OnConsentInfoUpdated(e); }));
  // Started alongside the consent request, not after its answer, so the three seconds run from
  // here and also cover an update that does not call back.
  StartRoutine(InitializeAdsFallback());
}

// ---------------------------------------------------------------- consent and start

void AdsControl::OnConsentInfoUpdated(std::optional<ads::FormError> consentError) {
  // An error skips the form and goes straight to the SDK start, so a failed consent update does
  // not leave the game without ads.
  if (consentError) {
    eng::Log::Warning("Consent info update error (will try to init ads anyway): " + consentError->ToString());
    InitializeAds();
    return;
  }
  eng::Log::Info("Consent info updated successfully.");
  ads::ConsentForm::LoadAndShowConsentFormIfRequired(
      OnMain<std::optional<ads::FormError>>([this](std::optional<ads::FormError> e) { OnConsentFormDismissed(e); }));
}

// Both outcomes go on to InitializeAds. If the player kept the form open past the fallback time,
// the SDK start was already requested and that call just logs and returns.
void AdsControl::OnConsentFormDismissed(std::optional<ads::FormError> formError) {
  if (formError)
    eng::Log::Warning("Consent form error (will try to init ads anyway): " + formError->ToString());
  else
    eng::Log::Info(std::string("Consent form handled. CanRequestAds: ") +
                   (ads::ConsentInformation::CanRequestAds() ? "True" : "False"));
  InitializeAds();
}

// A coroutine that polls until the SDK start is requested or the deadline passes. Begun at an
// unscaled time of 12.0 s, it waits until 15.0 s at the latest.
eng::Routine AdsControl::InitializeAdsFallback() {
  // Counted in real time: the consent form holds the game's clock while it is up (as a phone suspends
  // the game under it), and the fallback is there for a form or a module that does not answer. The wait
  // ends early once the SDK has been started.
  const double until = eng::Engine::Current().time().unscaledTime + kConsentFallbackSeconds;
  co_await eng::WaitUntil{[this, until] {
    return adsInitialized || eng::Engine::Current().time().unscaledTime >= until;
  }};
  // The wait ends for either of two reasons; this tells them apart, so the warning appears just
  // for a real timeout.
  if (adsInitialized) co_return;
  eng::Log::Warning("Consent did not answer within 3 seconds; initializing ads anyway.");
  InitializeAds();
}

// The single gate to the SDK start, reached from the consent error, the dismissed form and the
// timer. adsInitialized means that the start was requested, not that it finished, and nothing in
// this class sets it back to false.
void AdsControl::InitializeAds() {
  if (adsInitialized) {
    eng::Log::Info("Ads already initialized, skipping.");
    return;
  }
  // Set before the SDK answers, so that every later request is refused.
  adsInitialized = true;
  eng::Log::Info("Initializing the mobile ads SDK.");
  ads::MobileAds::Initialize(
      OnMain<ads::InitializationStatus>([this](ads::InitializationStatus s) { HandleInitCompleteAction(s); }));
}

void AdsControl::HandleInitCompleteAction(const ads::InitializationStatus&) {
  eng::Log::Info("Initialization complete.");
  eng::Ref<AdsControl> self(this);
  // The loads are queued for the main thread, so the controller may be destroyed before they run.
  // The lambda therefore holds a Ref and checks it instead of relying on this.
  ads::MobileAds::RunOnMainThread([self] {
    if (!self) return;
    self->LoadBannerAd();
    self->LoadInterstitialAd();
    self->LoadRewardAd();
  });
}

// ---------------------------------------------------------------- banner

void AdsControl::CreateBannerView() {
  eng::Log::Info("Creating banner view.");
  std::string unitId = useTestAds ? ads::kTestBannerUnitId : Android_Banner_Key;
  // A view still held is destroyed before it is replaced, so two banners do not end up on screen
  // together.
  if (bannerView) DestroyBannerAd();
  bannerView = ads::BannerView::Create(unitId, ads::AdSize::Banner(), ads::AdPosition::Bottom);
  AttachBannerHandlers();
  eng::Log::Info("Banner view created.");
}

// Must run after bannerView is set and before LoadAd, or an early load event would find no
// handler. CreateBannerView and LoadBannerAd keep that order.
void AdsControl::AttachBannerHandlers() {
  // The handler is stored inside the view itself. Capturing the shared_ptr would make the view own
  // itself and keep it alive after DestroyBannerAd; the weak one gives null then, and the log line
  // just has no response text.
  std::weak_ptr<ads::BannerView> weak = bannerView;
  bannerView->OnBannerAdLoaded = OnMain<>([this, weak] {
    auto b = weak.lock();
    eng::Log::Info("Banner view loaded an ad with response : " + ResponseText(b ? b->GetResponseInfo() : std::nullopt));
    // The banner appears as soon as an ad has loaded. If it was destroyed in the meantime,
    // ShowBannerAd finds no view and returns.
    ShowBannerAd();
  });
  bannerView->OnBannerAdLoadFailed = OnMain<ads::LoadAdError>([](ads::LoadAdError e) {
    eng::Log::Error("Banner view failed to load an ad with error : " + e.ToString());
  });
  bannerView->OnAdPaid = OnMain<ads::AdValue>(
      [](ads::AdValue v) { eng::Log::Info("Banner view paid {0} {1}.", v.value, v.currencyCode); });
  bannerView->OnAdImpressionRecorded =
      OnMain<>([] { eng::Log::Info("Banner view recorded an impression."); });
  bannerView->OnAdClicked = OnMain<>([] { eng::Log::Info("Banner view was clicked."); });
  bannerView->OnAdFullScreenContentOpened =
      OnMain<>([] { eng::Log::Info("Banner view full screen content opened."); });
  bannerView->OnAdFullScreenContentClosed =
      OnMain<>([] { eng::Log::Info("Banner view full screen content closed."); });
}

void AdsControl::LoadBannerAd() {
  // A view that already exists is reused, handlers included; a new one is made on the first load
  // or after DestroyBannerAd.
  if (!bannerView) CreateBannerView();
  ads::AdRequest request;
  eng::Log::Info("Loading banner ad.");
  bannerView->LoadAd(request);
}

void AdsControl::ShowBannerAd() {
  if (!bannerView) return;
  eng::Log::Info("Showing banner view.");
  bannerView->Show();
}

// Keeps the view, so ShowBannerAd can bring it back without a new load; DestroyBannerAd gives it
// up.
void AdsControl::HideBannerAd() {
  if (!bannerView) return;
  eng::Log::Info("Hiding banner view.");
  bannerView->Hide();
}

void AdsControl::DestroyBannerAd() {
  if (!bannerView) return;
  eng::Log::Info("Destroying banner view.");
  bannerView->Destroy();
  bannerView.reset();
}

// ---------------------------------------------------------------- interstitial

void AdsControl::LoadInterstitialAd() {
  // The old ad goes first, so interstitialAd stays empty until the load answers. In that time
  // ShowInterstitialAd logs that it is not ready and shows nothing.
  if (interstitialAd) DestroyInterstitialAd();
  eng::Log::Info("Loading interstitial ad.");
  ads::AdRequest request;
  std::string unitId = useTestAds ? ads::kTestInterstitialUnitId : Android_Interestital_Key;
  ads::InterstitialAd::Load(
      unitId, request,
      OnMain<std::shared_ptr<ads::InterstitialAd>, std::optional<ads::LoadAdError>>(
          [this](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> error) {
            // On an error or a null ad the slot is left as it is, and the next ad comes with the
            // next call of LoadInterstitialAd.
            if (error) {
              eng::Log::Error("Interstitial ad failed to load an ad with error : " + error->ToString());
              return;
            }
            if (!ad) {
              eng::Log::Error("Unexpected error: Interstitial load event fired with null ad and null error.");
              return;
            }
            eng::Log::Info("Interstitial ad loaded with response : " + ResponseText(ad->GetResponseInfo()));
            // Storing the ad and attaching its handlers happen in one main-loop callback, so game
            // code on that loop cannot show the ad before its handlers are in place.
            interstitialAd = ad;
            AttachInterstitialHandlers(ad);
          }));
}

void AdsControl::AttachInterstitialHandlers(const std::shared_ptr<ads::InterstitialAd>& ad) {
  ad->OnAdPaid = OnMain<ads::AdValue>(
      [](ads::AdValue v) { eng::Log::Info("Interstitial ad paid {0} {1}.", v.value, v.currencyCode); });
  ad->OnAdImpressionRecorded =
      OnMain<>([] { eng::Log::Info("Interstitial ad recorded an impression."); });
  ad->OnAdClicked = OnMain<>([] { eng::Log::Info("Interstitial ad was clicked."); });
  ad->OnAdFullScreenContentOpened =
      OnMain<>([] { eng::Log::Info("Interstitial ad full screen content opened."); });
  // An ad serves for one showing. Closing it loads the next, and that load first destroys the one
  // just closed, which is still held here.
  ad->OnAdFullScreenContentClosed = OnMain<>([this] {
    eng::Log::Info("Interstitial ad full screen content closed.");
    LoadInterstitialAd();
  });
  ad->OnAdFullScreenContentFailed = OnMain<ads::AdError>([](ads::AdError e) {
    eng::Log::Error("Interstitial ad failed to open full screen content with error : " + e.ToString());
  });
}

// Shows at once and leaves the offer counter alone; ShowInterstital is the counted way in.
void AdsControl::ShowInterstitialAd() {
  if (!interstitialAd || !interstitialAd->CanShowAd()) {
    eng::Log::Error("Interstitial ad is not ready yet.");
    return;
  }
  eng::Log::Info("Showing interstitial ad.");
  interstitialAd->Show();
}

// Counts offers in the store. From 0, the first offer stores 1, the second stores 2, and the third
// finds 2, stores 0 and shows the ad. A missing key reads as 0, so a new player starts at the
// beginning of a cycle.
void AdsControl::ShowInterstital(bool canShowNow) {
  int n = eng::Prefs::GetInt(kShowAdsKey, 0);
  // A counter below 0 (a hand-edited or damaged save) counts as 0, so the cycle of three is not stretched.
  if (n < 0) {
    eng::Log::Warning("Stored interstitial counter {0} is below 0; counting from 0", n);
    n = 0;
  }
  if (n <= 1) {
    eng::Prefs::SetInt(kShowAdsKey, n + 1);
    return;
  }
  // The counter is not touched here and stays at 2, so the next offer made with canShowNow true is
  // due straight away.
  if (!canShowNow) {
    eng::Log::Info("Interstitial ad due; kept for the next win screen.");
    return;
  }
  // Reset before the readiness check: a due offer that finds no ready ad is used up, and the next
  // one comes three offers later.
  eng::Prefs::SetInt(kShowAdsKey, 0);
  if (interstitialAd && interstitialAd->CanShowAd()) interstitialAd->Show();
}

void AdsControl::DestroyInterstitialAd() {
  if (!interstitialAd) return;
  eng::Log::Info("Destroying interstitial ad.");
  interstitialAd->Destroy();
  interstitialAd.reset();
}

// ---------------------------------------------------------------- rewarded

void AdsControl::LoadRewardAd() {
  // As with the interstitial, rewardedAd is empty from here until the load answers, and
  // IsRewardedVideoAvailable returns false meanwhile.
  if (rewardedAd) DestroyRewardAd();
  eng::Log::Info("Loading rewarded ad.");
  ads::AdRequest request;
  std::string unitId = useTestAds ? ads::kTestRewardedUnitId : Android_RW_Key;
  ads::RewardedAd::Load(unitId, request,
                        OnMain<std::shared_ptr<ads::RewardedAd>, std::optional<ads::LoadAdError>>(
                            [this](std::shared_ptr<ads::RewardedAd> ad, std::optional<ads::LoadAdError> error) {
                              if (error) {
                                eng::Log::Error("Rewarded ad failed to load an ad with error : " + error->ToString());
                                return;
                              }
                              if (!ad) {
                                eng::Log::Error("Unexpected error: Rewarded load event fired with null ad and null error.");
                                return;
                              }
                              eng::Log::Info("Rewarded ad loaded with response : " + ResponseText(ad->GetResponseInfo()));
                              rewardedAd = ad;
                              AttachRewardedHandlers(ad);
                            }));
}

void AdsControl::AttachRewardedHandlers(const std::shared_ptr<ads::RewardedAd>& ad) {
  ad->OnAdPaid = OnMain<ads::AdValue>(
      [](ads::AdValue v) { eng::Log::Info("Rewarded ad paid {0} {1}.", v.value, v.currencyCode); });
  ad->OnAdImpressionRecorded =
      OnMain<>([] { eng::Log::Info("Rewarded ad recorded an impression."); });
  ad->OnAdClicked = OnMain<>([] { eng::Log::Info("Rewarded ad was clicked."); });
  ad->OnAdFullScreenContentOpened =
      OnMain<>([] { eng::Log::Info("Rewarded ad full screen content opened."); });
  // Loads the successor on closing, whether or not the reward was earned; the reward itself
  // arrives through the callback given to Show.
  ad->OnAdFullScreenContentClosed = OnMain<>([this] {
    eng::Log::Info("Rewarded ad full screen content closed.");
    LoadRewardAd();
  });
  ad->OnAdFullScreenContentFailed = OnMain<ads::AdError>([](ads::AdError e) {
    eng::Log::Error("Rewarded ad failed to open full screen content with error : " + e.ToString());
  });
}

void AdsControl::ShowRewardAd(std::function<void(const ads::Reward&)> showRewardAdConplete) {
  // When no ad is ready the action is dropped without being called, so a caller that must react
  // should ask IsRewardedVideoAvailable first.
  if (!rewardedAd || !rewardedAd->CanShowAd()) {
    eng::Log::Error("Rewarded ad is not ready yet.");
    return;
  }
  eng::Log::Info("Showing rewarded ad.");
  // At most once per showing, even if the SDK were to report the reward twice.
  auto earned = std::make_shared<bool>(false);
  // The flag sits behind a shared_ptr because a std::function can be copied; copies of the
  // callback then share one flag, where a plain bool would be copied along with each. A new
  // showing gets a new flag.
  rewardedAd->Show(OnMain<ads::Reward>([earned, action = std::move(showRewardAdConplete)](ads::Reward r) {
    if (*earned) return;
    *earned = true;
    // An empty function is accepted: the ad still plays and the reward is simply not passed on.
    if (action) action(r);
  }));
}

void AdsControl::DestroyRewardAd() {
  if (!rewardedAd) return;
  eng::Log::Info("Destroying rewarded ad.");
  rewardedAd->Destroy();
  rewardedAd.reset();
}

// Makes the same test as ShowRewardAd, so a true answer holds for a show that follows directly.
bool AdsControl::IsRewardedVideoAvailable() const { return rewardedAd && rewardedAd->CanShowAd(); }

// ---------------------------------------------------------------- privacy options

bool AdsControl::IsPrivacyOptionsRequired() const {
  return ads::ConsentInformation::GetPrivacyOptionsRequirementStatus() ==
         ads::PrivacyOptionsRequirementStatus::Required;
}

void AdsControl::ShowPrivacyOptionsForm() {
  eng::Log::Info("Showing privacy options form.");
  // Not tied to this controller: the answer is logged even when the controller has gone meanwhile.
  ads::ConsentForm::ShowPrivacyOptionsForm(ads::HandOff(
      eng::Engine::Current(), std::function<void(std::optional<ads::FormError>)>([](std::optional<ads::FormError> e) {
        if (!e) return;
        std::string text = "Error showing privacy options form: " + e->ToString();
        AdsControl* live = AdsControl::Instance();
        // The controller is looked up when the answer arrives, as it may have gone. With no
        // controller or with test ads the failure is a warning; with live ads it is an error.
        if (!live || live->useTestAds)
          eng::Log::Warning(text);
        else
          eng::Log::Error(text);
      })));
}
