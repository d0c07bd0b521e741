#pragma once
// The "Loading" scene: the night backdrop, the game's emblem and name, and a rounded progress bar that
// LoadingView fills while "Game" loads in the background. Layout numbers of the screen live here
// (reference canvas 1080 x 1920, y up).
namespace eng {
class Engine;
}

namespace serpentine {

// Builds the scene's objects into the running engine (the scene manager's "Loading" builder).
void BuildLoadingScene(eng::Engine& engine);

}  // namespace serpentine
