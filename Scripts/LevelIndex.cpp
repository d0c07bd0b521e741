#include "LevelIndex.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <utility>

#include "LevelData.h"
#include "LevelFiles.h"
#include "engine/core/Log.h"

namespace {
std::unique_ptr<LevelIndex>& ShippedSlot() {
  static std::unique_ptr<LevelIndex> index;
  return index;
}
}  // namespace

LevelIndex LevelIndex::Read() {
  namespace fs = std::filesystem;
  LevelIndex index;
  std::error_code ec;
  const fs::path folder = LevelFiles::Directory();
  std::vector<int> found;
  static const std::regex kName("lv([0-9]{1,4})\\.json");
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::smatch m;
    const std::string name = it->path().filename().string();
    if (!std::regex_match(name, m, kName)) continue;
    int n = std::stoi(m[1].str());
    if (n >= 1 && n <= kLastAuthoredLevel) found.push_back(n);
  }
  std::sort(found.begin(), found.end());
  for (int n : found) {
    auto text = LevelFiles::Load(n);
    LevelData level;
    std::string why;
    if (!text) {
      why = "cannot be read";
    } else if (auto error = ReadLevelData(*text, level)) {
      why = *error;
    } else if (!ValidateLevel(level, &why)) {
      // why holds the reason
    }
    if (why.empty())
      index.levels.push_back(n);
    else
      index.unreadable.push_back("lv" + std::to_string(n) + ": " + why);
  }
  return index;
}

void LevelIndex::Publish(LevelIndex index) {
  eng::Log::Info("Level index: {0} authored levels, {1} unreadable", static_cast<int>(index.levels.size()),
                 static_cast<int>(index.unreadable.size()));
  for (const std::string& bad : index.unreadable) eng::Log::Warning("Level file unreadable: {0}", bad);
  ShippedSlot() = std::make_unique<LevelIndex>(std::move(index));
}

const LevelIndex* LevelIndex::Shipped() { return ShippedSlot().get(); }
