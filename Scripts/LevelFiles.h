#pragma once
// Where the authored level files are read from: the resource root's JsonLevels folder, unless a folder
// of level files was named instead (a scenario script's "levels DIR" step, so a script carries the
// levels it taps). Only lv{N}.json names are ever read from it.
#include <optional>
#include <string>

namespace LevelFiles {
// Reads level files from this folder from now on; an empty folder goes back to JsonLevels.
void SetFolder(const std::string& folder);
// The folder set, empty for the resource root's JsonLevels. Any thread.
std::string Folder();
// The folder the level files are read from now (the set one, else <root>/JsonLevels).
std::string Directory();
// The text of level N's file; none when it is absent or cannot be read.
std::optional<std::string> Load(int level);
// How a level's file is named in messages: "JsonLevels/lv7.json", or the set folder's path to it.
std::string Describe(int level);
}  // namespace LevelFiles
