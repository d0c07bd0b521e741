#include "GameScenes.h"

#include "DemoPathScene.h"
#include "GameScene.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

namespace serpentine {

void RegisterGameScenes(eng::Engine& engine) {
  engine.scenes().RegisterScene("Game", [&engine] { BuildGameScene(engine); });
  engine.scenes().RegisterScene("DemoPath", [&engine] { BuildDemoPathScene(engine); });
}

}  // namespace serpentine
