// The loading screen: finding its bar, staying idle outside a loading scene, the ramp after a quick
// load, following a slow load's progress, the switch one frame after the bar is full, a missing bar
// and a scene that cannot be loaded. The game's own "Loading" scene loads a stand-in "Game" whose
// preparation steps the test lets go one by one; last, the game's own scenes with their real preparation,
// and the level files read only once the home screen is up (a broken one still told when reached).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "../GameSupport.h"
#include "../TestSupport.h"
#include "Scripts/GameManager.h"
#include "Scripts/HomeUI.h"
#include "Scripts/LevelData.h"
#include "Scripts/LoadingView.h"
#include "Scripts/ToastUI.h"
#include "Scripts/UIManager.h"
#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "Scripts/LevelIndex.h"
#include "engine/storage/Resources.h"
#include "scenes/GameScenes.h"
#include "scenes/LoadingScene.h"
#include "scenes/UiBuild.h"

namespace {

class LoadingViewTest : public testsupport::EngineTest {
 protected:
  ~LoadingViewTest() override { Release(1000); }  // never leave the worker waiting

  // "Game" with `steps` preparation steps of weight 1, each held until Release lets it go.
  void RegisterGame(int steps) {
    engine().scenes().RegisterScene("Game", [] { eng::CreateGameObject("GameRoot"); });
    engine().scenes().SetScenePreparation("Game", [this, steps] {
      std::vector<eng::ScenePreparationStep> out;
      for (int i = 0; i < steps; ++i)
        out.push_back({"step" + std::to_string(i), 1, [this, i] {
                         std::unique_lock lock(mutex_);
                         cv_.wait(lock, [&] { return released_ > i; });
                       }, {}});
      return out;
    });
    engine().scenes().RegisterScene("Loading", [this] { serpentine::BuildLoadingScene(engine()); });
  }
  // Lets the first n steps run and waits (without running frames) until their results are handed to
  // the main thread, so the next frame takes them.
  void Release(int n) {
    {
      std::lock_guard lock(mutex_);
      if (released_ >= n) return;
      released_ = n;
    }
    cv_.notify_all();
  }
  void ReleaseAndWait(int n, size_t waitingResults) {
    Release(n);
    for (int i = 0; i < 5000 && engine().pendingMainThreadWork() < waitingResults; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(engine().pendingMainThreadWork(), waitingResults);
  }
  LoadingView* View() { return engine().tree().FindObjectOfType<LoadingView>(true); }
  float Fill() { return View()->ValueBar()->fillAmount; }
  bool InGame() { return engine().scenes().activeSceneName() == "Game"; }

  std::mutex mutex_;
  std::condition_variable cv_;
  int released_ = 0;
};

TEST_F(LoadingViewTest, FindsItsBarByNameAndStaysIdleOutsideALoadingScene) {
  // The three places a bar is looked for, first found wins.
  for (const char* path : {"Content/ProgressBar/valueBar", "ProgressBar/valueBar", "valueBar"}) {
    SCOPED_TRACE(path);
    eng::GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
    engine().tree().BeginBuild();
    eng::GameObject* view = ui::MakeRect(canvas, "View", ui::Anchor::Stretch, {0, 0});
    eng::GameObject* parent = view;
    std::string p = path;
    for (size_t slash; (slash = p.find('/')) != std::string::npos; p = p.substr(slash + 1))
      parent = ui::MakeRect(parent, p.substr(0, slash), ui::Anchor::Stretch, {0, 0});
    eng::Image* bar = ui::AddImage(ui::MakeRect(parent, "valueBar", ui::Anchor::Stretch, {0, 0}), eng::Color::White());
    bar->fillAmount = 0.7f;
    auto* loading = view->AddComponent<LoadingView>();
    engine().tree().EndBuild();
    EXPECT_EQ(loading->ValueBar(), bar);
    EXPECT_EQ(bar->type, eng::ImageType::Filled);
    EXPECT_EQ(bar->fillAmount, 0.0f);
    // The running scene's name holds no "Loading": the first frame starts nothing.
    Step(3);
    EXPECT_EQ(loading->asyncOperation, nullptr);
    eng::Engine::Current().tree().Destroy(canvas);
    Step();
  }
}

TEST_F(LoadingViewTest, AQuickLoadRampsTheBarToFullAtTheMinimumTimeThenSwitches) {
  RegisterGame(2);
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Loading"));
  Step();  // the view's first frame: loading begins
  ASSERT_NE(View()->asyncOperation, nullptr);
  const double start = engine().time().time;
  EXPECT_EQ(Fill(), 0.0f);
  Step(5);
  ReleaseAndWait(1, 1);
  Step(2);  // the result joins; the next frame's bar shows it
  EXPECT_NEAR(Fill(), 0.5f, 1e-5) << "half the load done: progress 0.45 of 0.9";
  Step(3);
  ReleaseAndWait(2, 1);
  Step();  // progress reaches 0.9 at this frame's end, 0.15 s into loading
  ASSERT_LT(engine().time().time - start, 0.3);
  const float from = Fill();
  EXPECT_NEAR(from, 0.5f, 1e-5);
  // Ramp: from where the bar stood to full, reaching it 1.5 s after loading began.
  while (Fill() < 1.0f) {
    Step();
    ASSERT_LT(engine().time().time - start, 1.6) << "the ramp never ended";
    const double elapsed = engine().time().time - start;
    const float expected = from + (1 - from) * std::clamp(static_cast<float>(elapsed / 1.5), 0.0f, 1.0f);
    ASSERT_NEAR(Fill(), expected, 1e-5) << "at " << elapsed << " s";
    ASSERT_FALSE(InGame());
  }
  EXPECT_GE(engine().time().time - start, 1.5 - 1e-6);
  EXPECT_LT(engine().time().time - start, 1.5 + 1.0 / 60);
  Step();  // the routine's last frame: the bar stays full on screen
  EXPECT_EQ(Fill(), 1.0f);
  EXPECT_FALSE(InGame());
  Step();
  EXPECT_TRUE(InGame()) << "the switch comes once the full bar has been shown";
  EXPECT_NE(engine().tree().Find("GameRoot"), nullptr);
}

TEST_F(LoadingViewTest, ASlowLoadFollowsItsProgressThenFillsAndSwitchesAtOnce) {
  RegisterGame(4);
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Loading"));
  Step();
  const double start = engine().time().time;
  std::shared_ptr<eng::AsyncOperation> op = View()->asyncOperation;
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(op->allowSceneActivation);
  // One step done each second; every frame the bar shows the progress the load had at its start.
  int released = 0;
  while (op->progress < 0.9f) {
    if (engine().time().time - start >= released + 1.0 && released < 4) ReleaseAndWait(++released, 1);
    const float seen = op->progress;
    Step();
    ASSERT_NEAR(Fill(), seen / 0.9f, 1e-5);
    ASSERT_FALSE(InGame());
    ASSERT_LT(engine().time().time - start, 6.0);
  }
  EXPECT_GE(engine().time().time - start, 4.0);
  EXPECT_LT(Fill(), 1.0f);
  Step();
  EXPECT_EQ(Fill(), 1.0f) << "full at once when the load is done";
  EXPECT_FALSE(InGame());
  Step();
  EXPECT_TRUE(InGame()) << "and the switch on the next frame";
}

TEST_F(LoadingViewTest, WithoutABarItStillSwitchesAfterTheMinimumTime) {
  RegisterGame(0);
  engine().scenes().RegisterScene("Loading", [this] {
    serpentine::BuildLoadingScene(engine());
    eng::GameObject* bar = engine().tree().Find("valueBar");
    bar->transform()->SetParent(nullptr);  // away from every place the view looks
  });
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Loading"));
  ASSERT_EQ(View()->ValueBar(), nullptr);
  Step();
  const double start = engine().time().time;
  ASSERT_TRUE(engine().StepUntil([&] { return InGame(); }, 200));
  EXPECT_NEAR(engine().time().time - start, 1.5 + 2.0 / 60, 0.5 / 60);
}

TEST_F(LoadingViewTest, AnUnknownTargetSceneIsReportedAndTheScreenStays) {
  RegisterGame(0);
  engine().scenes().RegisterScene("Loading", [this] {
    serpentine::BuildLoadingScene(engine());
    engine().tree().FindObjectOfType<LoadingView>(true)->targetSceneName = "Gmae";
  });
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Loading"));
  Step(200);
  EXPECT_EQ(engine().scenes().activeSceneName(), "Loading");
  EXPECT_TRUE(log_.Has(eng::Log::Level::Error, "Scene 'Gmae' is not registered"));
  EXPECT_TRUE(log_.Has(eng::Log::Level::Error, "LoadingView: cannot load scene 'Gmae'"));
  EXPECT_EQ(Fill(), 0.0f);
}

// Where a line of the log stands; -1 when it is not there.
long LineAt(const testsupport::LogWatch& log, std::string_view fragment) {
  const auto& lines = log.lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].text.find(fragment) != std::string::npos) return static_cast<long>(i);
  return -1;
}

