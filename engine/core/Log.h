#pragma once
// Game log at three levels with "{0}"-style positional placeholders, to the console (and a file when
// asked), plus a capture that tests read line by line.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace eng::Log {

enum class Level { Info, Warning, Error };
const char* LevelName(Level level);

void Write(Level level, const std::string& message);

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return std::string(pattern);
  } else {
    try {
      return fmt::format(fmt::runtime(pattern), args...);
    } catch (const fmt::format_error&) {
      return std::string(pattern);  // a bad pattern must never take the game down
    }
  }
}
// Whether a line of this level goes anywhere (the console or a file takes it, or a capture records):
// when none does, a line is not even formatted.
bool Listening(Level level);

template <class... Args>
void Info(std::string_view pattern, const Args&... args) {
  if (Listening(Level::Info)) Write(Level::Info, Format(pattern, args...));
}
template <class... Args>
void Warning(std::string_view pattern, const Args&... args) {
  if (Listening(Level::Warning)) Write(Level::Warning, Format(pattern, args...));
}
template <class... Args>
void Error(std::string_view pattern, const Args&... args) {
  if (Listening(Level::Error)) Write(Level::Error, Format(pattern, args...));
}

// Console output on or off (tests turn it off to keep their output short).
void SetConsoleEnabled(bool on);
// The lowest level the console and the log file write (Info unless told); captures record every line.
void SetMinimumLevel(Level level);
// "error", "warning" or "info"; false for any other name.
bool ParseLevel(std::string_view name, Level* level);
// Also append every line to this file; empty path stops it. False when the file cannot be opened or
// its folder does not exist (no folders are created).
bool SetFile(const std::string& path);

struct Line {
  Level level;
  std::string text;
};

// Records every line written while it exists.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<Line>& lines() const { return lines_; }
  bool Has(Level level, std::string_view exactText) const;
  bool HasContaining(Level level, std::string_view fragment) const;
  int Count(std::string_view exactText) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Write(Level, const std::string&);
  std::vector<Line> lines_;
};

}  // namespace eng::Log
