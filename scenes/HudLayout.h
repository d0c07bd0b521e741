#pragma once
// The in-game HUD's layout: top bar (pause, level and timer, hearts), the snake counter, the replay and
// hint buttons above the banner strip, and the zoom bar on the right edge. Numbers are reference-canvas
// units (1080 x 1920).
namespace eng {
class GameObject;
}
class GameUI;

namespace serpentine {

// Builds the "GameUI" panel under the screen canvas and returns its screen (the scene registers it).
GameUI* BuildHud(eng::GameObject* canvas);

}  // namespace serpentine
