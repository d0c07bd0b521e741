// AdsControl over the simulated network: the consent flow and its 3-second fallback, the single SDK
// start, the three loads, the interstitial counter, rewarded showings, reloads, unit identifiers and
// the log lines at their levels.
#include <gtest/gtest.h>

#include <thread>

#include "../TestSupport.h"
#include "Scripts/AdsControl.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/services/ads/MobileAds.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/storage/KeyValueStore.h"

namespace {

using eng::Log::Level;
namespace ads = eng::ads;

// These texts are compared as whole lines, so a reworded log message in AdsControl has to be
// changed here too. The start line is counted to prove a single start.
constexpr const char* kStartLine = "Initializing the mobile ads SDK.";
// Logged when a consent answer arrives after the SDK has already been started; the fallback itself
// stays silent in the opposite order.
constexpr const char* kSkipLine = "Ads already initialized, skipping.";
constexpr const char* kTimeoutLine = "Consent did not answer within 3 seconds; initializing ads anyway.";

// Each test first sets up the network's region, failures or held answers, then creates the
// controller with Make or Start, because the consent request goes out in the controller's first
// frame. Time passes only through Step and Seconds.
class AdsControlTest : public testsupport::EngineTest {
 protected:
  // An engine with a store in a temporary folder and a configured network; the controller is made by
  // Start() so a test can change the network and the settings first.
  void SetUp() override {
    // Tables of cases call SetUp again: each case gets a fresh folder, engine and log.
    engine_.reset();
    // Replaces the folder of the previous case; the engine that used it has already been dropped
    // above.
    dataDir_.emplace();
    log_.Clear();
    eng::EngineConfig config;
    config.dataDir = dir();
    MakeEngine(config);
    ads::NetworkConfig net;
    // The waits in the tests are sized from this half second: a reload is checked after 0.6 s, and
    // consent plus the three loads fit in the 2.5 s of StartLoaded.
    net.latency = 0.5;
    network().Configure(net);
  }
  ads::SimulatedAdNetwork& network() { return ads::SimulatedAdNetwork::Get(); }
  // Changes a copy of the current settings, so the latency stays as configured. Call it before the
  // controller's first frame, and again after a new engine is made.
  void PutPlayerInEea() {
    ads::NetworkConfig net = network().config();
    net.region = ads::ConsentRegion::EEA;
    network().Configure(net);
  }

  // Builds the controller without running a frame, so a test can still change fields such as
  // useTestAds before the first Step reads them.
  AdsControl* Make() {
    engine().tree().BeginBuild();
    eng::GameObject* go = engine().tree().CreateGameObject("AdsControl");
    auto* c = go->AddComponent<AdsControl>();
    // Three different identifiers, so a load that used the wrong format's key would show up in the
    // recorded unit ids.
    c->Android_Banner_Key = "simnet-pub-1/1";
    c->Android_Interestital_Key = "simnet-pub-1/2";
    c->Android_RW_Key = "simnet-pub-1/3";
    engine().tree().EndBuild();
    return c;
  }
  // Creates the controller and runs its first frame.
  AdsControl* Start() {
    AdsControl* c = Make();
    Step(1);
    return c;
  }
  // Counts 60 frames as a second and rounds to the nearest frame: 0.1 s gives 6 frames and 2.9 s
  // gives 174. Without the added half, a product a hair below a whole number would lose a frame.
  void Seconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }
  int Count(const char* line) const { return log_.Count(line); }
  // Finds the first line with exactly this level and text. A missing line gives lines().size(),
  // which is larger than any real index, so callers must check for that before they trust an
  // order.
  size_t IndexOf(Level level, const std::string& text) const {
    const auto& lines = log_.lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].level == level && lines[i].text == text) return i;
    return lines.size();
  }
  // A controller with all three formats loaded.
  AdsControl* StartLoaded() {
    AdsControl* c = Start();
    Seconds(2.5);
    // EXPECT and not ASSERT, since gtest's fatal assertions can only be used in functions that
    // return void. A test goes on even if a format is missing here.
    EXPECT_TRUE(c->interstitialAd && c->IsRewardedVideoAvailable() && c->bannerView && c->bannerView->loaded());
    return c;
  }

  std::string dir() const { return dataDir_->str(); }
  // Optional so that SetUp can build a new folder for each case of a table within one test.
  std::optional<testsupport::TempDir> dataDir_;
};

