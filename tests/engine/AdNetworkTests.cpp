// The simulated ad network and the SDK surface over it: where and when answers arrive, unit
// identifiers, fill, the consent module's statuses and its own durable file, showings and events.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <thread>

#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/ads/BannerView.h"
#include "engine/services/ads/FullScreenAd.h"
#include "engine/services/ads/MainThreadHandoff.h"
#include "engine/services/ads/MobileAds.h"
#include "engine/services/ads/SimulatedAdNetwork.h"

namespace {

namespace ads = eng::ads;

// Ad loads, consent requests and showings are driven through a simulated network whose clock is
// the engine's, so stepping frames decides when answers arrive. A request is answered on a worker
// thread once the latency has passed, and HandOff carries an answer to the main thread for as long
// as its target object lives. The network is one shared object, so Fresh configures it again along
// with each new engine. Most waits are 20 frames, a third of a second, which is longer than the
// latency of a quarter.
struct Anchor : eng::Behaviour<Anchor> {};

class AdNetworkTest : public testsupport::EngineTest {
 protected:
  void SetUp() override { Fresh({}); }
  // May be called again within a test. The old engine goes before the new one is made on the same
  // data folder, so files written there, such as the consent file, are still present for the next
  // engine. The latency is set here over whatever the caller passed: 0.25 s, or 15 frames.
  void Fresh(ads::NetworkConfig net) {
    engine_.reset();
    eng::EngineConfig config;
    config.dataDir = dataDir_.str();
    MakeEngine(config);
    net.latency = 0.25;
    network().Configure(net);
  }
  ads::SimulatedAdNetwork& network() { return ads::SimulatedAdNetwork::Get(); }
  testsupport::TempDir dataDir_;
};

TEST_F(AdNetworkTest, AnswersComeOnTheWorkerAfterTheLatencyAndTheHandOffBringsThemToMain) {
  auto* anchor = engine().tree().CreateGameObject("Anchor")->AddComponent<Anchor>();
  const auto mainThread = std::this_thread::get_id();
  std::thread::id answeredOn, handedTo;
  int handed = 0;
  std::shared_ptr<ads::InterstitialAd> loaded;
  // The returned function may be called from the worker; the inner callback then runs on the main
  // thread, provided the anchor still exists.
  auto onMain = ads::HandOff(engine(), eng::Ref<Anchor>(anchor),
                             std::function<void(std::shared_ptr<ads::InterstitialAd>, std::optional<ads::LoadAdError>)>(
                                 [&](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> e) {
                                   handedTo = std::this_thread::get_id();
                                   ++handed;
                                   EXPECT_FALSE(e);
                                   loaded = ad;
                                 }));
  ads::InterstitialAd::Load(ads::kTestInterstitialUnitId, {},
                            [&](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> e) {
                              // This runs on the worker, so it only notes the thread and passes
                              // the answer on; the checks on the ad are left to the main thread.
                              answeredOn = std::this_thread::get_id();
                              onMain(std::move(ad), std::move(e));
                            });
  Step(14);  // 0.23 s
  EXPECT_EQ(handed, 0);
  // Sixteen frames in all make 0.27 s, just past the latency.
  Step(2);
  ASSERT_EQ(handed, 1);
  EXPECT_NE(answeredOn, mainThread);
  EXPECT_EQ(handedTo, mainThread);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->CanShowAd());
  EXPECT_EQ(network().deliveriesOnMainThread(), 0);

  // A target destroyed before its answer is handed over is never called.
  ads::RewardedAd::Load(ads::kTestRewardedUnitId, {}, [&, onMain](std::shared_ptr<ads::RewardedAd>, std::optional<ads::LoadAdError> e) {
    // The hand-off was made for interstitials, so the rewarded ad cannot be passed through it; all
    // that matters is whether the call gets through.
    onMain(nullptr, e);
  });
  // The load is already under way when its target goes. The 30 frames that follow are twice the
  // latency, so the answer has had time to come and be dropped.
  eng::Destroy(anchor->gameObject());
  Step(30);
  EXPECT_EQ(handed, 1);
}

