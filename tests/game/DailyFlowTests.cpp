// The daily level in the real Game scene: the home button starts the day's board with the HUD of any
// level, the auto-player clears it through the game, the clear pays once a day without moving the level
// road, the streak shows on the home button and the win screen, and survives a restart.
#include <gtest/gtest.h>

#include "../GameSupport.h"
#include "Scripts/DailyLevel.h"
#include "Scripts/DailyProgress.h"
#include "Scripts/GameUI.h"
#include "Scripts/HomeUI.h"
#include "Scripts/WinUI.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "harness/AutoPlayer.h"

using testsupport::GameSceneTest;

namespace {

// Plays the daily board through the scene's own buttons and compares coins, on-screen texts and
// stored values afterwards. PlayAndClearTheDaily needs the Home state and ends in LevelClear, and
// LeaveByNext goes from there back to Home, so a test alternates the two. Values that have to be
// there when the scene starts are seeded before StartGameScene, while the date may also change
// under the running scene. That date is set through a free function and not held by the fixture,
// so TearDown hands it back to the clock for the tests that follow.
class DailyFlowTest : public GameSceneTest {
 protected:
  void SetUp() override {
    // The tests measure against these two values: the road's level must still read 5 after a daily
    // clear, and the pay is counted on top of the 10 coins.
    SeedStore("CurrentLevel", 5);
    SeedStore("Coin", 10);
    // The interstitial counter at its start, so no advertisement comes up over the win screens here.
    SeedStore("ShowAds", 0);
  }
  void TearDown() override {
    daily::SetToday(std::nullopt);
    GameSceneTest::TearDown();
  }
  void SetDate(int year, int month, int day) { daily::SetToday(daily::DayNumber({year, month, day})); }
  HomeUI* home() const { return gameManager()->GetUIManager()->HomeUI(); }
  WinUI* win() const { return engine_->tree().FindObjectOfType<WinUI>(); }
  // An object by its path from a root object ("WinUI/Content/StreakText").
  eng::GameObject* Find(const std::string& path) const {
    // Only the first name is looked up among the tree's objects, the rest from that object's
    // transform: "WinUI/Content/StreakText" splits into "WinUI" and "Content/StreakText". Without
    // a slash, substr takes the whole path and the root itself is returned.
    const size_t slash = path.find('/');
    eng::GameObject* root = engine_->tree().Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    eng::Transform* t = root->transform()->Find(path.substr(slash + 1));
    return t ? t->gameObject() : nullptr;
  }
  std::string TextAt(const std::string& path) const {
    eng::GameObject* go = Find(path);
    eng::Text* text = go ? go->GetComponent<eng::Text>() : nullptr;
    // A missing object or text gives a marker with its path, so a comparison fails and names what
    // was not found instead of running into a null pointer.
    return text ? text->text : "<missing " + path + ">";
  }

