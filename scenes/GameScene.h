#pragma once
// The Game scene: the game manager, the board with its node template, the screen registry and the
// main camera with its controller. Layout numbers of the scene live here.
#include "engine/core/Math.h"

namespace eng {
class Camera;
class Engine;
}  // namespace eng

namespace serpentine {

namespace game_layout {
// Background behind the board (the darker end of the night gradient).
inline constexpr unsigned kBackgroundColor = 0x1E2438;
// The camera stands in front of the board, looking along +z.
inline constexpr float kCameraZ = -10.0f;
inline constexpr float kCameraStartSize = 10.0f;
// Node dots: small and low-contrast, drawn above the grid area (-1000, -999) and below the snakes.
inline constexpr float kNodeDotSize = 0.36f;
inline constexpr float kNodeDotPixelsPerUnit = 128.0f;
inline constexpr int kNodeSortingOrder = -500;
inline constexpr const char* kNodeSprite = "Sprites/node_dot";
}  // namespace game_layout

// Builds the scene's objects into the running engine (called by the scene manager's "Game" builder,
// with creation steps held until it returns).
void BuildGameScene(eng::Engine& engine);

// "Main Camera" with the night background behind everything (the game's and the loading screen's).
eng::Camera* CreateNightCamera(eng::Engine& engine);

// Rasterises the art BuildGameScene loads (node dot, snake templates) ahead; worker-thread safe.
void PrepareGameSceneArt();

}  // namespace serpentine