TEST_F(AdNetworkTest, UnitIdentifiersAndFill) {
  // A test unit is served only for its own format. Other identifiers need digits both after
  // "simnet-pub-" and after the slash, so "48x" and an empty last part are refused.
  struct Case {
    ads::AdFormat format;
    const char* unitId;
    bool served;
  } cases[] = {
      {ads::AdFormat::Banner, ads::kTestBannerUnitId, true},
      {ads::AdFormat::Interstitial, ads::kTestInterstitialUnitId, true},
      {ads::AdFormat::Rewarded, ads::kTestRewardedUnitId, true},
      {ads::AdFormat::Rewarded, ads::kTestInterstitialUnitId, false},  // another format's test unit
      {ads::AdFormat::Banner, "simnet-pub-4810290117/3001", true},
      {ads::AdFormat::Banner, "simnet-pub-4810290117/", false},
      {ads::AdFormat::Banner, "simnet-pub-48x/1", false},
      {ads::AdFormat::Banner, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ads::IsServedUnitId(c.format, c.unitId), c.served) << c.unitId;

  // Fill is drawn from the network's own seeded source: the same seed fills the same loads.
  auto fills = [&](uint32_t seed) {
    ads::NetworkConfig net;
    net.fillRate = 0.5;
    net.seed = seed;
    // A new engine and configuration restart the random source from the seed; without that, the
    // second run would carry on from where the first stopped.
    Fresh(net);
    std::vector<bool> filled;
    std::vector<std::string> errors;
    for (int i = 0; i < 20; ++i)
      ads::InterstitialAd::Load(ads::kTestInterstitialUnitId, {},
                                [&](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> e) {
                                  // On the worker; the main thread waits for it before going on.
                                  filled.push_back(ad != nullptr);
                                  if (e) errors.push_back(e->message);
                                });
    Step(20);
    EXPECT_EQ(filled.size(), 20u);
    for (const auto& e : errors) EXPECT_EQ(e, "No fill");
    return filled;
  };
  auto a = fills(3);
  EXPECT_EQ(a, fills(3));
  // Both outcomes must occur, or two runs that filled everything, or nothing, would compare equal
  // and prove little about the seed.
  EXPECT_NE(std::count(a.begin(), a.end(), true), 0);
  EXPECT_NE(std::count(a.begin(), a.end(), false), 0);
}

TEST_F(AdNetworkTest, FailureNamesParseAndABadNameIsReported) {
  std::set<ads::Failure> f;
  std::string bad;
  EXPECT_TRUE(ads::ParseFailures("consent-silent,banner,show", &f, &bad));
  EXPECT_EQ(f, (std::set<ads::Failure>{ads::Failure::ConsentSilent, ads::Failure::BannerLoad, ads::Failure::Show}));
  // One unknown name fails the whole list, and that name is handed back for the message.
  EXPECT_FALSE(ads::ParseFailures("banner,bannr", &f, &bad));
  EXPECT_EQ(bad, "bannr");
}

TEST_F(AdNetworkTest, ConsentStatusesByRegionAndAChoiceKeptInItsOwnFile) {
  // The last case shows that the two statuses are separate: under the age of consent in the EEA no
  // consent is required and ads may be requested, yet the privacy options are still required.
  struct Case {
    ads::ConsentRegion region;
    bool underAge;
    ads::ConsentStatus status;
    ads::PrivacyOptionsRequirementStatus privacy;
    bool canRequest;
  } cases[] = {
      {ads::ConsentRegion::Elsewhere, false, ads::ConsentStatus::NotRequired,
       ads::PrivacyOptionsRequirementStatus::NotRequired, true},
      {ads::ConsentRegion::EEA, false, ads::ConsentStatus::Required, ads::PrivacyOptionsRequirementStatus::Required,
       false},
      {ads::ConsentRegion::EEA, true, ads::ConsentStatus::NotRequired, ads::PrivacyOptionsRequirementStatus::Required,
       true},
  };
  for (const Case& c : cases) {
    ads::NetworkConfig net;
    net.region = c.region;
    Fresh(net);
    // The requirement stays unknown until an update has been answered, even though the region is
    // already configured.
    EXPECT_EQ(ads::ConsentInformation::GetPrivacyOptionsRequirementStatus(), ads::PrivacyOptionsRequirementStatus::Unknown);
    ads::ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = c.underAge;
    bool answered = false;
    // Becomes true only for an answer without an error, so both a missing answer and a failed one
    // are caught below.
    ads::ConsentInformation::Update(request, [&](std::optional<ads::FormError> e) { answered = !e; });
    Step(20);
    EXPECT_TRUE(answered);
    EXPECT_EQ(ads::ConsentInformation::GetConsentStatus(), c.status);
    EXPECT_EQ(ads::ConsentInformation::GetPrivacyOptionsRequirementStatus(), c.privacy);
    EXPECT_EQ(ads::ConsentInformation::CanRequestAds(), c.canRequest);
  }

  // A malformed test-device id in the debug settings is an error answer.
  ads::ConsentRequestParameters debug;
  debug.consentDebugSettings = ads::ConsentDebugSettings{ads::DebugGeography::EEA, {"not-a-hashed-id"}};
  std::optional<ads::FormError> error;
  ads::ConsentInformation::Update(debug, [&](std::optional<ads::FormError> e) { error = e; });
  Step(20);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Invalid hashed test device identifier: not-a-hashed-id");

  // A damaged consent file is kept aside; the user is simply asked again.
  std::ofstream(dataDir_.path() / "consent.txt") << "garbage\n";
  ads::NetworkConfig eea;
  eea.region = ads::ConsentRegion::EEA;
  // The garbage must be on disk before this call, which makes the engine and network that find it.
  Fresh(eea);
  // An empty optional means that no choice is stored, which differs from a stored refusal.
  EXPECT_FALSE(network().storedConsent());
  ads::ConsentInformation::Update({}, [](std::optional<ads::FormError>) {});
  Step(20);
  // The form is asked for only after the update has been answered, since the update is what
  // establishes that consent is required.
  ads::ConsentForm::LoadAndShowConsentFormIfRequired([](std::optional<ads::FormError>) {});
  Step(20);
  ASSERT_TRUE(network().form());
  network().AnswerForm(true);
  // Compared with a filled optional because testing it for truth would only show that some answer
  // was stored, not that it was yes.
  EXPECT_EQ(network().storedConsent(), std::optional<bool>(true));
  bool setAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir_.path()))
    setAside |= entry.path().filename().string().rfind("consent.txt.damaged-", 0) == 0;
  EXPECT_TRUE(setAside);
}

