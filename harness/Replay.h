#pragma once
// Replays of recorded levels: a fresh game set up as the recording's level started (store, consent, ad
// network, screen size, clocks, random source), the recorded input fed into the same frames with the
// same deltas, and the state hashes compared with the recorded ones as they come. A replay can also be
// written out as a scenario script that plays the level the same way and checks how it ended.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace eng {
class Engine;
struct Recording;
}  // namespace eng

namespace serpentine {

class ScenarioRunner;

struct ReplayOutcome {
  bool ok = false;            // every hash matched
  long frames = 0;            // frames played
  uint64_t finalHash = 0;
  long firstDifference = 0;   // the first frame whose hash differs (0: none)
  uint64_t recordedHash = 0, replayedHash = 0;  // at that frame
  std::string message;        // why it could not play (set-up), empty otherwise
  // How the level stood after the last frame that belongs to it (the leaving frame excluded).
  std::string state;
  int coins = 0, escaped = 0;
};

struct ReplayHooks {
  // After the scene is built and warmed up, before the level starts (a test plants a change here).
  std::function<void(eng::Engine&)> beforeLevel;
  // Runs one frame of delta seconds (a window paces and draws it); default: Engine::Step.
  std::function<bool(float delta)> stepFrame;
};

// Plays the recording in engine, which must be fresh: made with the recording's screen size and an
// empty data folder, the game's scenes registered, nothing loaded.
ReplayOutcome PlayRecording(eng::Engine& engine, const eng::Recording& recording, const ReplayHooks& hooks = {});

// The scenario script that plays the recording's level from its start (see docs/SCENARIOS.md).
std::string ScenarioFromRecording(const eng::Recording& recording, const ReplayOutcome& outcome);

struct ReplayRun {
  std::string file;
  std::string toScenario;  // also write the scenario here
  bool headless = true;
  std::string resources;
};

// `serpentine --replay FILE`: 0 when the replay gives the recorded hashes, 1 when they differ (naming
// the first frame), 2 when the file cannot be replayed (unreadable, damaged, cut short, another build).
int RunReplay(const ReplayRun& run, std::ostream& out, std::ostream& err);

// The scenario steps a written replay uses beyond the ordinary ones: "input EVENT ..." queues one raw
// input event for the next frame (pd|pu BUTTON X Y, pm X Y, td|tm|tu FINGER X Y, kd|ku KEY, sc AMOUNT,
// then optionally the event's time in milliseconds);
// "random SEED DRAWS" puts the shared random source where the recorded level found it.
void InstallReplaySteps(ScenarioRunner& runner, eng::Engine& engine);

}  // namespace serpentine
