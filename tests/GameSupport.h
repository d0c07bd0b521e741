#pragma once
// Fixture that builds the real Game scene headless: a temporary data folder for the store, the repo's
// Resources (or a temporary folder of test level files), the scene loaded through the scene manager,
// and shorthands for its objects and for key presses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "Scripts/BoardManager.h"
#include "Scripts/CameraController.h"
#include "Scripts/GameManager.h"
#include "Scripts/UIManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/Resources.h"
#include "scenes/GameScenes.h"

namespace testsupport {

class GameSceneTest : public EngineTest {
 protected:
  // The repo's shipped resources.
  static std::string RepoResources() { return SourceDir() + "/Resources"; }

  // Writes a level file lv<level>.json into a temporary resource root and makes that root the one the
  // scene reads. The root is made on first use as a copy of the repo's resources without their level
  // files (sprites and colour types stay available; only the test's levels exist).
  void WriteLevelFile(int level, const std::string& text) {
    if (!levelRoot_) {
      levelRoot_.emplace();
      namespace fs = std::filesystem;
      for (const fs::directory_entry& entry : fs::directory_iterator(RepoResources())) {
        if (entry.path().filename() == "JsonLevels") continue;
        fs::copy(entry.path(), levelRoot_->path() / entry.path().filename(), fs::copy_options::recursive);
      }
    }
    std::filesystem::create_directories(levelRoot_->path() / "JsonLevels");
    std::ofstream(levelRoot_->path() / "JsonLevels" / ("lv" + std::to_string(level) + ".json"), std::ios::binary)
        << text;
    resourceRoot_ = levelRoot_->str();
    eng::Resources::SetRoot(resourceRoot_);
  }

  // Values in the store before the game starts.
  void SeedStore(const std::string& key, int value) {
    eng::KeyValueStore store(dataDir_.str());
    store.SetInt(key, value);
    ASSERT_TRUE(store.Save());
  }
  // The store as a fresh reader sees it on disk (what was flushed).
  std::optional<int> StoredInt(const std::string& key) const {
    eng::KeyValueStore store(dataDir_.str());
    if (!store.HasKey(key)) return std::nullopt;
    return store.GetInt(key);
  }

  // Builds the Game scene; beforeFirstFrame runs after the build and before the first frame (scene
  // settings such as the test switch). Then runs the first frame.
  template <class Fn>
  void StartGameScene(Fn beforeFirstFrame) {
    MakeGameEngine();
    ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Game"));
    ASSERT_NE(gameManager(), nullptr);
    ASSERT_NE(board(), nullptr);
    beforeFirstFrame();
    Step(1);
  }
  void StartGameScene() {
    StartGameScene([] {});
  }
  // A fresh engine on this test's data folder, resources and screen, with the game's scenes registered
  // and none loaded yet.
  void MakeGameEngine() {
    eng::Resources::SetRoot(resourceRoot_);
    eng::EngineConfig config;
    config.dataDir = dataDir_.str();
    config.resourceRoot = resourceRoot_;
    config.screenWidth = screenWidth_;
    config.screenHeight = screenHeight_;
    MakeEngine(config);
    serpentine::RegisterGameScenes(engine());
  }

  GameManager* gameManager() const { return engine_->tree().FindObjectOfType<GameManager>(); }
  BoardManager* board() const { return engine_->tree().FindObjectOfType<BoardManager>(); }
  CameraController* cameraController() const { return engine_->tree().FindObjectOfType<CameraController>(); }

  // Presses a key for one frame and runs that frame.
  void PressKey(eng::KeyCode key) {
    engine().input().QueueKeyPress(key);
    Step(1);
  }
  // Starts level `level` the way a player would reach it: set the level and start the game.
  void StartLevel(int level) {
    gameManager()->currentLevel = level;
    gameManager()->StartGame();
  }

  // The screen the scene is built for (a phone held upright unless a test says otherwise).
  int screenWidth_ = 540, screenHeight_ = 960;
  TempDir dataDir_;
  std::optional<TempDir> levelRoot_;
  std::string resourceRoot_ = RepoResources();
};

}  // namespace testsupport
