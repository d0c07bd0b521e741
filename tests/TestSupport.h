#pragma once
// Shared fixtures: a quiet headless engine per test, temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace testsupport {

// A folder under the system temp dir, removed when the object goes.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("serpentine-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline std::string SourceDir() { return SERPENTINE_SOURCE_DIR; }

// A log capture that remembers which error lines a test looked at. A test that checks for a line (Has,
// HasContaining, Count) or names it with MarkSeen expects it; any other error line fails the test at its
// end, so an error nobody expected never passes silently.
class LogWatch : public eng::Log::Capture {
 public:
  using Level = eng::Log::Level;
  bool Has(Level level, std::string_view exactText) const {
    return Mark([&](const eng::Log::Line& l) { return l.level == level && l.text == exactText; }) > 0;
  }
  bool HasContaining(Level level, std::string_view fragment) const {
    return Mark([&](const eng::Log::Line& l) {
             return l.level == level && l.text.find(fragment) != std::string::npos;
           }) > 0;
  }
  int Count(std::string_view exactText) const {
    return Mark([&](const eng::Log::Line& l) { return l.text == exactText; });
  }
  // Expected lines the test does not otherwise check.
  void MarkSeen(Level level, std::string_view fragment) { HasContaining(level, fragment); }
  // For a test that provokes errors on purpose and checks their effect rather than their wording.
  void AllowErrors() { allowAll_ = true; }
  // Forgets the lines so far; their unexpected errors are kept for the end of the test.
  void Clear() {
    Collect();
    eng::Log::Capture::Clear();
    seen_.clear();
  }
  std::vector<std::string> UnexpectedErrors() {
    Collect();
    return std::move(unexpected_);
  }

 private:
  template <class Pred>
  int Mark(Pred pred) const {
    const auto& ls = lines();
    seen_.resize(ls.size(), false);
    int n = 0;
    for (size_t i = 0; i < ls.size(); ++i)
      if (pred(ls[i])) {
        seen_[i] = true;
        ++n;
      }
    return n;
  }
  void Collect() {
    const auto& ls = lines();
    seen_.resize(ls.size(), false);
    for (size_t i = 0; i < ls.size(); ++i)
      if (ls[i].level == Level::Error && !seen_[i] && !allowAll_) unexpected_.push_back(ls[i].text);
    seen_.assign(ls.size(), true);
  }
  mutable std::vector<bool> seen_;
  std::vector<std::string> unexpected_;
  bool allowAll_ = false;
};

// Base for engine tests: an engine made for the test, console log off, a capture of every line; an error
// line the test did not check fails it.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { eng::Log::SetConsoleEnabled(false); }
  ~EngineTest() override { eng::Log::SetConsoleEnabled(true); }
  void TearDown() override {
    for (const std::string& e : log_.UnexpectedErrors()) ADD_FAILURE() << "unexpected error line: " << e;
  }
  void MakeEngine(eng::EngineConfig config = {}) {
    engine_.reset();
    engine_ = std::make_unique<eng::Engine>(std::move(config));
  }
  eng::Engine& engine() {
    if (!engine_) MakeEngine();
    return *engine_;
  }
  void Step(int frames = 1) { engine().StepFrames(frames); }
  // A tap at a screen point (pixels, y up): pressed, held for holdFrames frames (0: released in the
  // same frame), released, and the release frame run.
  void TapScreen(eng::Vector2 p, int holdFrames = 1) {
    engine().input().QueuePointerDown(p);
    Step(holdFrames);
    engine().input().QueuePointerUp(p);
    Step(1);
  }

  LogWatch log_;
  std::unique_ptr<eng::Engine> engine_;
};

}  // namespace testsupport
