/*
 * Sends each log line to stderr, an optional file and the live captures, through one shared State
 * guarded by its mutex. Callers first ask Listening, which reads an atomic without locking, so an
 * unwanted line costs no formatting; Write then checks the minimum level again under the lock.
 * Whatever changes the outputs, the minimum or the captures must call Update before unlocking, or
 * Listening answers from stale settings.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

namespace eng::Log {
namespace {
struct State {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  bool consoleOn = true;
  Level minimum = Level::Info;
  std::vector<Capture*> captures;
  // The lowest level any line goes to; above Error when nothing listens.
  std::atomic<int> listening{0};
  // Call with the mutex held. A capture lowers the threshold to Info even when the minimum is
  // Error, and Write's own check then keeps those lines off the console and file. With no output
  // at all the result is 3, above Error (2), so Listening refuses every level.
  void Update() {
    int lowest = static_cast<int>(Level::Error) + 1;
    if (consoleOn || file) lowest = static_cast<int>(minimum);
    if (!captures.empty()) lowest = static_cast<int>(Level::Info);
    listening.store(lowest, std::memory_order_relaxed);
  }
};
// Built on first use, so logging from another file's static initialiser works too.
State& S() {
  static State s;
  return s;
}
spdlog::level::level_enum ToSpd(Level l) {
  switch (l) {
    case Level::Info: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    default: return spdlog::level::err;
  }
}
}  // namespace

const char* LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    default: return "error";
  }
}

void Write(Level level, const std::string& message) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  const bool shown = level >= s.minimum;
  if (s.consoleOn && shown) {
    if (!s.console) {
      s.console = std::make_shared<spdlog::logger>("serpentine", std::make_shared<spdlog::sinks::stderr_sink_mt>());
      s.console->set_pattern("[%l] %v");
    }
    s.console->log(ToSpd(level), message);
  }
  if (s.file && shown) {
    s.file->log(ToSpd(level), message);
    // Flushed line by line, so a crash does not lose what was logged just before it.
    s.file->flush();
  }
  for (Capture* c : s.captures) c->lines_.push_back({level, message});
}

bool Listening(Level level) { return static_cast<int>(level) >= S().listening.load(std::memory_order_relaxed); }

void SetMinimumLevel(Level level) {
  std::lock_guard lock(S().mutex);
  S().minimum = level;
  S().Update();
}

// The match is case-sensitive, and on failure *level keeps its old value.
bool ParseLevel(std::string_view name, Level* level) {
  for (Level l : {Level::Info, Level::Warning, Level::Error})
    if (name == LevelName(l)) {
      *level = l;
      return true;
    }
  return false;
}

void SetConsoleEnabled(bool on) {
  std::lock_guard lock(S().mutex);
  S().consoleOn = on;
  S().Update();
}

bool SetFile(const std::string& path) {
  std::lock_guard lock(S().mutex);
  // The old file is dropped before the new path is checked, so a failed call leaves file logging
  // off. Update runs here as well because the early returns below skip the later one.
  S().file.reset();
  S().Update();
  if (path.empty()) return true;
  // The file goes into a folder that exists already; the sink would otherwise create every missing
  // folder on the way, anywhere a mistyped path points.
  std::error_code ec;
  // A bare file name has an empty parent and goes into the working directory.
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return false;
  if (std::filesystem::is_directory(path, ec)) return false;
  try {
    // Built directly, not through spdlog's registry, where reusing the name on a second call would
    // throw.
    S().file = std::make_shared<spdlog::logger>("serpentine-file",
                                                std::make_shared<spdlog::sinks::basic_file_sink_mt>(path));
    S().file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    S().Update();
    return true;
  } catch (const spdlog::spdlog_ex&) {
    return false;
  }
}

Capture::Capture() {
  std::lock_guard lock(S().mutex);
  S().captures.push_back(this);
  S().Update();
}
Capture::~Capture() {
  std::lock_guard lock(S().mutex);
  auto& v = S().captures;
  // Removal is by pointer, so captures may overlap and end in any order.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  S().Update();
}
bool Capture::Has(Level level, std::string_view exactText) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.level == level && l.text == exactText; });
}
bool Capture::HasContaining(Level level, std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.level == level && l.text.find(fragment) != std::string::npos;
  });
}
// Counts matches at every level, unlike Has.
int Capture::Count(std::string_view exactText) const {
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == exactText; }));
}

}  // namespace eng::Log
