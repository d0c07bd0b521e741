#include "KeyValueStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../core/Engine.h"
#include "../core/Log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {
bool ValidKey(std::string_view key) {
  if (key.empty() || key.size() > 200) return false;
  for (char ch : key)
    if (ch == '=' || ch == '\n' || ch == '\r' || ch == '\0') return false;
  return true;
}

bool WriteAllAndSync(const std::string& path, const std::string& data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

void SyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

KeyValueStore::KeyValueStore(std::string dataDir) : dir_(std::move(dataDir)) {
  if (dir_.empty()) return;
  path_ = (fs::path(dir_) / kFileName).string();
  Load();
}

void KeyValueStore::Load() {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  std::string problem;
  std::map<std::string, int, std::less<>> loaded;
  if (!in) {
    problem = "it cannot be read";
  } else {
    std::string line;
    int lineNo = 0;
    while (problem.empty() && std::getline(in, line)) {
      ++lineNo;
      if (lineNo == 1) {
        if (line != kHeader) problem = "its first line is not the store header";
        continue;
      }
      if (line.empty()) continue;
      size_t eq = line.find('=');
      int value = 0;
      if (eq == std::string::npos || !ValidKey(std::string_view(line).substr(0, eq))) {
        problem = "line " + std::to_string(lineNo) + " is not key=value";
        break;
      }
      const char* b = line.data() + eq + 1;
      const char* e = line.data() + line.size();
      auto [ptr, err] = std::from_chars(b, e, value);
      if (err != std::errc() || ptr != e || b == e) {
        problem = "line " + std::to_string(lineNo) + " has no whole number";
        break;
      }
      loaded[line.substr(0, eq)] = value;
    }
    if (problem.empty() && lineNo == 0) problem = "it is empty";
  }
  if (problem.empty()) {
    values_ = std::move(loaded);
    return;
  }
  // Keep the damaged file for the player (or us) to inspect; start from defaults.
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  setAside_ = path_ + ".damaged-" + std::to_string(stamp);
  fs::rename(path_, setAside_, ec);
  if (ec) {
    Log::Warning("Saved data at {0} is damaged ({1}) and could not be moved aside: {2}. Starting from defaults; "
                 "the file will not be overwritten until it can be.", path_, problem, ec.message());
    setAside_.clear();
    saveBlocked_ = true;
    return;
  }
  Log::Warning("Saved data at {0} is damaged ({1}); kept it as {2} and started from defaults.", path_, problem,
               setAside_);
}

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
    Log::Error("Not saving over the damaged file at {0}", path_);
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir_, ec);
  std::ostringstream out;
  out << kHeader << '\n';
  for (auto& [k, v] : values_) out << k << '=' << v << '\n';
  std::string tmp = path_ + ".tmp";
  if (!WriteAllAndSync(tmp, out.str())) {
    Log::Error("Could not write saved data to {0}: {1}", tmp, std::strerror(errno));
    return false;
  }
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    Log::Error("Could not replace saved data at {0}: {1}", path_, std::strerror(errno));
    return false;
  }
  SyncDir(dir_);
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
