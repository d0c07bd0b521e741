#include "GameScenes.h"

#include <memory>

#include "DemoPathScene.h"
#include "GameScene.h"
#include "LoadingScene.h"
#include "Scripts/LevelIndex.h"
#include "Scripts/SnakeTypeDatabase.h"
#include "Scripts/SoundBank.h"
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
  steps.push_back({"sounds", 1, [] { DefaultSoundBank(); }, {}});
  auto index = std::make_shared<LevelIndex>();
  steps.push_back({"levels", 1, [index] { *index = LevelIndex::Read(); },
                   [index] { LevelIndex::Publish(std::move(*index)); }});
  return steps;
}

void RegisterGameScenes(eng::Engine& engine) {
  engine.scenes().RegisterScene("Game", [&engine] { BuildGameScene(engine); });
  engine.scenes().SetScenePreparation("Game", GameScenePreparation);
  engine.scenes().RegisterScene("Loading", [&engine] { BuildLoadingScene(engine); });
  engine.scenes().RegisterScene("DemoPath", [&engine] { BuildDemoPathScene(engine); });
}

}  // namespace serpentine
