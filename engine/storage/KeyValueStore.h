#pragma once
// Persistent integers by key, in one small text file under the data directory. Saves are atomic
// (temporary file, flush, rename, flush the directory). A damaged file is moved aside, reported, and the
// store starts empty; it is never overwritten in place.
#include <map>
#include <string>
#include <string_view>

namespace eng {

class KeyValueStore {
 public:
  // dataDir empty: memory only, nothing touches the disk.
  explicit KeyValueStore(std::string dataDir);

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Writes the file; false (with an error line) when it cannot.
  bool Save();

  const std::string& filePath() const { return path_; }
  // Where a damaged file was moved to at load; empty when the load was clean.
  const std::string& setAsidePath() const { return setAside_; }
  const std::map<std::string, int, std::less<>>& values() const { return values_; }

  static constexpr const char* kFileName = "store.txt";
  static constexpr const char* kHeader = "serpentine-store 1";

 private:
  void Load();
  std::string dir_;
  std::string path_;
  std::string setAside_;
  bool saveBlocked_ = false;
  std::map<std::string, int, std::less<>> values_;
};

// Shorthands on the current engine's store.
namespace Prefs {
bool HasKey(std::string_view key);
int GetInt(std::string_view key, int defaultValue = 0);
void SetInt(std::string_view key, int value);
void DeleteKey(std::string_view key);
void Save();
}  // namespace Prefs

}  // namespace eng
