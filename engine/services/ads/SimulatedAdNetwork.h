#pragma once
// The simulated ad network behind our ads SDK: it answers consent requests, the SDK start and ad loads,
// serves house advertisements that the engine draws (AdsOverlay), and fires the advertisements' events.
//
// Threads. Every SDK call is made on the main thread. The network answers on its own worker thread, as
// a real SDK does, so whoever hands an answer to the game must first hand it to the main loop (see
// MainThreadHandoff.h). Latency is counted in the engine's unscaled time: at the start of each frame
// the network gives the worker every answer that has come due and waits until the worker has delivered
// them, so a headless run sees the same answers in the same frames every time while the delivery itself
// still happens on the other thread.
//
// State that the game reads back (consent status, an ad's readiness) changes on the main thread, in the
// frame its answer comes due, before the answer is delivered.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/EngineService.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"

namespace eng {
class Engine;
class KeyValueStore;
}  // namespace eng

namespace eng::ads {

class AdsOverlay;
class BannerView;
class FullScreenAd;
class InterstitialAd;
class RewardedAd;

enum class AdFormat { Banner, Interstitial, Rewarded };
const char* AdFormatName(AdFormat f);

// The network's published test unit identifiers: always accepted for their own format.
inline constexpr const char* kTestBannerUnitId = "simnet-test/banner/1000000001";
inline constexpr const char* kTestInterstitialUnitId = "simnet-test/interstitial/1000000002";
inline constexpr const char* kTestRewardedUnitId = "simnet-test/rewarded/1000000003";
const char* TestUnitId(AdFormat format);
// A unit identifier the network serves: a test identifier of that format, or a publisher's unit
// "simnet-pub-<digits>/<digits>" (any format). Anything else is refused with an error answer.
bool IsServedUnitId(AdFormat format, std::string_view unitId);

// Failures the network can be told to produce (command line --ads-fail, or tests).
enum class Failure {
  ConsentUpdate,   // the consent update answers with an error
  ConsentSilent,   // the consent update never answers
  ConsentForm,     // the consent form answers with an error
  PrivacyForm,     // the privacy-options form answers with an error
  BannerLoad,      // banner loads fail
  InterstitialLoad,
  RewardedLoad,
  Show,            // full-screen advertisements fail to open
};
// "consent-update", "consent-silent", "consent-form", "privacy-form", "banner", "interstitial",
// "rewarded", "show".
const char* FailureName(Failure f);
std::optional<Failure> FailureFromName(std::string_view name);
// A comma-separated list of failure names; false with *bad set to the first unknown name.
bool ParseFailures(std::string_view list, std::set<Failure>* out, std::string* bad);

// Where the simulated user is, for the consent module: consent forms are required in the European
// Economic Area (unless a debug geography of the request says otherwise).
enum class ConsentRegion { Elsewhere, EEA };

struct NetworkConfig {
  double latency = 0.3;    // seconds (unscaled engine time) before each answer
  double fillRate = 1.0;   // share of loads that are filled, 0 to 1
  uint32_t seed = 1;       // seed of the network's own fill draws (not the game's random source)
  std::set<Failure> failures;
  ConsentRegion region = ConsentRegion::Elsewhere;
  double interstitialCloseDelay = 5.0;  // seconds before an interstitial's close button appears
  double rewardedDuration = 15.0;       // seconds a rewarded showing runs to earn its reward
};

enum class FormKind { Consent, PrivacyOptions };

// A full-screen showing in progress (what AdsOverlay draws).
struct Showing {
  AdFormat format = AdFormat::Interstitial;
  std::shared_ptr<FullScreenAd> ad;
  int creative = 0;      // which house advertisement
  double elapsed = 0;    // seconds since it opened
  bool rewardEarned = false;
  std::function<void(Reward)> rewardCallback;  // rewarded only
};

// A consent or privacy-options form on screen.
struct OpenForm {
  FormKind kind = FormKind::Consent;
  std::function<void(std::optional<FormError>)> answer;
};

// One house advertisement: what the overlay draws for a creative index.
struct HouseAd {
  const char* title;
  const char* line;
  const char* cta;
  const char* rating;  // its store score, "4.8"
  uint32_t color;      // 0xRRGGBB, the advertisement's own accent
};
const std::vector<HouseAd>& HouseAds();

class SimulatedAdNetwork final : public EngineService {
 public:
  // Made on first use; makes the engine's interface service first, so the interface reads each frame's
  // pointer before the network blocks it under a full-screen showing or a form.
  SimulatedAdNetwork();
  ~SimulatedAdNetwork() override;
  SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
  SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

  // The network of the current engine (created on first use).
  static SimulatedAdNetwork& Get();

  void Configure(NetworkConfig config);
  const NetworkConfig& config() const { return config_; }
  void SetFailure(Failure f, bool on);
  bool Fails(Failure f) const { return config_.failures.count(f) != 0; }