// ---------------------------------------------------------------- consent and the single start

TEST_F(AdsControlTest, ConsentInTimeStartsOnceAndLoadsThreeFormatsOnTheNextFrame) {
  Start();
  EXPECT_TRUE(log_.Has(Level::Info, "Starting consent flow."));
  // The consent answers are in well before the 3-second fallback, so the start counted below comes
  // from the consent flow.
  Seconds(1.0);
  EXPECT_TRUE(log_.Has(Level::Info, "Consent info updated successfully."));
  EXPECT_TRUE(log_.Has(Level::Info, "Consent form handled. CanRequestAds: True"));
  EXPECT_EQ(Count(kStartLine), 1);
  Seconds(3.0);  // past the fallback: it finds the SDK started and stays silent
  EXPECT_EQ(Count(kStartLine), 1);
  EXPECT_EQ(Count(kSkipLine), 0);
  EXPECT_FALSE(log_.HasContaining(Level::Warning, "3 seconds"));
  EXPECT_EQ(network().startRequests(), 1);

  size_t init = IndexOf(Level::Info, "Initialization complete.");
  size_t banner = IndexOf(Level::Info, "Loading banner ad.");
  size_t inter = IndexOf(Level::Info, "Loading interstitial ad.");
  size_t reward = IndexOf(Level::Info, "Loading rewarded ad.");
  // Checking the last index is enough: the comparisons below form a rising chain, so if the
  // rewarded line was found, the earlier ones were found as well.
  ASSERT_LT(reward, log_.lines().size());
  EXPECT_LT(init, banner);
  EXPECT_LT(banner, inter);
  EXPECT_LT(inter, reward);
  ASSERT_EQ(network().loads().size(), 3u);
  EXPECT_EQ(network().loads()[0].format, ads::AdFormat::Banner);
  EXPECT_EQ(network().loads()[1].format, ads::AdFormat::Interstitial);
  EXPECT_EQ(network().loads()[2].format, ads::AdFormat::Rewarded);
  // Only the beginning is matched, because the rest of the response identifier is not fixed by the
  // test.
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Banner view loaded an ad with response : { ResponseId: simnet-"));
  EXPECT_TRUE(log_.Has(Level::Info, "Showing banner view."));
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Interstitial ad loaded with response : {"));
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Rewarded ad loaded with response : {"));
  EXPECT_TRUE(log_.Has(Level::Info, "Banner view recorded an impression."));
  EXPECT_TRUE(log_.Has(Level::Info, "Banner view paid 1200 USD."));
}

TEST_F(AdsControlTest, HandlersRunOnTheMainThreadWhileTheNetworkAnswersOnItsWorker) {
  AdsControl* c = StartLoaded();
  EXPECT_GT(network().deliveries(), 5);
  // No answer arrives on the main thread, so the controller has to bring each handler over itself;
  // the thread recorded below proves that it does for the reward.
  EXPECT_EQ(network().deliveriesOnMainThread(), 0);
  // A default id belongs to no running thread, so the final comparison also fails if the reward
  // action never ran.
  std::thread::id ranOn;
  c->ShowRewardAd([&](const ads::Reward&) { ranOn = std::this_thread::get_id(); });
  // Just past the 15 seconds or so after which the reward is given; another test shows that 14.5 s
  // is still too early.
  Seconds(15.5);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(AdsControlTest, SilentConsentStartsTheSdkAfterThreeSecondsWithAWarning) {
  network().SetFailure(ads::Failure::ConsentSilent, true);
  Start();
  // With the frame run by Start this is 175 frames, about 2.92 s, just short of the fallback. The
  // 12 frames that follow bring it to about 3.12 s, just past it.
  Seconds(2.9);
  EXPECT_EQ(network().startRequests(), 0);
  EXPECT_FALSE(AdsControl::Instance()->adsInitialized);
  Seconds(0.2);
  EXPECT_TRUE(log_.Has(Level::Warning, kTimeoutLine));
  EXPECT_TRUE(AdsControl::Instance()->adsInitialized);
  EXPECT_EQ(network().startRequests(), 1);
  Seconds(1.0);
  EXPECT_EQ(network().loads().size(), 3u);
}

TEST_F(AdsControlTest, LateConsentAnswerIsRefusedAfterTheFallbackStart) {
  // Unlike the silent failure, held answers can be released later, which lets the test place them
  // after the fallback start.
  network().HoldConsentAnswers(true);
  Start();
  Seconds(3.1);
  ASSERT_TRUE(log_.Has(Level::Warning, kTimeoutLine));
  Seconds(1.0);
  EXPECT_EQ(network().loads().size(), 3u);
  // Taken once the loads have finished, so the difference at the end counts only what the late
  // answer causes.
  size_t before = log_.lines().size();
  network().ReleaseConsentAnswers();
  Seconds(1.5);
  EXPECT_TRUE(log_.Has(Level::Info, "Consent info updated successfully."));
  EXPECT_TRUE(log_.Has(Level::Info, "Consent form handled. CanRequestAds: True"));
  EXPECT_EQ(Count(kSkipLine), 1);
  EXPECT_EQ(network().startRequests(), 1);
  EXPECT_EQ(network().loads().size(), 3u);  // nothing else happens
  // Exactly the three lines checked above: the update, the handled form and the skipped start.
  EXPECT_EQ(log_.lines().size() - before, 3u);
}

TEST_F(AdsControlTest, ConsentFormOpenPastThreeSecondsThenAnsweredAndRemembered) {
  PutPlayerInEea();
  Start();
  // Time for the consent update and then for the form to load, while the fallback is still ahead.
  Seconds(1.5);
  ASSERT_TRUE(network().form());
  EXPECT_EQ(network().form()->kind, ads::FormKind::Consent);
  EXPECT_FALSE(eng::ads::SimulatedAdNetwork::Get().CanRequestAds());
  Seconds(2.0);  // the form is still up: the fallback starts the SDK and the loads follow
  EXPECT_TRUE(log_.Has(Level::Warning, kTimeoutLine));
  Seconds(1.5);
  EXPECT_EQ(network().loads().size(), 3u);
  EXPECT_TRUE(network().form());
  // Refusing is an answer too: ads may be requested afterwards, as the logged True shows, and only
  // the stored choice is false.
  network().AnswerForm(false);
  Seconds(0.1);
  EXPECT_TRUE(log_.Has(Level::Info, "Consent form handled. CanRequestAds: True"));
  EXPECT_EQ(Count(kSkipLine), 1);
  EXPECT_EQ(network().startRequests(), 1);

  // The choice is kept in the consent module's own file: the next run asks nothing.
  log_.Clear();
  // A second run over the same folder: the new engine gets the same dataDir, so whatever the first
  // run left on disk is found again.
  MakeEngine([&] {
    eng::EngineConfig c;
    c.dataDir = dir();
    return c;
  }());
  PutPlayerInEea();
  // Compared with an optional holding false, since an empty one would mean that no choice was
  // stored. It is read before Start, so it can only come from the earlier run.
  EXPECT_EQ(network().storedConsent(), std::optional<bool>(false));
  Start();
  Seconds(1.5);
  EXPECT_FALSE(network().form());
  EXPECT_EQ(network().consentStatus(), ads::ConsentStatus::Obtained);
  EXPECT_EQ(Count(kStartLine), 1);
  // The game's own store holds none of it.
  EXPECT_FALSE(eng::KeyValueStore(dir()).HasKey("ConsentGiven"));
}

TEST_F(AdsControlTest, ConsentErrorsAreWarningsAndTheSdkStartsAnyway) {
  struct Case {
    ads::Failure failure;
    const char* warning;
  } cases[] = {
      {ads::Failure::ConsentUpdate,
       "Consent info update error (will try to init ads anyway): Consent information could not be updated (code 2)"},
      {ads::Failure::ConsentForm, "Consent form error (will try to init ads anyway): Consent form could not be loaded (code 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ads::FailureName(c.failure));
    SetUp();
    network().SetFailure(c.failure, true);
    Start();
    // Half the fallback time, so a start seen here is the reaction to the error and not the
    // 3-second fallback.
    Seconds(1.5);
    EXPECT_TRUE(log_.Has(Level::Warning, c.warning));
    EXPECT_EQ(Count(kStartLine), 1);
    EXPECT_EQ(network().startRequests(), 1);
  }
}

TEST_F(AdsControlTest, ConsentRequestCarriesDebugSettingsOnlyWhenDebuggingIsOn) {
  for (bool debugging : {false, true}) {
    SCOPED_TRACE(debugging);
    SetUp();
    AdsControl* c = Make();
    // Set between Make and the first frame, because the request is built in that frame and would
    // miss a later change.
    c->enableConsentDebugging = debugging;
    Step(1);
    auto request = network().lastConsentRequest();
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->tagForUnderAgeOfConsent);
    EXPECT_EQ(request->consentDebugSettings.has_value(), debugging);
    if (debugging) {
      EXPECT_EQ(request->consentDebugSettings->debugGeography, ads::DebugGeography::EEA);
      // The list must hold the controller's one test device and nothing else.
      EXPECT_EQ(request->consentDebugSettings->testDeviceHashedIds, std::vector<std::string>{c->consentTestDeviceID});
      // The debug geography puts the simulated user in the EEA: the form comes up.
      Seconds(1.5);
      EXPECT_TRUE(network().form());
    }
  }
}

TEST_F(AdsControlTest, SecondControllerRemovesItselfAndTheFirstSurvivesSceneChanges) {
  engine().scenes().RegisterScene("Empty", [] {});
  AdsControl* first = Start();
  // Made while the first is alive. After one frame the tree holds a single controller and Instance
  // still points to the first, so the newcomer is the one that went.
  AdsControl* second = Make();
  Step(1);
  EXPECT_EQ(AdsControl::Instance(), first);
  EXPECT_EQ(engine().tree().FindObjectsOfType<AdsControl>().size(), 1u);
  (void)second;
  engine().scenes().LoadScene("Empty");
  Step(2);
  EXPECT_EQ(AdsControl::Instance(), first);
  // The duplicate left before it could begin a consent flow of its own, and the scene change did
  // not restart the first one's.
  EXPECT_EQ(Count("Starting consent flow."), 1);
}

// ---------------------------------------------------------------- interstitial counter

TEST_F(AdsControlTest, InterstitialCounterCyclesAndShowsOnTheThirdOffer) {
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "interstitial loaded" : "interstitial not loaded");
    SetUp();
    // Must come before Start: there is one load and no retry, so a failure set later would find
    // the ad already loaded.
    if (!loaded) network().SetFailure(ads::Failure::InterstitialLoad, true);
    AdsControl* c = Start();
    Seconds(2.5);
    ASSERT_EQ(c->interstitialAd != nullptr, loaded);
    // The first offer therefore starts from a missing key, which has to count as zero.
    EXPECT_FALSE(eng::Prefs::HasKey(AdsControl::kShowAdsKey));
    std::vector<int> counters;
    std::vector<bool> shown;
    for (int offer = 0; offer < 3; ++offer) {
      c->ShowInterstital();
      // The default of -1 tells a missing key from a counter that has gone back to 0.
      counters.push_back(eng::Prefs::GetInt(AdsControl::kShowAdsKey, -1));
      shown.push_back(network().showing().has_value());
    }
    // The third offer resets the counter whether or not an ad was there to show, so the loaded and
    // the failed case give the same numbers.
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(shown, (std::vector<bool>{false, false, loaded}));
    EXPECT_FALSE(log_.Has(Level::Info, "Showing interstitial ad."));  // the offer shows without a line
    // Not flushed by itself: on disk only after the store's next save.
    EXPECT_FALSE(eng::KeyValueStore(dir()).HasKey(AdsControl::kShowAdsKey));
    eng::Prefs::Save();
    EXPECT_EQ(eng::KeyValueStore(dir()).GetInt(AdsControl::kShowAdsKey, -1), 0);
    if (!loaded) {
      // The chance is lost: the next show can come only at the sixth offer (and there is no retry).
      EXPECT_TRUE(log_.Has(Level::Error,
                               "Interstitial ad failed to load an ad with error : Internal error (simulated load failure) (code 0)"));
      EXPECT_EQ(Count("Loading interstitial ad."), 1);
    }
  }
}

TEST_F(AdsControlTest, InterstitialCounterCarriesOverAndABadValueCountsAsZero) {
  // Each pair is the stored counter and its value after one offer. 2 is the third offer and wraps
  // to 0; 1 becomes 2; -40 is taken as 0 and becomes 1; 7 is already past the limit and also wraps
  // to 0.
  for (auto [stored, expected] : {std::pair{2, 0}, std::pair{1, 2}, std::pair{-40, 1}, std::pair{7, 0}}) {
    SCOPED_TRACE(stored);
    SetUp();
    eng::Prefs::SetInt(AdsControl::kShowAdsKey, stored);
    AdsControl* c = Start();
    c->ShowInterstital();
    EXPECT_EQ(eng::Prefs::GetInt(AdsControl::kShowAdsKey), expected);
    // Only a negative value is reported; the 7 is wrapped without a warning.
    EXPECT_EQ(log_.HasContaining(Level::Warning, "Stored interstitial counter"), stored < 0);
  }
}

TEST_F(AdsControlTest, InterstitialClosesAfterFiveSecondsAndTheNextOneLoads) {
  AdsControl* c = StartLoaded();
  // Kept so that the old ad can still be examined after the controller has let go of it.
  auto first = c->interstitialAd;
  c->ShowInterstitialAd();
  EXPECT_TRUE(log_.Has(Level::Info, "Showing interstitial ad."));
  Seconds(0.1);
  EXPECT_TRUE(log_.Has(Level::Info, "Interstitial ad full screen content opened."));
  EXPECT_TRUE(log_.Has(Level::Info, "Interstitial ad recorded an impression."));
  EXPECT_TRUE(log_.Has(Level::Info, "Interstitial ad paid 12000 USD."));
  network().CloseShowing();  // no close button yet
  // About 4.1 s into the showing, the early close has had no effect. One more second passes the
  // five-second mark and the close button appears.
  Seconds(4.0);
  EXPECT_TRUE(network().showing());
  EXPECT_FALSE(network().closeAvailable());
  Seconds(1.0);
  ASSERT_TRUE(network().closeAvailable());
  // A click leaves the ad up, so the close that follows still has something to close.
  network().ClickShowing();
  network().CloseShowing();
  Seconds(0.1);
  EXPECT_TRUE(log_.Has(Level::Info, "Interstitial ad was clicked."));
  EXPECT_TRUE(log_.Has(Level::Info, "Interstitial ad full screen content closed."));
  EXPECT_TRUE(log_.Has(Level::Info, "Destroying interstitial ad."));
  EXPECT_EQ(Count("Loading interstitial ad."), 2);
  EXPECT_TRUE(first->destroyed());
  EXPECT_EQ(c->interstitialAd, nullptr);  // empty until the new load answers
  // Longer than the 0.5 s latency, so the replacement has arrived.
  Seconds(0.6);
  ASSERT_TRUE(c->interstitialAd);
  EXPECT_NE(c->interstitialAd, first);
  EXPECT_TRUE(c->interstitialAd->CanShowAd());
}

// ---------------------------------------------------------------- rewarded

TEST_F(AdsControlTest, RewardedWatchedToTheEndRunsTheActionOnceThenReloads) {
  AdsControl* c = StartLoaded();
  int calls = 0;
  c->ShowRewardAd([&](const ads::Reward&) { ++calls; });
  EXPECT_TRUE(log_.Has(Level::Info, "Showing rewarded ad."));
  EXPECT_FALSE(c->IsRewardedVideoAvailable());  // shown: cannot be shown again
  // Together with the next second this brackets the reward: nothing at 14.5 s, given by 15.5 s.
  Seconds(14.5);
  EXPECT_EQ(calls, 0);
  EXPECT_GT(network().secondsLeft(), 0.0);
  Seconds(1.0);
  EXPECT_EQ(calls, 1);
  Seconds(2.0);  // the player looks at the end card a little longer
  network().CloseShowing();
  Seconds(0.1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log_.Has(Level::Info, "Rewarded ad full screen content closed."));
  EXPECT_EQ(Count("Loading rewarded ad."), 2);
  // During the new load the rescue and double-reward buttons find nothing to show.
  EXPECT_FALSE(c->IsRewardedVideoAvailable());
  c->ShowRewardAd([&](const ads::Reward&) { ++calls; });
  EXPECT_TRUE(log_.Has(Level::Error, "Rewarded ad is not ready yet."));
  Seconds(0.6);
  EXPECT_TRUE(c->IsRewardedVideoAvailable());
  // The refused showing was not kept for later: the new ad is loaded, yet the action has still run
  // only once.
  EXPECT_EQ(calls, 1);
}

TEST_F(AdsControlTest, RewardedClosedEarlyNeverRunsTheAction) {
  AdsControl* c = StartLoaded();
  int calls = 0;
  c->ShowRewardAd([&](const ads::Reward&) { ++calls; });
  // Late enough for the close button, but well before the reward is due.
  Seconds(7.0);
  ASSERT_TRUE(network().closeAvailable());
  network().CloseShowing();
  // Runs past the moment the reward would have come, so a reward still pending after the close
  // would be caught, and leaves time for the reload.
  Seconds(20.0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Count("Loading rewarded ad."), 2);
  EXPECT_TRUE(c->IsRewardedVideoAvailable());
}

TEST_F(AdsControlTest, ShowsWhileNotReadyLogErrorsAndDoNothing) {
  network().SetFailure(ads::Failure::RewardedLoad, true);
  // Only one frame has run, so neither format is loaded yet. The failure set above concerns the
  // rewarded ad alone; the interstitial is simply too early.
  AdsControl* c = Start();
  int calls = 0;
  c->ShowRewardAd([&](const ads::Reward&) { ++calls; });
  c->ShowInterstitialAd();
  EXPECT_TRUE(log_.Has(Level::Error, "Rewarded ad is not ready yet."));
  EXPECT_TRUE(log_.Has(Level::Error, "Interstitial ad is not ready yet."));
  Seconds(20);
  EXPECT_TRUE(log_.Has(Level::Error,
                           "Rewarded ad failed to load an ad with error : Internal error (simulated load failure) (code 0)"));
  EXPECT_FALSE(c->IsRewardedVideoAvailable());
  EXPECT_EQ(Count("Loading rewarded ad."), 1);  // no retry
  EXPECT_EQ(calls, 0);
  // The interstitial has had time to load by now, so this also shows that the refused request does
  // not bring it up afterwards.
  EXPECT_FALSE(network().showing());
}

TEST_F(AdsControlTest, FailedOpenKeepsTheAdAndStartsNoLoad) {
  AdsControl* c = StartLoaded();
  // Set after StartLoaded, so the ad is loaded and ready and only its opening fails.
  network().SetFailure(ads::Failure::Show, true);
  auto ad = c->rewardedAd;
  c->ShowRewardAd([](const ads::Reward&) {});
  Seconds(0.1);
  EXPECT_TRUE(log_.Has(Level::Error,
                           "Rewarded ad failed to open full screen content with error : Internal error (simulated show failure) (code 9)"));
  // The reload hangs on closing, not on a failed opening: the controller holds the same ad and the
  // load count stays at one.
  EXPECT_EQ(c->rewardedAd, ad);
  EXPECT_EQ(Count("Loading rewarded ad."), 1);
}

// ---------------------------------------------------------------- identifiers and privacy options

TEST_F(AdsControlTest, UnitIdentifiersFollowUseTestAds) {
  for (bool test : {true, false}) {
    SCOPED_TRACE(test);
    SetUp();
    AdsControl* c = Make();
    c->useTestAds = test;
    Step(1);
    Seconds(2.5);
    std::vector<std::string> ids;
    // The identifiers are gathered in load order, which is banner, interstitial, rewarded; the
    // expected lists rely on it.
    for (const auto& l : network().loads()) ids.push_back(l.unitId);
    if (test)
      EXPECT_EQ(ids, (std::vector<std::string>{ads::kTestBannerUnitId, ads::kTestInterstitialUnitId,
                                                ads::kTestRewardedUnitId}));
    else
      EXPECT_EQ(ids, (std::vector<std::string>{"simnet-pub-1/1", "simnet-pub-1/2", "simnet-pub-1/3"}));
    EXPECT_TRUE(c->bannerView && c->bannerView->loaded());
    EXPECT_TRUE(c->IsRewardedVideoAvailable());
  }
}

TEST_F(AdsControlTest, PrivacyOptionsFormErrorIsAWarningWithTestAdsAndAnErrorWithout) {
  const std::string text = "Error showing privacy options form: Privacy options are not required (code 7)";
  for (bool test : {true, false}) {
    SCOPED_TRACE(test);
    SetUp();
    AdsControl* c = Make();
    c->useTestAds = test;
    Step(1);
    Seconds(1.0);
    EXPECT_FALSE(c->IsPrivacyOptionsRequired());  // outside the EEA
    c->ShowPrivacyOptionsForm();
    EXPECT_TRUE(log_.Has(Level::Info, "Showing privacy options form."));
    Seconds(1.0);
    EXPECT_TRUE(log_.Has(test ? Level::Warning : Level::Error, text));
    // The other level is checked as well, so a message logged at both levels would not pass.
    EXPECT_FALSE(log_.Has(test ? Level::Error : Level::Warning, text));
  }
}

TEST_F(AdsControlTest, PrivacyOptionsFormInTheEeaShowsAndAnswersCleanly) {
  PutPlayerInEea();
  AdsControl* c = Start();
  Seconds(1.5);
  // Answered before the 3-second fallback, so the SDK starts through the consent flow. The stored
  // true is what the privacy form changes later.
  network().AnswerForm(true);
  Seconds(3.0);  // the start and the three loads are done
  EXPECT_TRUE(c->IsPrivacyOptionsRequired());
  // Taken when the log is quiet, so each of the two showings below must add exactly one line.
  size_t before = log_.lines().size();
  c->ShowPrivacyOptionsForm();
  ASSERT_TRUE(network().form());
  EXPECT_EQ(network().form()->kind, ads::FormKind::PrivacyOptions);
  network().AnswerForm(false);
  Seconds(0.2);
  EXPECT_FALSE(network().form());
  // The new choice replaces the earlier true.
  EXPECT_EQ(network().storedConsent(), std::optional<bool>(false));
  EXPECT_EQ(log_.lines().size() - before, 1u);  // only "Showing privacy options form."

  // Left by its close button: a clean answer, the earlier choice stands. The consent form has no way out.
  c->ShowPrivacyOptionsForm();
  ASSERT_TRUE(network().form());
  network().DismissForm();
  Seconds(0.2);
  EXPECT_FALSE(network().form());
  EXPECT_EQ(network().storedConsent(), std::optional<bool>(false));
  EXPECT_EQ(log_.lines().size() - before, 2u);
  network().ResetConsent();
  // From here the test calls the consent module directly, without the controller, with handlers
  // that ignore the result. The update has to answer before the form can be asked for, hence the
  // wait between the two.
  ads::ConsentInformation::Update({}, [](std::optional<ads::FormError>) {});
  Seconds(1.0);
  ads::ConsentForm::LoadAndShowConsentFormIfRequired([](std::optional<ads::FormError>) {});
  Seconds(1.0);
  ASSERT_TRUE(network().form());
  network().DismissForm();
  // Dismissing has no effect on a consent form; it stays up until it is answered.
  EXPECT_TRUE(network().form());
}

}  // namespace
