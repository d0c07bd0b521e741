// The loading screen: finding its bar, staying idle outside a loading scene, the ramp after a quick
// load, following a slow load's progress, the switch one frame after the bar is full, a missing bar
// and a scene that cannot be loaded. The game's own "Loading" scene loads a stand-in "Game" whose
// preparation steps the test lets go one by one; last, the game's own scenes with their real preparation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "../TestSupport.h"
#include "Scripts/LoadingView.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Image.h"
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

// The real loading: the art, the sounds and the level index prepared on the worker while the bar
// follows, then the switch into the game. While the worker is busy each frame also takes its time, as
// in a window or a headless script.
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
  while (engine.scenes().activeSceneName() == "Loading" && engine.time().time < 20) {
    if (engine.scenes().IsPreparing()) std::this_thread::sleep_for(std::chrono::milliseconds(16));
    engine.StepFrames(1);
    if (engine.scenes().activeSceneName() == "Loading") fills.push_back(bar->fillAmount);
  }
  ASSERT_EQ(engine.scenes().activeSceneName(), "Game") << "still loading after 20 s of game time";
  EXPECT_GE(engine.time().time, 1.5);
  ASSERT_GE(fills.size(), 2u);
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end())) << "the bar never goes back";
  EXPECT_EQ(fills.front(), 0.0f);
  EXPECT_EQ(fills.back(), 1.0f) << "full on the last frame before the switch";
  // What the worker prepared is there for the game.
  ASSERT_NE(LevelIndex::Shipped(), nullptr);
  EXPECT_EQ(LevelIndex::Shipped()->levels.size(), static_cast<size_t>(LevelIndex::kLastAuthoredLevel));
  EXPECT_TRUE(log.HasContaining(eng::Log::Level::Info, "Level index: 850 authored levels"));
  for (const std::string& e : log.UnexpectedErrors()) ADD_FAILURE() << "unexpected error line: " << e;
}

}  // namespace
