#pragma once
// Registers the game's scenes ("Loading" and "Game", and the waypoint follower's "DemoPath") with the
// engine's scene manager.
namespace eng {
class Engine;
}

namespace serpentine {
void RegisterGameScenes(eng::Engine& engine);
}
