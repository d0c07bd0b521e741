#pragma once
// The settings and pause popup's layout: a dim over the screen and a card with the title, the close
// button, the music, sound and vibration switches, and either privacy and rate (settings) or resume and
// quit (pause). Reference units (1080 x 1920).
namespace eng {
class GameObject;
}
class PauseSettingUI;

namespace serpentine {

// Builds the "PauseSettingUI" popup under the screen canvas and returns its screen (it registers itself).
PauseSettingUI* BuildPauseSetting(eng::GameObject* canvas);

}  // namespace serpentine
