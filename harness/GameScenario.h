#pragma once
// The game's side of scenario scripts: the Game scene as the scene to start, the game's checks
// ("state", "level", "coins", "hints", "snakes"), the "level" set-up (test mode), scene settings, the
// state dump, object taps and screenshots.
#include <iosfwd>
#include <string>

namespace eng {
class Engine;
}

namespace serpentine {

class ScenarioRunner;

// The whole game state as one JSON object (what the "dump" step prints).
std::string DumpGameState(eng::Engine& engine);

// Plugs the game into a runner for this engine. The Game scene must be registered with the engine.
void InstallGameScenario(ScenarioRunner& runner, eng::Engine& engine, const std::string& sceneName = "Game");

// Reads the script file and runs it; the exit code of ScenarioRunner::Run (2 also for an unreadable file).
int RunScenarioFile(eng::Engine& engine, const std::string& path, std::ostream& out, std::ostream& err,
                    const std::string& sceneName = "Game");

}  // namespace serpentine
