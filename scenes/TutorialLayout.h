#pragma once
// The first level's tutorial overlay: a pointing hand over the snake that can leave and a short line of
// text above the bottom buttons. Nothing in it takes taps, so the tap it asks for reaches the board.
namespace eng {
class GameObject;
}
class TutorialPanel;

namespace serpentine {

// Builds the "TutorialPanel" under the screen canvas and returns it (the scene puts it in the registry).
TutorialPanel* BuildTutorial(eng::GameObject* canvas);

}  // namespace serpentine
