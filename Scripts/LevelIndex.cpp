#include "LevelIndex.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>

#include "LevelData.h"
#include "LevelFiles.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineService.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace {
std::unique_ptr<LevelIndex>& ShippedSlot() {
  static std::unique_ptr<LevelIndex> index;
  return index;
}

#ifndef __EMSCRIPTEN__
// Waits for the first frame of the scene after the one it was asked in, then reads the index on a
// thread of its own and hands it to the main thread. Owned by the engine: its end (before the
// main-thread queue goes) stops the thread between two files and joins it.
class BackgroundLevelIndex final : public eng::EngineService {
 public:
  ~BackgroundLevelIndex() override { Stop(); }

  void Arm(eng::Engine& engine) {
    engine_ = &engine;
    askedIn_ = engine.scenes().activeSceneName();
    endsSinceSwitch_ = 0;
    armed_ = true;
  }

  void OnEndFrame() override {
    if (!armed_ || engine_->scenes().activeSceneName() == askedIn_) return;
    // The first end is the switch's own frame; the second ends the new scene's first frame.
    if (++endsSinceSwitch_ < 2) return;
    armed_ = false;
    Start();
  }

 private:
  void Start() {
    Stop();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([engine = engine_, cancel = cancel_] {
      LevelIndex index = LevelIndex::Read(cancel.get());
      if (cancel->load()) return;
      engine->PostToMainThread([cancel, index = std::move(index)]() mutable {
        if (!cancel->load()) LevelIndex::Publish(std::move(index));
      });
    });
  }
  void Stop() {
    if (cancel_) cancel_->store(true);
    if (thread_.joinable()) thread_.join();
  }

  eng::Engine* engine_ = nullptr;
  std::string askedIn_;
  int endsSinceSwitch_ = 0;
  bool armed_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::thread thread_;
};
#endif
}  // namespace

LevelIndex LevelIndex::Read(const std::atomic<bool>* cancel) {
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
    if (cancel && cancel->load()) break;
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
  // Publishing again destroys the previous index, and pointers from earlier Shipped calls die with
  // it.
  ShippedSlot() = std::make_unique<LevelIndex>(std::move(index));
}

const LevelIndex* LevelIndex::Shipped() { return ShippedSlot().get(); }

void LevelIndex::ReadAfterNextScene(eng::Engine& engine) {
#ifdef __EMSCRIPTEN__
  (void)engine;
#else
  engine.services().Get<BackgroundLevelIndex>().Arm(engine);
#endif
}