  // --- consent module (main thread)
  void RequestConsentInfoUpdate(const ConsentRequestParameters& params,
                                std::function<void(std::optional<FormError>)> answer);
  void LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> answer);
  void ShowPrivacyOptionsForm(std::function<void(std::optional<FormError>)> answer);
  ConsentStatus consentStatus() const { return consentStatus_; }
  PrivacyOptionsRequirementStatus privacyOptionsStatus() const { return privacyStatus_; }
  bool CanRequestAds() const;
  // The user's stored choice: none before one was made. Kept in "consent.txt" in the data folder.
  std::optional<bool> storedConsent() const;
  void ResetConsent();  // forgets the stored choice and the statuses (a fresh install)
  // Stores a choice as if the user had made it (none: forgets it), before the consent step asks (a
  // replay sets up the consent a recorded level was played with).
  void SetStoredConsent(std::optional<bool> consent);

  // --- SDK start and loads (main thread)
  void Start(std::function<void(InitializationStatus)> answer);
  int startRequests() const { return startRequests_; }
  void LoadBanner(const std::shared_ptr<BannerView>& banner);
  void LoadFullScreen(AdFormat format, std::string unitId,
                      std::function<void(std::shared_ptr<FullScreenAd>, std::optional<LoadAdError>)> answer);
  void Show(const std::shared_ptr<FullScreenAd>& ad, std::function<void(Reward)> rewardCallback);
  void RegisterBanner(const std::shared_ptr<BannerView>& banner);
  void UnregisterBanner(const BannerView* banner);
  void RecordBannerImpression(const std::shared_ptr<BannerView>& banner);

  // --- what is on screen (main thread; AdsOverlay draws it)
  // The banner drawn at the bottom: the newest created banner that is loaded and not hidden.
  std::shared_ptr<BannerView> visibleBanner() const;
  const std::optional<Showing>& showing() const { return showing_; }
  const std::optional<OpenForm>& form() const { return form_; }
  // A full-screen advertisement or a form covers the screen: nothing under it gets input.
  bool modalOpen() const { return showing_.has_value() || form_.has_value(); }
  bool closeAvailable() const;      // the showing's close button is shown
  double secondsLeft() const;       // of the interstitial's close delay or the rewarded countdown

  // --- what the user does (main thread; AdsOverlay calls these for taps, tests call them directly)
  void CloseShowing();              // ignored while the close button is not available
  void ClickShowing();              // the advertisement itself was tapped
  void ClickBanner();
  void AnswerForm(bool consent);    // "Consent" (true) or "Do not consent" (false)
  // Closes the privacy-options form without a new choice (a clean answer); the consent form has no
  // way out but an answer, so it stays.
  void DismissForm();

  // --- records for tests and tools (main thread)
  struct LoadRecord {
    AdFormat format;
    std::string unitId;
  };
  const std::vector<LoadRecord>& loads() const { return loads_; }
  std::optional<ConsentRequestParameters> lastConsentRequest() const { return lastConsentRequest_; }
  // Answers still waiting for their time (held ones included).
  size_t pendingAnswers() const;
  // Holds every consent answer until ReleaseConsentAnswers (a consent module that answers late).
  void HoldConsentAnswers(bool hold);
  void ReleaseConsentAnswers();
  // Deliveries the worker made, and how many of them ran on the main thread (always 0).
  long deliveries() const { return deliveries_.load(); }
  long deliveriesOnMainThread() const { return deliveriesOnMain_.load(); }

  void OnBeginFrame() override;
  // A phone suspends the game under a full-screen advertisement or a form: from the frame after one
  // opens until the frame after it closes, the game's scaled clock stands still (TimeState::held), so
  // no countdown, tween or timed routine of the game moves behind it. The network itself and what it
  // draws count unscaled time.
  void OnEndFrame() override;

 private:
  struct Pending {
    double due;
    uint64_t seq;
    bool consent;                   // a consent answer (held while consent answers are held)
    std::function<void()> commit;   // main thread, when due
    std::function<void()> deliver;  // worker thread, right after
  };
  void Schedule(double delay, bool consent, std::function<void()> commit, std::function<void()> deliver);
  void EnsureWorker();
  void WorkerLoop();
  void Advance(double dt);
  void CoverTheGame();
  void Deliver(double now);
  KeyValueStore& consentStore();
  void FireEvent(const std::shared_ptr<FullScreenAd>& ad, std::function<void(FullScreenAd&)> fire);
  int NextCreative();

  Engine* engine_ = nullptr;
  NetworkConfig config_;
  std::mt19937 rng_;
  std::thread::id mainThread_;

  // main-thread state
  std::vector<Pending> pending_;
  uint64_t nextSeq_ = 1;
  bool holdConsent_ = false;
  double lastTime_ = 0;
  ConsentStatus consentStatus_ = ConsentStatus::Unknown;
  PrivacyOptionsRequirementStatus privacyStatus_ = PrivacyOptionsRequirementStatus::Unknown;
  std::unique_ptr<KeyValueStore> consentStore_;
  int startRequests_ = 0;
  std::vector<std::weak_ptr<BannerView>> banners_;
  std::optional<Showing> showing_;
  std::optional<OpenForm> form_;
  std::vector<LoadRecord> loads_;
  std::optional<ConsentRequestParameters> lastConsentRequest_;
  Ref<AdsOverlay> overlay_;
  bool blockedLastFrame_ = false;
  bool modalLastFrame_ = false;
  int creativeCounter_ = 0;
  uint64_t responseCounter_ = 0;

  // the worker
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::function<void()>> ready_;
  bool busy_ = false;
  bool stop_ = false;
  std::atomic<long> deliveries_{0};
  std::atomic<long> deliveriesOnMain_{0};
};

}  // namespace eng::ads
