#pragma once
// Persistent integers by key, in one small text file under the data directory. Saves are atomic
// (a fresh temporary file opened without following links, flush, rename, flush the directory), so a save
// cut short leaves the previous file whole. A damaged file is moved aside under a name of its own,
// reported, and the store keeps every line of it that reads (each bad line is named and dropped); CRLF
// line endings and a UTF-8 byte-order mark read as the same file. A file that cannot be read at all is
// left in place and not saved over. A failing save is reported once per run of failures and never loses the data on disk.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace eng {

class KeyValueStore {
 public:
  // dataDir empty: memory only, nothing touches the disk. fileName: another small store beside the
  // game's own (a service that keeps its own answers, such as the consent module).
  explicit KeyValueStore(std::string dataDir, std::string_view fileName = kFileName);

  // Whether a key may be stored: 1 to 200 characters, without '=', a line break or a NUL.
  static bool IsValidKey(std::string_view key);
  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Writes the file; false when it cannot (one error line until a save works again). A save that would
  // write the bytes the file already holds touches nothing.
  bool Save();
  // Whether the last save failed.
  bool saveFailing() const { return failing_; }
  // The temporary file a save writes before it replaces the store.
  std::string tempPath() const;

  const std::string& filePath() const { return path_; }
  // Where a damaged file was moved to at load; empty when the load was clean.
  const std::string& setAsidePath() const { return setAside_; }
  const std::map<std::string, int, std::less<>>& values() const { return values_; }

  static constexpr const char* kFileName = "store.txt";
  static constexpr const char* kHeader = "serpentine-store 1";
  static constexpr const char* kTempSuffix = ".tmp";

 private:
  void Load();
  std::string Serialized() const;
  bool WriteFile(const std::string& data, std::string* why);
  void ReportSaveFailure(const std::string& why);
  std::string dir_;
  std::string path_;
  std::string setAside_;
  bool saveBlocked_ = false;
  bool failing_ = false;
  std::map<std::string, int, std::less<>> values_;
  struct Stamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp FileStamp(const std::string& path);
  std::string onDisk_;  // what the file holds, as read cleanly or last written; empty when not known
  Stamp onDiskStamp_;   // the file's size and time then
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
