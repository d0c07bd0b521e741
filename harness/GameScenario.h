#pragma once
// The game's side of scenario scripts: the Game scene as the scene to start, the game's checks
// ("state", "level", "coins", "hints", "snakes"), the "level" set-up (test mode), scene settings, the
// state dump, object taps and screenshots.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

namespace eng {
class Engine;
namespace platform {
class SdlWindow;
}
}  // namespace eng

namespace serpentine {

class ScenarioRunner;

// The whole game state as one JSON object (what the "dump" step prints).
std::string DumpGameState(eng::Engine& engine);

// Plugs the game into a runner for this engine. The Game scene must be registered with the engine.
void InstallGameScenario(ScenarioRunner& runner, eng::Engine& engine, const std::string& sceneName = "Game");

// Where a script's frames run when not headless: a window passes its own frame step and screenshot,
// so the script can be watched (same frames, same fixed delta, paced to real time).
struct ScenarioHost {
  std::function<void(int frames, float delta)> stepFrames;
  std::function<bool(const std::string& path)> screenshot;
};

// The frames and screenshots of a script watched in this window (which must be BeginFrames'd); failures
// to write a screenshot are explained on err.
ScenarioHost WindowScenarioHost(eng::platform::SdlWindow& window, eng::Engine& engine, std::ostream& err);

// The largest script file read: far beyond any real script (the longest shipped one is a few kB).
inline constexpr size_t kMaxScenarioBytes = size_t{4} << 20;

// Reads the script file and runs it; the exit code of ScenarioRunner::Run (2 also for an unreadable file,
// one that is not a regular file, or one larger than kMaxScenarioBytes).
int RunScenarioFile(eng::Engine& engine, const std::string& path, std::ostream& out, std::ostream& err,
                    const std::string& sceneName = "Game", const ScenarioHost* host = nullptr);

}  // namespace serpentine
