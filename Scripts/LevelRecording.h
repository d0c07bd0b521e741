#pragma once
// Recording of the level being played: the game's side of the engine's input recorder. A level's
// recording starts as the level starts (StartGame) and ends when the level is left (the next level's
// start, the home screen) or the run ends. The game adds what the level started from beyond the engine's
// own header (level number, purses, test mode, the ad network's set-up and consent) and the state hash
// that replays compare.
#include <cstdint>
#include <string>

class GameManager;
namespace eng {
class Engine;
struct Recording;
}  // namespace eng

namespace LevelRecording {

// Called as a level's board is about to be built (every way into a level), before anything of it is.
void OnLevelStart(GameManager& gm);
// Called when the level is left for the home screen, and at the end of a run ("quit").
void OnLevelLeft(const char* reason);

// Hash of what the player's level consists of: the game state, level, purses, lives and countdown,
// every snake's movement and segment placement, the camera and the shared random source's position.
uint64_t StateHash(eng::Engine& engine);

// Puts a fresh game (home screen shown) into the state a recording's level started from, then starts
// the level; false with *why when the recording names something this game cannot set up.
bool StartRecordedLevel(eng::Engine& engine, const eng::Recording& recording, std::string* why);

}  // namespace LevelRecording
