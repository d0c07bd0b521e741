/*
 * Finds and reads level JSON by number, from the game's resources or, once SetFolder has named
 * one, from a folder on disk. The folder string is shared between threads, so access goes through
 * SetFolder and Folder under one mutex.
 */
#include "LevelFiles.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/storage/Resources.h"

namespace LevelFiles {
namespace fs = std::filesystem;
namespace {
// The level index is read on a thread of its own while the main thread may set a folder.
std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}
std::string& FolderRef() {
  static std::string folder;
  return folder;
}
std::string FileName(int level) { return "lv" + std::to_string(level) + ".json"; }
constexpr std::uintmax_t kMaxLevelBytes = 16u << 20;  // as for any resource text
}  // namespace

void SetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(FolderMutex());
  FolderRef() = folder;
}

// Returns a copy, since a reference would be read after the lock is released.
std::string Folder() {
  std::lock_guard<std::mutex> lock(FolderMutex());
  return FolderRef();
}

std::string Directory() {
  std::string folder = Folder();
  return folder.empty() ? (fs::path(eng::Resources::Root()) / "JsonLevels").string() : folder;
}

std::optional<std::string> Load(int level) {
  // One copy serves the whole load, so a SetFolder meanwhile cannot mix two sources.
  std::string folder = Folder();
  if (folder.empty()) return eng::Resources::LoadText("JsonLevels/lv" + std::to_string(level));
  const fs::path file = fs::path(folder) / FileName(level);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(file, ec);
  // A failed size query or more than 16 MiB counts as no level, before anything is read.
  if (ec || size > kMaxLevelBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Describe(int level) {
  std::string folder = Folder();
  return folder.empty() ? "JsonLevels/" + FileName(level) : (fs::path(folder) / FileName(level)).string();
}

}  // namespace LevelFiles
