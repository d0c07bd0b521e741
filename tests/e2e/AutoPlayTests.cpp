// The auto-player end to end: level lists, the shipped level files and seeded generated levels played
// through the real Game scene, blocked groups tapped together, and the report with its exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../GameSupport.h"
#include "engine/core/Random.h"
#include "harness/AutoPlayer.h"

using serpentine::AutoPlayer;
using serpentine::AutoPlayLevelResult;
using serpentine::LevelRange;
using testsupport::GameSceneTest;

namespace {

class AutoPlayTest : public GameSceneTest {
 protected:
  // Plays each level through a fresh player and returns the results.
  std::vector<AutoPlayLevelResult> Play(const std::vector<int>& levels) {
    AutoPlayer player(engine());
    std::string why;
    EXPECT_TRUE(player.Prepare(&why)) << why;
    std::vector<AutoPlayLevelResult> results;
    for (int level : levels) results.push_back(player.PlayLevel(level));
    return results;
  }

  static std::string Describe(const AutoPlayLevelResult& r) {
    return "level " + std::to_string(r.level) + (r.cleared ? " cleared" : " stuck: " + r.stuckReason) + ", " +
           std::to_string(r.taps) + " taps, " + std::to_string(r.bumps) + " bumps";
  }
};

TEST(AutoPlayLevelList, ReadsSinglesRangesAndLists) {
  struct Case {
    const char* text;
    std::vector<LevelRange> expected;
  };
  const Case cases[] = {
      {"5", {{5, 5}}},
      {"1-20", {{1, 20}}},
      {"1-5,851-900", {{1, 5}, {851, 900}}},
      {" 3 , 7 - 8 ", {{3, 3}, {7, 8}}},
      {"4-4", {{4, 4}}},
      {"2147483647", {{2147483647, 2147483647}}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto ranges = serpentine::ParseLevelRanges(c.text, &error);
    ASSERT_TRUE(ranges.has_value()) << c.text << ": " << error;
    EXPECT_EQ(*ranges, c.expected) << c.text;
  }
}

TEST(AutoPlayLevelList, MalformedListsAreRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"", "it is empty"},
      {"  ", "it is empty"},
      {"x", "\"x\" is not a level number"},
      {"1-", "a level number is missing in \"1-\""},
      {"-5", "a level number is missing in \"-5\""},
      {"20-1", "the range 20-1 runs backwards"},
      {"1,,2", "an entry between commas is empty"},
      {"1,", "an entry between commas is empty"},
      {"0", "level numbers start at 1"},
      {"1-2-3", "\"2-3\" is not a level number"},
      {"99999999999", "level 99999999999 is too large"},
      {"1.5", "\"1.5\" is not a level number"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(serpentine::ParseLevelRanges(c.text, &error).has_value()) << c.text;
    EXPECT_NE(error.find("malformed level list \"" + std::string(c.text) + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
}

TEST_F(AutoPlayTest, MalformedListExitsWithTwoBeforePlayingAnything) {
  StartGameScene();
  std::ostringstream out;
  EXPECT_EQ(serpentine::RunAutoplay(engine(), "3-x", out), 2);
  EXPECT_NE(out.str().find("malformed level list \"3-x\""), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("level 3:"), std::string::npos);
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
}

TEST_F(AutoPlayTest, ClearsShippedLevelFilesWithoutABump) {
  // The teaching levels and one level of every hundred; the level checker (the levels.autoplay tests)
  // plays all of them.
  std::vector<int> levels;
  for (int n = 1; n <= 10; ++n) levels.push_back(n);
  for (int n = 99; n <= 850; n += 100) levels.push_back(n);
  levels.push_back(850);
  for (int n : levels) ASSERT_TRUE(std::filesystem::exists(RepoResources() + "/JsonLevels/lv" + std::to_string(n) + ".json")) << n;
  StartGameScene();
  for (const AutoPlayLevelResult& r : Play(levels)) {
    EXPECT_TRUE(r.cleared) << Describe(r);
    EXPECT_EQ(r.bumps, 0) << Describe(r);
    EXPECT_EQ(r.groupRuns, 0) << Describe(r);
    EXPECT_EQ(r.taps, r.snakes) << Describe(r);
    EXPECT_GT(r.snakes, 0) << Describe(r);
    EXPECT_GT(r.simulatedSeconds, 0) << Describe(r);
  }
  // The files were read, not generated in their place.
  EXPECT_FALSE(log_.HasContaining(eng::Log::Level::Error, "Level file not found"));
}

TEST_F(AutoPlayTest, ClearsFiftySeededGeneratedLevels) {
  StartGameScene();
  eng::Random::InitState(20240611u);
  std::vector<int> levels;
  for (int n = 851; n <= 900; ++n) levels.push_back(n);
  const std::vector<AutoPlayLevelResult> results = Play(levels);
  ASSERT_EQ(results.size(), levels.size());
  for (const AutoPlayLevelResult& r : results) {
    EXPECT_TRUE(r.cleared) << Describe(r);
    EXPECT_EQ(r.bumps, 0) << Describe(r);
  }
  EXPECT_TRUE(log_.Has(eng::Log::Level::Info, "Generating Infinite Level: 900"));
  // Test mode: playing saves no progress.
  EXPECT_FALSE(StoredInt("CurrentLevel").has_value());
}

// Random taps (the soak's) land on snakes and on the interface: they bump snakes until the lives run out,
// pause the game or open a popup. The level then starts again and is still cleared by the planned taps,
// and a snake the random taps set running never costs the planned play a life.
TEST_F(AutoPlayTest, RandomTapsThatLeaveTheGameOutOfPlayStartTheLevelAgain) {
  StartGameScene();
  eng::Random::InitState(7u);
  serpentine::AutoPlayOptions options;
  options.extraTaps = 12;
  AutoPlayer player(engine(), options);
  std::string why;
  ASSERT_TRUE(player.Prepare(&why)) << why;
  int restarted = 0;
  for (int level = 60; level < 90; ++level) {
    const AutoPlayLevelResult r = player.PlayLevel(level);
    EXPECT_TRUE(r.cleared) << Describe(r);
    restarted += r.restartedAfterRandomTaps;
  }
  EXPECT_GT(restarted, 0) << "no random tap left the game out of play: the case is not exercised";
}

TEST_F(AutoPlayTest, SnakesThatOnlyBlockEachOtherAreTappedTogether) {
  // Four heads in two facing pairs: the hint finds nothing, but each pair runs through itself when both
  // are in motion.
  WriteLevelFile(2, R"({"size": {"x": 6, "y": 5}, "name": "Pairs", "timeLimit": 300, "arrows": [
      {"nodes": [{"x":0,"y":1},{"x":0,"y":0},{"x":1,"y":0}], "color": 1},
      {"nodes": [{"x":5,"y":1},{"x":5,"y":0},{"x":4,"y":0}], "color": 2},
      {"nodes": [{"x":0,"y":3},{"x":0,"y":4},{"x":1,"y":4}], "color": 3},
      {"nodes": [{"x":5,"y":3},{"x":5,"y":4},{"x":4,"y":4}], "color": 4}]})");
  StartGameScene();
  const AutoPlayLevelResult r = Play({2}).at(0);
  EXPECT_TRUE(r.cleared) << Describe(r);
  EXPECT_EQ(r.groupRuns, 2);
  EXPECT_EQ(r.taps, 4);
  EXPECT_EQ(r.bumps, 0);
  EXPECT_TRUE(log_.Has(eng::Log::Level::Info, "No snake with 0 obstacles found!"));
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
}

TEST_F(AutoPlayTest, ARingOfFiveIsSentSoEverySnakeRunsBeforeAHeadReachesIt) {
  // A generated level (1146 with seed 7): no snake is free, the five block one another round the
  // border, and some heads lie right next to the snake in their way. Sent in quick succession along the
  // ring, each snake is running before the head behind it arrives.
  WriteLevelFile(2, R"({"size": {"x": 7, "y": 8}, "name": "Ring", "timeLimit": 300, "arrows": [
      {"nodes": [{"x":1,"y":1},{"x":0,"y":1},{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}], "color": 1},
      {"nodes": [{"x":3,"y":0},{"x":3,"y":1},{"x":4,"y":1},{"x":4,"y":0},{"x":5,"y":0},{"x":6,"y":0},{"x":6,"y":1}], "color": 2},
      {"nodes": [{"x":5,"y":6},{"x":6,"y":6},{"x":6,"y":7},{"x":5,"y":7}], "color": 3},
      {"nodes": [{"x":0,"y":7},{"x":1,"y":7},{"x":1,"y":6},{"x":0,"y":6},{"x":0,"y":5}], "color": 4},
      {"nodes": [{"x":4,"y":5},{"x":4,"y":6},{"x":3,"y":6},{"x":3,"y":7},{"x":2,"y":7}], "color": 5}]})");
  StartGameScene();
  const AutoPlayLevelResult r = Play({2}).at(0);
  EXPECT_TRUE(r.cleared) << Describe(r);
  EXPECT_EQ(r.groupRuns, 1);
  EXPECT_EQ(r.taps, 5);
  EXPECT_EQ(r.bumps, 0);
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
}

