#pragma once
// Registers the game's scenes with the engine's scene manager: "Game" (the board and its screens, with
// its background preparation), "Loading" (the loading screen, which loads "Game" in the background and
// has the level index read once the game's first frame is done) and the waypoint follower's "DemoPath".
#include <vector>

namespace eng {
class Engine;
struct ScenePreparationStep;
}  // namespace eng

namespace serpentine {

void RegisterGameScenes(eng::Engine& engine);

// What a background load of "Game" prepares on the loading worker: the art rasterised, the sound
// files' headers read (and the audio device opened, on the main thread).
std::vector<eng::ScenePreparationStep> GameScenePreparation();

}  // namespace serpentine
