// Game time behind full-screen advertisements and forms, on the real Game scene: the countdown and the
// tweens that gate the level stand still while an advertisement is up (a phone suspends the game under
// one), so a reward that lands under the advertisement costs no play time; and the interstitial shows
// only over the win screen it was offered for.
#include <gtest/gtest.h>

#include <string>

#include "../GameSupport.h"
#include "Scripts/AdsControl.h"
#include "Scripts/GameUI.h"
#include "Scripts/ScreenSupport.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/TimeOutUI.h"
#include "Scripts/WinUI.h"
#include "engine/core/Time.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

using testsupport::GameSceneTest;

namespace {

// One snake that leaves the 4 x 4 grid at once.
std::string OneSnakeLevel(int timeLimit) {
  return R"({"size": {"x": 4, "y": 4}, "timeLimit": )" + std::to_string(timeLimit) + R"(, "arrows": [
      {"nodes": [{"x":0,"y":1},{"x":1,"y":1}], "color": 1}]})";
}

class AdTimeTest : public GameSceneTest {
 protected:
  void StartAt(int level, int showAds) {
    for (int l = level; l < level + 3; ++l) WriteLevelFile(l, OneSnakeLevel(50 + l));
    SeedStore("CurrentLevel", level);
    SeedStore("ShowAds", showAds);
    SeedStore("HasPlayedBefore", 1);
    StartGameScene();
    gameManager()->StartGame();
    Step(1);
  }
  void ClearTheLevel() {
    board()->GetSnakes().at(0)->Run();
    ASSERT_TRUE(engine().StepUntil([&] { return gameManager()->GetState() == GameState::LevelClear; }, 600));
  }
  void WaitForRewardedAd() {
    ASSERT_TRUE(engine().StepUntil([] { return screens::RewardedAdReady(); }, 300));
    Step(1);
  }
  static eng::ads::SimulatedAdNetwork& network() { return eng::ads::SimulatedAdNetwork::Get(); }
  UIManager* registry() const { return gameManager()->GetUIManager(); }
  GameUI* hud() const { return registry()->GameUI(); }
  std::string Timer() const { return hud()->TimerText()->text; }
  void StepSeconds(float s) { Step(static_cast<int>(s * 60 + 0.5f)); }
};

TEST_F(AdTimeTest, WatchTwiceStartsTheNextCountdownOnlyWhenTheAdvertCloses) {
  StartAt(4, 0);
  ClearTheLevel();
  WaitForRewardedAd();
  const int coins = gameManager()->coin;
  registry()->WinUI()->DoubleBtn()->Press();
  ASSERT_TRUE(network().showing());
  // The reward lands at the advertisement's end, with its "Reward earned!" screen still up: the next
  // level is built under it, and its clock does not move however long the player stays there.
  ASSERT_TRUE(engine().StepUntil([&] { return gameManager()->coin != coins; }, 20 * 60));
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_EQ(Timer(), "00:55");
  const double frozenAt = eng::Time::timeAsDouble();
  StepSeconds(22.0f);
  EXPECT_EQ(Timer(), "00:55") << "no countdown time is lost behind the advertisement";
  EXPECT_EQ(eng::Time::timeAsDouble(), frozenAt);
  network().CloseShowing();
  Step(1);
  EXPECT_EQ(Timer(), "00:55");
  StepSeconds(1.05f);
  EXPECT_EQ(Timer(), "00:54") << "the countdown goes on once the advertisement has closed";
}

TEST_F(AdTimeTest, RescueAdvertRestartsTheCountdownAfterTheAdvertCloses) {
  StartAt(4, 0);
  WaitForRewardedAd();
  hud()->remainingTime = 1;
  StepSeconds(1.05f);
  ASSERT_EQ(gameManager()->GetState(), GameState::TimeOut);
  TimeOutUI* popup = registry()->TimeOutUI();
  popup->AdBtn()->Press();
  ASSERT_TRUE(network().showing());
  ASSERT_TRUE(engine().StepUntil([&] { return Timer() == "00:15"; }, 20 * 60));
  StepSeconds(2.0f);
  EXPECT_EQ(Timer(), "00:15");
  EXPECT_EQ(gameManager()->GetState(), GameState::TimeOut) << "the popup's shrink waits behind the advertisement";
  network().CloseShowing();
  StepSeconds(0.7f);
  EXPECT_EQ(gameManager()->GetState(), GameState::TimeOut);
  StepSeconds(0.2f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_EQ(Timer(), "00:15");
  StepSeconds(0.2f);
  EXPECT_EQ(Timer(), "00:14");
}

// The third offer after a clear comes one second after the win screen opened. Tapping Next inside that
// second must not bring the interstitial up over the new level: it waits, due, for the next win screen.
TEST_F(AdTimeTest, InterstitialShowsOnlyOverTheWinScreenItWasOfferedFor) {
  StartAt(4, 2);
  ASSERT_TRUE(engine().StepUntil([] {
    AdsControl* ads = AdsControl::Instance();
    return ads && ads->interstitialAd && ads->interstitialAd->CanShowAd();
  }, 300));
  ClearTheLevel();
  StepSeconds(0.5f);
  registry()->WinUI()->NextBtn()->Press();
  ASSERT_EQ(gameManager()->GetState(), GameState::Play);
  StepSeconds(1.0f);
  EXPECT_FALSE(network().showing()) << "no advertisement over the level the player went on to";
  EXPECT_EQ(eng::Prefs::GetInt("ShowAds", -1), 2) << "the advertisement is still due";
  EXPECT_EQ(Timer(), "00:54");

  // The next win screen is still up after its second: the interstitial comes, the counter starts again.
  ClearTheLevel();
  StepSeconds(1.05f);
  ASSERT_TRUE(network().showing());
  EXPECT_EQ(eng::Prefs::GetInt("ShowAds", -1), 0);
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
}

// The consent form holds the game's clock as well, while the ads controller's fallback still counts
// real time under it.
TEST_F(AdTimeTest, ConsentFormHoldsTheGameClock) {
  WriteLevelFile(1, OneSnakeLevel(60));
  StartGameScene([] {
    eng::ads::SimulatedAdNetwork::Get().ResetConsent();
    AdsControl::Instance()->enableConsentDebugging = true;
  });
  ASSERT_TRUE(engine().StepUntil([] { return network().form().has_value(); }, 120));
  Step(1);
  const double held = eng::Time::timeAsDouble();
  StepSeconds(4.0f);
  EXPECT_EQ(eng::Time::timeAsDouble(), held);
  EXPECT_TRUE(AdsControl::Instance()->adsInitialized) << "the 3 s fallback counts real time";
  network().AnswerForm(true);
  StepSeconds(0.5f);
  EXPECT_GT(eng::Time::timeAsDouble(), held + 0.4);
  log_.MarkSeen(eng::Log::Level::Warning, "Consent did not answer");
}

}  // namespace
