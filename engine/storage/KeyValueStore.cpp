#include "engine/storage/KeyValueStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/FileIO.h"

namespace eng {
namespace fs = std::filesystem;

namespace {
bool ValidKey(std::string_view key) {
  if (key.empty() || key.size() > 200) return false;
  for (char ch : key)
    if (ch == '=' || ch == '\n' || ch == '\r' || ch == '\0') return false;
  return true;
}

std::string ErrorText(int err) { return std::strerror(err); }

void SyncDir(const std::string& dir) {
  int fd = fileio::Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fileio::Fsync(fd);
    ::close(fd);
  }
}

// Reads the whole file; false with errno set when it cannot be opened or read.
bool ReadAll(const std::string& path, std::string* out) {
  int fd = fileio::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
    if (out->size() > (64u << 20)) {  // far beyond any real store; read no further
      ::close(fd);
      errno = EFBIG;
      return false;
    }
  }
  ::close(fd);
  return true;
}

// Reads a store's text into *values line by line: every line that parses is kept, and each one that does
// not is named in *bad ("line 3 has no whole number"). Line endings of either kind (LF, CRLF) and a
// UTF-8 byte-order mark read as the same file. Empty when the text read cleanly.
void ParseStore(std::string_view text, std::map<std::string, int, std::less<>>* values, std::vector<std::string>* bad) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  if (text.empty()) {
    bad->push_back("it is empty");
    return;
  }
  int lineNo = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++lineNo;
    const std::string where = "line " + std::to_string(lineNo);
    if (lineNo == 1) {
      if (line != KeyValueStore::kHeader) bad->push_back(where + " is not the store header");
      if (line == KeyValueStore::kHeader || line.find('=') == std::string_view::npos) continue;
      // A first line that reads as key=value is kept like any other.
    }
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !ValidKey(line.substr(0, eq))) {
      bad->push_back(where + " is not key=value");
      continue;
    }
    int value = 0;
    const char* b = line.data() + eq + 1;
    const char* e = line.data() + line.size();
    auto [ptr, err] = std::from_chars(b, e, value);
    if (err != std::errc() || ptr != e || b == e) {
      bad->push_back(where + " has no whole number");
      continue;
    }
    (*values)[std::string(line.substr(0, eq))] = value;
  }
}
}  // namespace

// Size and modification time of a file, to tell that nobody replaced it since; a missing file has none.
KeyValueStore::Stamp KeyValueStore::FileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return Stamp{true, static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
               static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

KeyValueStore::KeyValueStore(std::string dataDir, std::string_view fileName) : dir_(std::move(dataDir)) {
  if (dir_.empty()) return;
  path_ = (fs::path(dir_) / fileName).string();
  Load();
}

std::string KeyValueStore::tempPath() const { return path_.empty() ? std::string() : path_ + kTempSuffix; }

void KeyValueStore::Load() {
  // A temporary file left by a save that was cut short (power loss, a kill) never became the store:
  // the store file is still the last complete save. Clear it so it cannot pile up or be mistaken.
  std::error_code ec;
  std::string tmp = tempPath();
  if (fs::symlink_status(tmp, ec).type() != fs::file_type::not_found) {
    if (::unlink(tmp.c_str()) == 0)
      Log::Info("Removed the unfinished save {0} left by an earlier run", tmp);
    else
      Log::Warning("Could not remove the unfinished save {0}: {1}", tmp, ErrorText(errno));
  }
  if (fs::symlink_status(path_, ec).type() == fs::file_type::not_found) return;

  std::string text;
  if (!ReadAll(path_, &text)) {
    // Not readable is not damaged: the data may be fine (permissions, a passing I/O error). Leave the
    // file where it is and do not save over it this run.
    int err = errno;
    saveBlocked_ = true;
    Log::Warning("Saved data at {0} cannot be read ({1}); starting from defaults and leaving the file as it "
                 "is.", path_, ErrorText(err));
    return;
  }
  std::map<std::string, int, std::less<>> loaded;
  std::vector<std::string> bad;
  ParseStore(text, &loaded, &bad);
  // Every line that reads is kept; a damaged line costs only its own value.
  values_ = std::move(loaded);
  if (bad.empty()) {
    onDisk_ = std::move(text);
    onDiskStamp_ = FileStamp(path_);
    return;
  }
  for (const std::string& line : bad) Log::Warning("Saved data at {0}: {1}; that line is dropped", path_, line);
  const std::string problem = std::to_string(bad.size()) + (bad.size() == 1 ? " bad line" : " bad lines");
  // Keep the damaged file for the player (or us) to inspect; start from defaults. Each damaged start
  // gets its own name, so earlier set-aside copies are never overwritten.
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  std::string base = path_ + ".damaged-" + std::to_string(stamp);
  int err = 0;
  for (int n = 1; n <= 1000; ++n) {
    std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    if (fileio::RenameNoReplace(path_.c_str(), candidate.c_str()) == 0) {
      setAside_ = candidate;
      break;
    }
    err = errno;
    if (err != EEXIST) break;
  }
  if (setAside_.empty()) {
    Log::Warning("Saved data at {0} is damaged ({1}) and could not be moved aside: {2}. Starting from the {3} "
                 "values that read; the file will not be overwritten until it can be.", path_, problem,
                 ErrorText(err), static_cast<int>(values_.size()));
    saveBlocked_ = true;
    return;
  }
  SyncDir(dir_);
  Log::Warning("Saved data at {0} is damaged ({1}); kept it as {2} and started from the {3} values that read.",
               path_, problem, setAside_, static_cast<int>(values_.size()));
}

bool KeyValueStore::IsValidKey(std::string_view key) { return ValidKey(key); }

bool KeyValueStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void KeyValueStore::SetInt(std::string_view key, int value) {
  if (!ValidKey(key)) {
    Log::Error("Store key '{0}' is not allowed", std::string(key));
    return;
  }
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), value);
  else
    it->second = value;
}

void KeyValueStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void KeyValueStore::DeleteAll() { values_.clear(); }

bool KeyValueStore::Save() {
  if (path_.empty()) return true;
  if (saveBlocked_) {
    ReportSaveFailure("Not saving over the saved data at " + path_ + ", which could not be loaded");
    return false;
  }
  // The file already holds exactly these bytes, as far as its size and time tell (most saves of a run
  // change nothing, such as the sound switches stored again at start): no write and no flush to wait for.
  std::string data = Serialized();
  const bool unchanged = !failing_ && !onDisk_.empty() && data == onDisk_;
  if (unchanged && FileStamp(path_) == onDiskStamp_ && onDiskStamp_.size == data.size()) return true;
  std::string why;
  if (!WriteFile(data, &why)) {
    ReportSaveFailure(why);
    return false;
  }
  if (failing_) {
    failing_ = false;
    Log::Info("Saved data written to {0} again", path_);
  }
  return true;
}

void KeyValueStore::ReportSaveFailure(const std::string& why) {
  // One line per run of failures: a full disk must not turn every later save into another error line.
  if (failing_) return;
  failing_ = true;
  Log::Error("{0}; the data saved before is kept", why);
}

std::string KeyValueStore::Serialized() const {
  std::ostringstream out;
  out << kHeader << '\n';
  for (auto& [k, v] : values_) out << k << '=' << v << '\n';
  return out.str();
}

bool KeyValueStore::WriteFile(const std::string& data, std::string* why) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  const std::string tmp = tempPath();
  // O_EXCL | O_NOFOLLOW: never write through a link (or into a file) someone left under the temporary
  // name. Such a leftover is removed (unlink removes a link, not what it points to) and the open tried
  // once more.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = fileio::Open(tmp.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0) fd = fileio::Open(tmp.c_str(), flags, 0644);
  if (fd < 0) {
    *why = "Could not write saved data to " + tmp + ": " + ErrorText(errno);
    return false;
  }
  bool ok = fileio::WriteAll(fd, data.data(), data.size());
  if (ok && fileio::Fsync(fd) != 0) ok = false;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    *why = "Could not write saved data to " + tmp + ": " + ErrorText(err);
    return false;
  }
  if (fileio::Rename(tmp.c_str(), path_.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    *why = "Could not replace saved data at " + path_ + ": " + ErrorText(err);
    return false;
  }
  SyncDir(dir_);
  onDisk_ = data;
  onDiskStamp_ = FileStamp(path_);
  return true;
}

namespace Prefs {
bool HasKey(std::string_view key) { return Engine::Current().store().HasKey(key); }
int GetInt(std::string_view key, int defaultValue) { return Engine::Current().store().GetInt(key, defaultValue); }
void SetInt(std::string_view key, int value) { Engine::Current().store().SetInt(key, value); }
void DeleteKey(std::string_view key) { Engine::Current().store().DeleteKey(key); }
void Save() { Engine::Current().store().Save(); }
}  // namespace Prefs

}  // namespace eng
