#include "GameScenes.h"

#include "DemoPathScene.h"
#include "GameScene.h"
#include "LoadingScene.h"
#include "Scripts/LevelIndex.h"
#include "Scripts/SnakeTypeDatabase.h"
#include "Scripts/SoundBank.h"
#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

namespace serpentine {

namespace {
void PrepareArt() {
  if (SnakeTypeDatabase* types = SnakeTypeDatabase::Shipped()) types->EnsureSprites();  // every colour's segments
  PrepareGameSceneArt();
}
}  // namespace

std::vector<eng::ScenePreparationStep> GameScenePreparation() {
  // Weights are the steps' rough shares of the loading time.
  std::vector<eng::ScenePreparationStep> steps;
  steps.push_back({"art", 1, PrepareArt, {}});
  // The audio device is opened while the loading screen is up: on a slow phone's browser that takes
  // about a tenth of a second, which the game scene's first frame (the sound manager's start) would wait for.
  steps.push_back(
      {"sounds", 1, [] { DefaultSoundBank(); }, [] { eng::Engine::Current().services().Get<eng::AudioService>(); }});
  return steps;
}

void RegisterGameScenes(eng::Engine& engine) {
  engine.scenes().RegisterScene("Game", [&engine] { BuildGameScene(engine); });
  engine.scenes().SetScenePreparation("Game", GameScenePreparation);
  // The level files are no part of the loading: home does not wait for them (the board checks a level's
  // file when it builds it), and the index of them all is read once the game's home screen is up.
  engine.scenes().RegisterScene("Loading", [&engine] {
    BuildLoadingScene(engine);
    LevelIndex::ReadAfterNextScene(engine);
  });
  engine.scenes().RegisterScene("DemoPath", [&engine] { BuildDemoPathScene(engine); });
}

}  // namespace serpentine
