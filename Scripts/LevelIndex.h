#pragma once
// Which authored levels ship with the game: every "JsonLevels/lv{N}" file that reads and can be built,
// and the ones that cannot, with why. The loading screen reads it on its worker thread, so a damaged
// level file is reported when the game starts rather than when the player reaches that level (the
// board still falls back to its own handling then).
#include <string>
#include <vector>

struct LevelIndex {
  // The highest level number read from a file; above it every level is generated.
  static constexpr int kLastAuthoredLevel = 850;

  std::vector<int> levels;               // levels with a good file, ascending
  std::vector<std::string> unreadable;   // "lv7: why", in level order

  // Scans the level folder (LevelFiles: JsonLevels unless a script named another) and reads every level
  // file in it. Touches no engine object and writes no log line, so any thread may run it.
  static LevelIndex Read();
  // Logs the index (a line with the counts, a warning per unreadable file) and keeps it as the shipped
  // index. Main thread.
  static void Publish(LevelIndex index);
  // The index last published; null before the first.
  static const LevelIndex* Shipped();
};