  // Presses the home screen's daily button and clears the board with the auto-player.
  void PlayAndClearTheDaily() {
    // A failed ASSERT returns from this helper only, not from the test. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that the test stops too.
    ASSERT_EQ(gameManager()->GetState(), GameState::Home);
    ASSERT_NE(home()->DailyBtn(), nullptr);
    home()->DailyBtn()->Press();
    Step(1);
    ASSERT_EQ(gameManager()->GetState(), GameState::Play);
    ASSERT_TRUE(gameManager()->isDailyLevel);
    serpentine::AutoPlayer player(engine());
    const serpentine::AutoPlayLevelResult result = player.PlayCurrentBoard();
    ASSERT_TRUE(result.cleared) << result.stuckReason;
    ASSERT_EQ(gameManager()->GetState(), GameState::LevelClear);
  }
  void LeaveByNext() {
    win()->NextBtn()->Press();
    Step(1);
    ASSERT_EQ(gameManager()->GetState(), GameState::Home);
    EXPECT_FALSE(gameManager()->isDailyLevel);
  }
};

constexpr const char* kRoad = "HomeUI/Content/Screens/HomeScreen/SagaRoad/Scroll View/Viewport/Content";

TEST_F(DailyFlowTest, TheDaysBoardIsPlayedLikeAnyLevelAndPaysOnceADayWithoutMovingTheRoad) {
  StartGameScene();
  SetDate(2027, 1, 15);
  // The date was set after the scene had started, so this also shows that the button takes up a
  // new date within one frame.
  Step(1);
  EXPECT_EQ(TextAt(std::string(kRoad) + "/DailyBtn/Calendar/DayText"), "15");

  // The button is pressed here without PlayAndClearTheDaily because the board and the HUD are
  // checked between the press and the clear.
  ASSERT_NO_FATAL_FAILURE(home()->DailyBtn()->Press());
  Step(1);
  const LevelData expected = daily::MakeDailyLevel(daily::DayNumber({2027, 1, 15}));
  ASSERT_NE(board()->GetLevelData(), nullptr);
  EXPECT_EQ(*board()->GetLevelData(), expected) << "the board is the day's board";
  EXPECT_EQ(board()->GetTotalSnakeCount(), static_cast<int>(expected.arrows.size()));
  EXPECT_EQ(TextAt("GameUI/Content/Scoreboard/CurrentLevelText"), "Daily");

  serpentine::AutoPlayer player(engine());
  const serpentine::AutoPlayLevelResult result = player.PlayCurrentBoard();
  ASSERT_TRUE(result.cleared) << result.stuckReason;
  EXPECT_EQ(result.bumps, 0);
  ASSERT_EQ(gameManager()->GetState(), GameState::LevelClear);
  EXPECT_EQ(gameManager()->GetCoin(), 10 + daily::kDailyReward) << "paid at the clear";
  // The pay must be in the store already while the win screen is up, before any button there is
  // pressed.
  EXPECT_EQ(StoredInt("Coin"), 10 + daily::kDailyReward);
  EXPECT_EQ(StoredInt("CurrentLevel"), 5) << "the level road stays where it was";
  EXPECT_EQ(TextAt("WinUI/Content/CurrentLevelText"), "Daily");
  EXPECT_EQ(TextAt("WinUI/Content/StreakText"), "Streak: 1 day");
  EXPECT_FALSE(win()->DoubleBtn()->gameObject()->activeSelf());

  ASSERT_NO_FATAL_FAILURE(LeaveByNext());
  EXPECT_EQ(gameManager()->GetCoin(), 10 + daily::kDailyReward) << "Next pays nothing more";
  EXPECT_EQ(gameManager()->GetCurrentLevel(), 5);
  EXPECT_TRUE(Find(std::string(kRoad) + "/DailyBtn/ClearedTick")->activeSelf());

  // The same day again pays nothing; the next day pays and the streak grows.
  ASSERT_NO_FATAL_FAILURE(PlayAndClearTheDaily());
  EXPECT_EQ(gameManager()->GetCoin(), 10 + daily::kDailyReward);
  ASSERT_NO_FATAL_FAILURE(LeaveByNext());
  // The date moves on without a restart. The last clear was on the 15th, so the 16th is the next
  // day in a row: a second reward is paid and the streak goes from 1 to 2.
  SetDate(2027, 1, 16);
  ASSERT_NO_FATAL_FAILURE(PlayAndClearTheDaily());
  EXPECT_EQ(gameManager()->GetCoin(), 10 + 2 * daily::kDailyReward);
  EXPECT_EQ(TextAt("WinUI/Content/StreakText"), "Streak: 2 days");
  ASSERT_NO_FATAL_FAILURE(LeaveByNext());

  // The road's level plays on as before.
  home()->PlayBtn()->Press();
  Step(1);
  EXPECT_FALSE(gameManager()->isDailyLevel);
  // rfind with position 0 looks only at the start of the name: it gives 0 for "Daily 2027-01-15"
  // and npos for a name that does not begin with "Daily".
  EXPECT_NE(board()->GetLevelData()->name.rfind("Daily", 0), 0u);
}

TEST_F(DailyFlowTest, TheStreakShowsOnTheHomeButtonAfterARestartAndEndsWithAMissedDay) {
  const int64_t day = daily::DayNumber({2027, 3, 1});
  // The store holds plain ints; the day number of 2027-03-01 is 20878, so the cast loses nothing.
  SeedStore(daily::kLastClearedDayKey, static_cast<int>(day));
  SeedStore(daily::kStreakKey, 6);
  const std::string badge = std::string(kRoad) + "/DailyBtn/StreakBadge";
  daily::SetToday(day + 1);
  StartGameScene();
  Step(1);
  EXPECT_TRUE(Find(badge)->activeSelf());
  EXPECT_EQ(TextAt(badge + "/StreakText"), "6");
  // The streak of 6 still counts on March 2, but that day has no clear of its own yet, so the
  // badge shows without the tick.
  EXPECT_FALSE(Find(std::string(kRoad) + "/DailyBtn/ClearedTick")->activeSelf());
  daily::SetToday(day + 2);
  Step(1);
  EXPECT_FALSE(Find(badge)->activeSelf()) << "a missed day ends the streak";
}

TEST_F(DailyFlowTest, QuittingTheDailyLevelGoesHomeAndTheClockSetBackPaysNothing) {
  const int64_t day = daily::DayNumber({2027, 3, 1});
  SeedStore(daily::kLastClearedDayKey, static_cast<int>(day));
  SeedStore(daily::kStreakKey, 3);
  // Today is now February 28, one day before the stored clear of March 1, as after a clock set
  // back.
  daily::SetToday(day - 1);
  StartGameScene();
  ASSERT_NO_FATAL_FAILURE(PlayAndClearTheDaily());
  EXPECT_EQ(gameManager()->GetCoin(), 10);
  EXPECT_EQ(TextAt("WinUI/Content/StreakText"), "Streak: 3 days");
  win()->HomeBtn()->Press();
  Step(1);
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
  EXPECT_FALSE(gameManager()->isDailyLevel);
  EXPECT_EQ(StoredInt(daily::kStreakKey), 3);
  // The stored day must not move back to February 28. If it did, March 1 would count as a new day
  // and could be paid a second time.
  EXPECT_EQ(StoredInt(daily::kLastClearedDayKey), static_cast<int>(day));
}

}  // namespace