TEST_F(AutoPlayTest, ReportListsEachLevelAndExitsNonZeroWhenOneIsStuck) {
  WriteLevelFile(1, R"({"size": {"x": 4, "y": 4}, "name": "One", "timeLimit": 300, "arrows": [
      {"nodes": [{"x":1,"y":1},{"x":2,"y":1}], "color": 1}]})");
  // No time at all: the countdown runs out as the level starts, and the level cannot be played.
  WriteLevelFile(2, R"({"size": {"x": 4, "y": 4}, "name": "No time", "timeLimit": 0, "arrows": [
      {"nodes": [{"x":1,"y":1},{"x":2,"y":1}], "color": 1}]})");
  StartGameScene();
  std::ostringstream out;
  EXPECT_EQ(serpentine::RunAutoplay(engine(), "1-2", out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find("level 1: cleared, 1 snakes, 1 taps, 0 bumps, 0 group runs, "), std::string::npos) << text;
  // The state says TimeOut from the start, as the popup on screen does.
  EXPECT_NE(text.find("level 2: stuck (the game left Play for TimeOut)"), std::string::npos) << text;
  EXPECT_NE(text.find("autoplay: 2 levels, 1 cleared, 1 stuck, 1 taps, 0 bumps"), std::string::npos) << text;
  EXPECT_NE(text.find("stuck levels: 2\n"), std::string::npos) << text;

  std::ostringstream again;
  EXPECT_EQ(serpentine::RunAutoplay(engine(), "1", again), 0);
  EXPECT_NE(again.str().find("autoplay: 1 levels, 1 cleared, 0 stuck"), std::string::npos) << again.str();
}

TEST_F(AutoPlayTest, WithoutTheGameSceneThePlayerRefusesToStart) {
  eng::EngineConfig config;
  config.dataDir = dataDir_.str();
  MakeEngine(config);  // no scenes registered
  AutoPlayer player(engine());
  std::string why;
  EXPECT_FALSE(player.Prepare(&why));
  EXPECT_EQ(why, "the Game scene is not registered with the engine");
  std::ostringstream out;
  EXPECT_EQ(serpentine::RunAutoplay(engine(), "1", out), 1);
  EXPECT_NE(out.str().find("the Game scene is not registered"), std::string::npos);
}

}  // namespace
