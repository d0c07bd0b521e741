// A scenario script watched in a window: the game's own "Loading" scene opens, loads "Game" in the
// background and switches; the script's frames are drawn in the window and its screenshot comes from it.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../RenderSupport.h"
#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderService.h"
#include "engine/storage/Resources.h"
#include "harness/GameScenario.h"
#include "scenes/GameScenes.h"

namespace {

using testsupport::EngineTest;
using ScenarioWindowTest = EngineTest;
using testsupport::TempDir;

TEST_F(ScenarioWindowTest, AScenarioRunsInTheWindowThroughTheLoadingScreenIntoTheGame) {
  testsupport::UseWindowWithoutDisplay();
  const std::string previousRoot = eng::Resources::Root();
  struct RestoreRoot {
    std::string root;
    ~RestoreRoot() { eng::Resources::SetRoot(root); }
  } restore{previousRoot};
  eng::Resources::SetRoot(testsupport::SourceDir() + "/Resources");
  TempDir dir;
  eng::EngineConfig config;
  config.resourceRoot = eng::Resources::Root();
  MakeEngine(config);
  serpentine::RegisterGameScenes(engine());
  eng::platform::WindowConfig wc;
  wc.requireDisplay = false;
  eng::platform::RunResult failure;
  auto window = eng::platform::SdlWindow::Open(wc, &failure);
  ASSERT_NE(window, nullptr) << failure.message;

  const std::string shot = (dir.path() / "game.png").string();
  const std::string script = (dir.path() / "watch.scenario").string();
  std::ofstream(script) << "scene Loading\n"
                           "wait 0.5\n"
                           "expect dump /scene Loading\n"
                           "wait-until dump /scene Game timeout 20\n"
                           "screenshot " << shot << "\n";
  window->BeginFrames(engine());
  serpentine::ScenarioHost host = serpentine::WindowScenarioHost(*window, engine(), std::cerr);
  std::ostringstream out, err;
  int code = serpentine::RunScenarioFile(engine(), script, out, err, "Game", &host);
  // The loading screen stays at least its minimum time, so the script's end is past 1.5 s.
  const double endTime = engine().time().time;
  window->EndFrames(engine());
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_GE(endTime, 1.5);
  EXPECT_EQ(engine().scenes().activeSceneName(), "Game");
  EXPECT_EQ(engine().services().Get<eng::RenderService>().target(), nullptr) << "the window gave the target back";
  SDL_Surface* png = IMG_Load(shot.c_str());
  ASSERT_NE(png, nullptr) << "the screenshot came from the window";
  int pw = 0, ph = 0;
  window->PixelSize(&pw, &ph);
  EXPECT_EQ(png->w, pw);
  EXPECT_EQ(png->h, ph);
  SDL_FreeSurface(png);
}

}  // namespace
