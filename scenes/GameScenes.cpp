#include "GameScenes.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

namespace serpentine {

void RegisterGameScenes(eng::Engine& engine) {
  engine.scenes().RegisterScene("Game", [] {
    // The game's objects arrive with the game flow; for now the scene is empty.
  });
}

}  // namespace serpentine