// Runs frames as a window would while a thread may be busy (a frame also takes its time), until a line
// holding `fragment` is logged or two minutes have passed. The bound is the clock on the wall, not game
// time: the line may come from a worker thread (the level index reads 850 files), which under the
// sanitizers on a busy machine takes many seconds whatever the frames do.
bool RunUntilLogged(eng::Engine& engine, const testsupport::LogWatch& log, std::string_view fragment) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (LineAt(log, fragment) < 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    engine.StepFrames(1);
  }
  return LineAt(log, fragment) >= 0;
}

// The real loading: the art and the sounds prepared on the worker (and the audio device opened) while
// the bar follows, then the switch into the game. While the worker is busy each frame also takes its time, as in a window or a
// headless script. The level files are read only once the home screen is up.
TEST(GameLoadingTest, TheRealPreparationFillsTheBarAndSwitchesIntoTheGame) {
  testsupport::LogWatch log;
  const std::string root = testsupport::SourceDir() + "/Resources";
  eng::Resources::SetRoot(root);
  testsupport::TempDir data;
  eng::EngineConfig config;
  config.resourceRoot = root;
  config.dataDir = data.str();
  eng::Engine engine(config);
  serpentine::RegisterGameScenes(engine);
  ASSERT_TRUE(engine.scenes().LoadSceneImmediate("Loading"));
  eng::Image* bar = engine.tree().FindObjectOfType<LoadingView>(true)->ValueBar();
  ASSERT_NE(bar, nullptr);
  std::vector<float> fills;
  bool audioOpenWhileLoading = false;
  while (engine.scenes().activeSceneName() == "Loading" && engine.time().time < 20) {
    if (engine.scenes().IsPreparing()) std::this_thread::sleep_for(std::chrono::milliseconds(16));
    engine.StepFrames(1);
    if (engine.scenes().activeSceneName() == "Loading") {
      fills.push_back(bar->fillAmount);
      audioOpenWhileLoading = engine.services().Find<eng::AudioService>() != nullptr;
    }
  }
  ASSERT_EQ(engine.scenes().activeSceneName(), "Game") << "still loading after 20 s of game time";
  EXPECT_GE(engine.time().time, 1.5);
  ASSERT_GE(fills.size(), 2u);
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end())) << "the bar never goes back";
  EXPECT_EQ(fills.front(), 0.0f);
  EXPECT_EQ(fills.back(), 1.0f) << "full on the last frame before the switch";
  EXPECT_TRUE(audioOpenWhileLoading) << "the game's first frame does not wait for the audio device";
  // Home first; the index of every shipped level follows in the background.
  ASSERT_TRUE(RunUntilLogged(engine, log, "Level index: ")) << "no level index";
  EXPECT_LT(LineAt(log, "HomeUI shown"), LineAt(log, "Level index: "));
  ASSERT_NE(LevelIndex::Shipped(), nullptr);
  EXPECT_EQ(LevelIndex::Shipped()->levels.size(), static_cast<size_t>(LevelIndex::kLastAuthoredLevel));
  EXPECT_TRUE(log.Has(eng::Log::Level::Info, "Level index: 850 authored levels, 0 unreadable"));
  for (const std::string& e : log.UnexpectedErrors()) ADD_FAILURE() << "unexpected error line: " << e;
}