TEST_F(AdNetworkTest, RewardOnlyAtTheEndAndNoEventsAfterDestroy) {
  std::shared_ptr<ads::RewardedAd> ad;
  ads::RewardedAd::Load(ads::kTestRewardedUnitId, {}, [&](std::shared_ptr<ads::RewardedAd> a, std::optional<ads::LoadAdError>) { ad = a; });
  Step(20);
  ASSERT_TRUE(ad);
  // Atomic because the ad's events may arrive on the worker while the test reads the counts on the
  // main thread.
  std::atomic<int> rewards{0}, closed{0};
  ad->OnAdFullScreenContentClosed = [&] { ++closed; };
  ad->Show([&](ads::Reward) { ++rewards; });
  EXPECT_FALSE(ad->CanShowAd());
  ASSERT_TRUE(network().showing());
  // Fourteen seconds of frames leave one second, so the showing lasts 15 s; the reward must not
  // come before that.
  Step(60 * 14);
  EXPECT_NEAR(network().secondsLeft(), 1.0, 0.05);
  EXPECT_EQ(rewards.load(), 0);
  // One frame more than the second that is left, to be past the end.
  Step(61);
  EXPECT_EQ(rewards.load(), 1);
  // Two further seconds show that the reward is given once, not on every frame after the end.
  Step(120);
  EXPECT_EQ(rewards.load(), 1);
  // Destroyed while on screen: taken down, no closed event.
  ad->Destroy();
  Step(2);
  EXPECT_FALSE(network().showing());
  EXPECT_EQ(closed.load(), 0);

  // A banner destroyed before its load answers fires nothing.
  auto banner = ads::BannerView::Create(ads::kTestBannerUnitId, ads::AdSize::Banner(), ads::AdPosition::Bottom);
  std::atomic<int> bannerEvents{0};
  banner->OnBannerAdLoaded = [&] { ++bannerEvents; };
  banner->LoadAd({});
  // Destroyed with no frame stepped since the load, so the answer is still pending.
  banner->Destroy();
  Step(30);
  EXPECT_EQ(bannerEvents.load(), 0);
  EXPECT_FALSE(network().visibleBanner());
}

TEST_F(AdNetworkTest, AWindowSleepingBetweenFramesWakesForAnswersAndWhileAShowingRuns) {
  // NextWakeTime is a point on the engine's clock, so the current time is taken off to get the
  // length of the sleep. Infinity means nothing is due.
  auto wakeIn = [&] { return engine().NextWakeTime() - engine().time().time; };
  Step(1);
  EXPECT_TRUE(std::isinf(wakeIn()));  // nothing asked: an idle game is not woken
  std::shared_ptr<ads::InterstitialAd> ad;
  ads::InterstitialAd::Load(ads::kTestInterstitialUnitId, {},
                            [&](std::shared_ptr<ads::InterstitialAd> a, std::optional<ads::LoadAdError>) { ad = a; });
  // The wake is set as soon as the load is asked for, before another frame runs, and falls exactly
  // when the answer is due.
  EXPECT_NEAR(wakeIn(), 0.25, 1e-6);
  Step(20);
  ASSERT_TRUE(ad);
  Step(1);
  EXPECT_TRUE(std::isinf(wakeIn()));
  ad->Show();
  Step(1);
  // An upper limit: while the ad shows, the window must wake at least 30 times a second, and may
  // do so more often.
  EXPECT_LE(wakeIn(), 1.0 / 30.0 + 1e-6);  // the countdown moves on without input
}

}  // namespace
