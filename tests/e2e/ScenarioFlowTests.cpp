// End-to-end flows written as scenario scripts, run against the real Game scene headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../TestSupport.h"
#include "engine/core/Random.h"
#include "engine/storage/Resources.h"
#include "Scripts/LevelFiles.h"
#include "harness/GameScenario.h"
#include "harness/Scenario.h"
#include "scenes/GameScenes.h"

namespace {

// An engine with the shipped resources but the scenario levels of tests/e2e/levels (the scripts tap
// known snakes at known places, whatever the shipped levels hold), a store in a temporary folder and
// the game's scenes.
class GameEngineTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path shipped = testsupport::SourceDir() + "/Resources";
    // Tests may set up again for another case; the copy is then refreshed in place.
    const auto copy = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped))
      if (entry.path().filename() != "JsonLevels")
        fs::copy(entry.path(), resources_.path() / entry.path().filename(), copy);
    fs::copy(testsupport::SourceDir() + "/tests/e2e/levels", resources_.path() / "JsonLevels", copy);
    const std::string resources = resources_.str();
    eng::Resources::SetRoot(resources);
    eng::EngineConfig config;
    config.dataDir = data_.str();
    config.resourceRoot = resources;
    MakeEngine(config);
    serpentine::RegisterGameScenes(engine());
  }
  testsupport::TempDir data_;
  testsupport::TempDir resources_;
};

// The shipped resources as they are: the project's scripts name the levels they tap themselves.
class ShippedGameEngineTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    const std::string resources = testsupport::SourceDir() + "/Resources";
    eng::Resources::SetRoot(resources);
    eng::EngineConfig config;
    config.dataDir = data_.str();
    config.resourceRoot = resources;
    MakeEngine(config);
    serpentine::RegisterGameScenes(engine());
  }
  testsupport::TempDir data_;
};

class ScenarioFlow : public ShippedGameEngineTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ScenarioFlow, Passes) {
  // The shared random source starts from the same seed for every script (it is seeded by the device
  // otherwise), so a step that draws from it, as the demo path's Random button does, runs the same way.
  eng::Random::InitState(1);
  std::ostringstream out, err;
  std::string path = testsupport::SourceDir() + "/tests/e2e/scenarios/" + GetParam() + ".scenario";
  EXPECT_EQ(serpentine::RunScenarioFile(engine(), path, out, err), 0) << err.str() << out.str();
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScenarioFlow,
                         ::testing::Values("escape_and_clear", "bump_slides_back", "tap_rules", "demo_path_drag",
                                           "win_next_level", "rescue_and_fail", "touch_from_start",
                                           "ads_consent_and_interstitial", "daily_streak", "keyboard_play",
                                           "accessibility_settings"));

