#pragma once
// The home screen's layout: the level road climbing the screen (passed levels below the current one,
// the current level large and glowing, locked levels above), the play button under the current node,
// settings at the top right and room for the coin counter at the top left. Reference units (1080 x 1920).
namespace eng {
class GameObject;
}
class HomeUI;

namespace serpentine {

// Builds the "HomeUI" panel under the screen canvas and returns its screen (it registers itself).
HomeUI* BuildHome(eng::GameObject* canvas);

}  // namespace serpentine