// From the loading screen, with the current level's file broken: home comes up on the stored level
// without any level file read; the background index then warns about the file, and starting the level
// tells the player, builds the generated level for that number and leaves the progress and the file
// as they were. An engine that ends while the index is being read stops it.
class LoadingIntoGameTest : public testsupport::GameSceneTest {
 protected:
  void StartFromLoadingScreen() {
    MakeGameEngine();
    ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Loading"));
  }
};

using Level = eng::Log::Level;

TEST_F(LoadingIntoGameTest, HomeComesFirstAndABrokenLevelFileIsStillToldWhenReached) {
  const std::string good =
      R"({"size": {"x": 3, "y": 3}, "timeLimit": 60, "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 1}], "color": 1}]})";
  const std::string broken = R"({"size": {"x": 3, "y": 3}, "timeLimit": 60, "arrows": [)";
  WriteLevelFile(1, good);
  WriteLevelFile(2, broken);
  SeedStore("CurrentLevel", 2);
  SeedStore("Coin", 25);
  StartFromLoadingScreen();
  ASSERT_TRUE(RunUntilLogged(engine(), log_, "HomeUI shown")) << "the home screen never came";
  // Home, on the stored level, before the index was read.
  EXPECT_EQ(engine().scenes().activeSceneName(), "Game");
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
  HomeUI* home = gameManager()->GetUIManager()->HomeUI();
  ASSERT_NE(home, nullptr);
  ASSERT_NE(home->CurrentLevelText(), nullptr);
  EXPECT_EQ(home->CurrentLevelText()->text, "Level 2");
  EXPECT_EQ(LineAt(log_, "Level index: "), -1);
  EXPECT_EQ(LineAt(log_, "Level file unreadable"), -1);

  // The index follows, naming the broken file.
  ASSERT_TRUE(RunUntilLogged(engine(), log_, "Level index: ")) << "no level index";
  EXPECT_TRUE(log_.Has(Level::Info, "Level index: 1 authored levels, 1 unreadable"));
  EXPECT_TRUE(log_.HasContaining(Level::Warning, "Level file unreadable: lv2: "));
  EXPECT_EQ(gameManager()->GetState(), GameState::Home) << "the index changes nothing on screen";

  // Playing it: the player is told and plays the generated level 2; nothing is lost.
  ASSERT_NE(home->PlayBtn(), nullptr);
  home->PlayBtn()->Press();
  Step(2);
  EXPECT_TRUE(log_.HasContaining(Level::Error, "Failed to parse level data: JsonLevels/lv2.json (level 2): "));
  ToastUI* toast = gameManager()->GetUIManager()->ToastUI();
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->gameObject()->activeSelf());
  EXPECT_EQ(toast->MessageText()->text, "This level could not be loaded");
  ASSERT_NE(board()->GetLevelData(), nullptr);
  EXPECT_EQ(board()->GetLevelData()->name, "Level 2");
  EXPECT_GT(board()->GetTotalSnakeCount(), 0);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_EQ(StoredInt("CurrentLevel"), 2);
  EXPECT_EQ(StoredInt("Coin"), 25);
  std::ifstream file(std::filesystem::path(resourceRoot_) / "JsonLevels" / "lv2.json", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), broken) << "the file is left as it was";
}

TEST_F(LoadingIntoGameTest, AnEngineThatEndsWhileTheIndexIsReadStopsIt) {
  StartFromLoadingScreen();
  ASSERT_TRUE(RunUntilLogged(engine(), log_, "HomeUI shown"));
  // The reading has just begun on its thread (850 files): the engine's end stops and joins it, and
  // nothing it would have handed over runs afterwards.
  engine_.reset();
  EXPECT_EQ(LineAt(log_, "Level index: "), -1);
  // Stopped, the reading ends between two files.
  const std::atomic<bool> stopped{true};
  EXPECT_TRUE(LevelIndex::Read(&stopped).levels.empty());
  EXPECT_EQ(LevelIndex::Read().levels.size(), static_cast<size_t>(LevelIndex::kLastAuthoredLevel));
}

}  // namespace
