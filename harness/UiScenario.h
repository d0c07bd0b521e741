#pragma once
// The interface's side of scenario scripts: the screens in the state dump, the "tap-ui" step and the
// "text", "visible" and "hidden" checks.
#include <nlohmann/json.hpp>

namespace eng {
class Engine;
}

namespace serpentine {

class ScenarioRunner;

// The visible screens: each with its path, opacity, input switches, visible texts and buttons.
// A screen is an object with a panel component, or one with a canvas group right under a canvas.
nlohmann::json DumpScreens(eng::Engine& engine);

void InstallUiScenario(ScenarioRunner& runner, eng::Engine& engine);

}  // namespace serpentine
