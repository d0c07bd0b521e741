#pragma once
// The real Game scene on a level of the benchmark's own, for the board and start-up benchmarks: a
// resource folder with the shipped sprites and colour types and one level file, and the scene loaded
// on it with the level chosen but not built.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Scripts/BoardManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/SnakeTypeDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/Resources.h"
#include "scenes/GameScenes.h"

namespace benchgame {

namespace fs = std::filesystem;

constexpr int kWidth = 20;
constexpr int kHeight = 30;
constexpr int kSnakeCells = 4;
constexpr int kLevel = 7;

// The shipped resources next to the executable (the build folder links them), found by walking up.
inline fs::path FindResources() {
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (fs::is_directory(dir / "Resources", ec)) return fs::canonical(dir / "Resources", ec);
  return {};
}

inline std::string Node(int x, int y) {
  return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
}

inline std::string LevelJson(int width, int height, const std::string& name, const std::string& arrows) {
  return "{\"size\":{\"x\":" + std::to_string(width) + ",\"y\":" + std::to_string(height) +
         "},\"timeLimit\":300,\"name\":\"" + name + "\",\"arrows\":[" + arrows + "]}";
}

// A full 20 x 30 level: 150 snakes of four cells each covering every cell (five per row, facing right).
inline std::string FullLevelJson() {
  std::string arrows;
  for (int y = 0; y < kHeight; ++y)
    for (int x0 = 0; x0 < kWidth; x0 += kSnakeCells) {
      std::string nodes;
      for (int i = 0; i < kSnakeCells; ++i) nodes += (i ? "," : "") + Node(x0 + i, y);
      arrows += (arrows.empty() ? "" : ",") + std::string("{\"nodes\":[") + nodes + "],\"color\":" +
                std::to_string(1 + (x0 / kSnakeCells) % 5) + "}";
    }
  return LevelJson(kWidth, kHeight, "Full board", arrows);
}

// `snakes` snakes of `cells` cells (1 or 2), every one on the same cells of a 4 x 4 grid.
inline std::string StackedLevelJson(int snakes, int cells) {
  std::string one = "{\"nodes\":[" + Node(1, 1) + (cells > 1 ? "," + Node(2, 1) : "") + "],\"color\":1}";
  std::string arrows;
  for (int i = 0; i < snakes; ++i) arrows += (i ? "," : "") + one;
  return LevelJson(4, 4, "Stacked", arrows);
}

// The shipped sprites and colour types in root, with one level file as level `level`.
inline void WriteResources(const fs::path& root, const std::string& levelJson, int level) {
  fs::create_directories(root / "JsonLevels");
  fs::path shipped = FindResources();
  if (!shipped.empty())
    for (const fs::directory_entry& e : fs::directory_iterator(shipped))
      if (e.path().filename() != "JsonLevels")
        fs::copy(e.path(), root / e.path().filename(), fs::copy_options::recursive);
  std::ofstream(root / "JsonLevels" / ("lv" + std::to_string(level) + ".json")) << levelJson;
}

// A temporary resource folder holding the benchmark level as level kLevel.
class BenchResources {
 public:
  explicit BenchResources(const std::string& levelJson) {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("serpentine-bench-" + std::to_string(rd()));
    WriteResources(root_, levelJson, kLevel);
  }
  ~BenchResources() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  BenchResources(const BenchResources&) = delete;
  BenchResources& operator=(const BenchResources&) = delete;
  std::string str() const { return root_.string(); }

 private:
  fs::path root_;
};

struct Game {
  BenchResources resources;
  eng::Engine engine;
  GameManager* gm = nullptr;
  BoardManager* board = nullptr;

  Game(const std::string& levelJson, float segmentSpacing) : resources(levelJson), engine(Config(resources.str())) {
    eng::Log::SetConsoleEnabled(false);
    // A returning player's save: the game starts on the benchmark's level, so the first level's tutorial
    // (shown over level 1 only) is not left running over it.
    engine.store().SetInt(GameManager::kCurrentLevelKey, kLevel);
    serpentine::RegisterGameScenes(engine);
    engine.scenes().LoadSceneImmediate("Game");
    // The snake art, as the loading screen prepares it before the game scene: no measured build pays
    // for rasterising it.
    if (SnakeTypeDatabase* types = SnakeTypeDatabase::Shipped()) types->EnsureSprites();
    gm = engine.tree().FindObjectOfType<GameManager>();
    board = engine.tree().FindObjectOfType<BoardManager>();
    board->segmentSpacing = segmentSpacing;
    engine.StepFrames(1);
    gm->currentLevel = kLevel;
  }
  static eng::EngineConfig Config(const std::string& root) {
    eng::Resources::SetRoot(root);
    eng::EngineConfig c;
    c.resourceRoot = root;
    return c;
  }
  int SegmentCount() const {
    int n = 0;
    for (const auto& s : board->GetSnakes()) n += s->GetSegmentCount();
    return n;
  }
};

}  // namespace benchgame