// "levels DIR" reads the level files from DIR (relative to the script's folder) for that run only; a
// folder that is missing or holds no level file is a malformed line.
TEST_F(ShippedGameEngineTest, LevelsStepNamesTheLevelFolderForOneRun) {
  namespace fs = std::filesystem;
  testsupport::TempDir scripts;
  fs::create_directories(scripts.path() / "empty");
  std::ofstream(scripts.path() / "empty" / "notes.txt") << "no levels here\n";
  struct Case {
    const char* script;
    int code;
    const char* message;
  };
  const std::string e2e = testsupport::SourceDir() + "/tests/e2e";
  const Case cases[] = {
      // The scenario levels' lv1 has three snakes; the shipped lv1 has one.
      {"levels LEVELS\nlevel 1\nkey R\nexpect dump /board/totalSnakeCount 3\n", 0, ""},
      {"levels no-such-folder\n", 2, "no level folder"},
      {"levels empty\n", 2, "holds no level files"},
      {"levels\n", 2, "usage: levels DIR"},
      {"key R\nlevels LEVELS\n", 2, "must come before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SetUp();
    std::string text = c.script;
    if (size_t at = text.find("LEVELS"); at != std::string::npos) text.replace(at, 6, e2e + "/levels");
    const fs::path file = scripts.path() / "case.scenario";
    std::ofstream(file) << text;
    std::ostringstream out, err;
    EXPECT_EQ(serpentine::RunScenarioFile(engine(), file.string(), out, err), c.code) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(LevelFiles::Folder(), "");  // the shipped levels again once the run is over
  }
}

// A script may name the scene it starts in, before anything runs; an unknown name is a malformed line.
TEST_F(GameEngineTest, SceneStepPicksTheSceneBeforeTheStart) {
  struct Case {
    const char* script;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"scene DemoPath\nexpect exists DemoPath/Snake/Head\nexpect missing BoardManager\n", 0, ""},
      {"scene Nowhere\n", 2, "line 1 (scene Nowhere): malformed: unknown scene 'Nowhere'"},
      {"step 1\nscene DemoPath\n", 2, "must come before"},
      // Spacings are bounded: 1e-20 asked for more segments than memory holds, 1e30 the same.
      {"setting BoardManager.BoardManager.segmentSpacing 1e-20\n", 2, "a spacing must be from 0.01 to 100, not 1e-20"},
      {"setting BoardManager.BoardManager.nodeSpacing 1e30\n", 2, "a spacing must be from 0.01 to 100, not 1e30"},
      {"setting SnakeTemplate.SnakeManager.segmentSpacing 0\n", 2, "a spacing must be from 0.01 to 100"},
      {"setting BoardManager.BoardManager.nodeSpacing 2\nexpect exists BoardManager\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SetUp();
    std::vector<serpentine::ScenarioLine> lines;
    ASSERT_TRUE(serpentine::ParseScenario(c.script, &lines, nullptr));
    serpentine::ScenarioRunner runner(engine());
    serpentine::InstallGameScenario(runner, engine());
    std::ostringstream out, err;
    EXPECT_EQ(runner.Run(lines, out, err), c.code) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

}  // namespace

namespace {

class ScenarioDump : public GameEngineTest {};

// The dump of a freshly built level 1 follows the board's layout rules: one head, floor(L / 0.3) - 1
// body segments and a tail per snake, lying on the arrow's cells from the head back, every segment facing
// along its leg, draw orders falling by one from the head.
TEST_F(ScenarioDump, FreshLevelMatchesTheLayoutRules) {
  std::vector<serpentine::ScenarioLine> lines;
  ASSERT_TRUE(serpentine::ParseScenario("level 1\nkey R\n", &lines, nullptr));
  serpentine::ScenarioRunner runner(engine());
  serpentine::InstallGameScenario(runner, engine());
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(lines, out, err), 0) << err.str();
  auto dump = nlohmann::json::parse(serpentine::DumpGameState(engine()));
  ASSERT_EQ(dump["snakes"].size(), 3u);

  struct Expect {
    float headX, headY, stepX, stepY;  // head position (world) and the step from one segment to the next
    int segments;
    const char* direction;
    int color;
  };
  // lv1 is 4 x 5, so cell (x, y) sits at (x - 1.5, y - 2).
  const Expect expected[] = {
      {-0.5f, 1.0f, 0, -0.3f, 7, "UP", 1},      // (1,1) -> (1,3), L = 2
      {0.5f, -1.0f, 0, 0.3f, 7, "DOWN", 2},     // (2,3) -> (2,1), L = 2
      {1.5f, -2.0f, -0.3f, 0, 11, "RIGHT", 3},  // (0,0) -> (3,0), L = 3: single precision gives 9 bodies
  };
  for (size_t s = 0; s < 3; ++s) {
    SCOPED_TRACE("snake " + std::to_string(s));
    const auto& snake = dump["snakes"][s];
    const Expect& e = expected[s];
    EXPECT_EQ(snake["color"], e.color);
    EXPECT_EQ(snake["moving"], false);
    const auto& segs = snake["segments"];
    ASSERT_EQ(static_cast<int>(segs.size()), e.segments);
    EXPECT_EQ(segs[0]["name"], "Head");
    EXPECT_EQ(segs[static_cast<size_t>(e.segments - 1)]["name"], "Tail");
    int headOrder = segs[0]["order"];
    for (int i = 0; i < e.segments; ++i) {
      const auto& seg = segs[static_cast<size_t>(i)];
      EXPECT_EQ(seg["direction"], e.direction) << i;
      EXPECT_EQ(seg["order"], headOrder - i) << i;
      float wantX = e.headX + e.stepX * i, wantY = e.headY + e.stepY * i;
      if (i == e.segments - 1) {  // the tail sits on the first node, not a spacing step behind
        wantX = e.headX + (e.stepX == 0 ? 0 : (e.stepX < 0 ? -3.0f : 3.0f));
        wantY = e.headY + (e.stepY == 0 ? 0 : (e.stepY < 0 ? -2.0f : 2.0f));
      }
      EXPECT_NEAR(seg["position"][0].get<float>(), wantX, 1e-4) << i;
      EXPECT_NEAR(seg["position"][1].get<float>(), wantY, 1e-4) << i;
    }
  }
}

}  // namespace
