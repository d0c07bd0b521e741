#pragma once
// Shared fixtures: a quiet headless engine per test, temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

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

// Base for engine tests: an engine made for the test, console log off, a capture of every line.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { eng::Log::SetConsoleEnabled(false); }
  ~EngineTest() override { eng::Log::SetConsoleEnabled(true); }
  void MakeEngine(eng::EngineConfig config = {}) {
    engine_.reset();
    engine_ = std::make_unique<eng::Engine>(std::move(config));
  }
  eng::Engine& engine() {
    if (!engine_) MakeEngine();
    return *engine_;
  }
  void Step(int frames = 1) { engine().StepFrames(frames); }

  eng::Log::Capture log_;
  std::unique_ptr<eng::Engine> engine_;
};

}  // namespace testsupport
