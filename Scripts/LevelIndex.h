#pragma once
// Which authored levels ship with the game: every "JsonLevels/lv{N}" file that reads and can be built,
// and the ones that cannot, with why. Nothing waits for it: the board reads and checks a level's file
// in full when it builds that level (a broken file is told to the player then, and the level is
// generated). In the window the index is read on a thread of its own once the home screen is up, so a
// damaged level file is still in the log soon after start rather than only when a player reaches it.
#include <atomic>
#include <string>
#include <vector>

namespace eng {
class Engine;
}

struct LevelIndex {
  // The highest level number read from a file; above it every level is generated.
  static constexpr int kLastAuthoredLevel = 850;

  std::vector<int> levels;               // levels with a good file, ascending
  std::vector<std::string> unreadable;   // "lv7: why", in level order

  // Scans the level folder (LevelFiles: JsonLevels unless a script named another) and reads every level
  // file in it. Touches no engine object and writes no log line, so any thread may run it. When cancel
  // is set it stops between two files, and what it returns is incomplete.
  static LevelIndex Read(const std::atomic<bool>* cancel = nullptr);
  // Logs the index (a line with the counts, a warning per unreadable file) and keeps it as the shipped
  // index. Main thread.
  static void Publish(LevelIndex index);
  // The index last published; null before the first.
  static const LevelIndex* Shipped();

  // Reads the index in the background once the scene the engine switches to next has had its first
  // frame (the loading screen asks for it: the home screen is drawn and takes taps by then), and
  // publishes it on the main thread when done. The engine's end stops the reading. A page has no
  // threads: there nothing is read ahead, and each level is checked when it is built.
  static void ReadAfterNextScene(eng::Engine& engine);
};
