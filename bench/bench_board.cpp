// Board cost in the real Game scene on a full 20 x 30 level: 150 snakes of four cells each covering
// every cell (five per row, all facing right).
//  - BM_BoardInit / BM_BoardClear: building the board for the level (nodes, grid area, snakes and their
//    segments, camera) and taking it down again (ClearBoard plus the end-of-frame destruction).
//  - BM_FrameWithRunningSnakes: one headless frame (updates, routines, physics; no rendering) while 20
//    snakes run. The runners are the second snake of every row: each bumps into its neighbour and
//    slides back, and is set running again once it stands, so 20 snakes move in every frame.
// The segment spacing is the argument: 0.3 is the game's default; 0.1 gives about 4,650 segments.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Scripts/BoardManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/SnakeManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/Resources.h"
#include "scenes/GameScenes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 20;
constexpr int kHeight = 30;
constexpr int kSnakeCells = 4;
constexpr int kLevel = 7;
constexpr int kRunners = 20;

// The shipped resources next to the executable (the build folder links them), found by walking up.
fs::path FindResources() {
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (fs::is_directory(dir / "Resources", ec)) return fs::canonical(dir / "Resources", ec);
  return {};
}

std::string FullLevelJson() {
  std::string arrows;
  for (int y = 0; y < kHeight; ++y)
    for (int x0 = 0; x0 < kWidth; x0 += kSnakeCells) {
      std::string nodes;
      for (int i = 0; i < kSnakeCells; ++i)
        nodes += (i ? "," : "") + std::string("{\"x\":") + std::to_string(x0 + i) + ",\"y\":" + std::to_string(y) + "}";
      arrows += (arrows.empty() ? "" : ",") + std::string("{\"nodes\":[") + nodes + "],\"color\":" +
                std::to_string(1 + (x0 / kSnakeCells) % 5) + "}";
    }
  return "{\"size\":{\"x\":" + std::to_string(kWidth) + ",\"y\":" + std::to_string(kHeight) +
         "},\"timeLimit\":300,\"name\":\"Full board\",\"arrows\":[" + arrows + "]}";
}

// A resource folder with the shipped sprites and colour types and the one benchmark level.
class BenchResources {
 public:
  BenchResources() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("serpentine-bench-" + std::to_string(rd()));
    fs::create_directories(root_ / "JsonLevels");
    fs::path shipped = FindResources();
    if (!shipped.empty())
      for (const fs::directory_entry& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "JsonLevels")
          fs::copy(e.path(), root_ / e.path().filename(), fs::copy_options::recursive);
    std::ofstream(root_ / "JsonLevels" / ("lv" + std::to_string(kLevel) + ".json")) << FullLevelJson();
  }
  ~BenchResources() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string str() const { return root_.string(); }

 private:
  fs::path root_;
};

struct Game {
  BenchResources resources;
  eng::Engine engine;
  GameManager* gm = nullptr;
  BoardManager* board = nullptr;

  explicit Game(float segmentSpacing) : engine(Config(resources.str())) {
    eng::Log::SetConsoleEnabled(false);
    serpentine::RegisterGameScenes(engine);
    engine.scenes().LoadSceneImmediate("Game");
    gm = engine.FindObjectOfType<GameManager>();
    board = engine.FindObjectOfType<BoardManager>();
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

void BM_BoardInit(benchmark::State& state) {
  Game game(static_cast<float>(state.range(0)) / 10.0f);
  int snakes = 0, segments = 0;
  for (auto _ : state) {
    game.board->Init();
    state.PauseTiming();
    snakes = static_cast<int>(game.board->GetSnakes().size());
    segments = game.SegmentCount();
    game.board->ClearBoard();
    game.engine.StepFrames(1);
    state.ResumeTiming();
  }
  state.counters["snakes"] = snakes;
  state.counters["segments"] = segments;
}
BENCHMARK(BM_BoardInit)->Arg(3)->Arg(1)->ArgName("spacing_tenths")->Unit(benchmark::kMillisecond);

void BM_BoardClear(benchmark::State& state) {
  Game game(static_cast<float>(state.range(0)) / 10.0f);
  for (auto _ : state) {
    state.PauseTiming();
    game.board->Init();
    state.ResumeTiming();
    game.board->ClearBoard();
    game.engine.StepFrames(1);  // the destruction happens at the end of the frame
  }
}
BENCHMARK(BM_BoardClear)->Arg(3)->Arg(1)->ArgName("spacing_tenths")->Unit(benchmark::kMillisecond);

void BM_FrameWithRunningSnakes(benchmark::State& state) {
  Game game(static_cast<float>(state.range(0)) / 10.0f);
  game.gm->StartGame();
  game.engine.StepFrames(1);
  std::vector<SnakeManager*> runners;
  const auto& snakes = game.board->GetSnakes();
  const int perRow = kWidth / kSnakeCells;
  for (int row = 0; row < kRunners; ++row) runners.push_back(snakes[static_cast<size_t>(row * perRow + 1)].get());
  long moving = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (SnakeManager* s : runners)
      if (!s->IsMoving()) s->Run();
    state.ResumeTiming();
    game.engine.StepFrames(1);
    state.PauseTiming();
    for (SnakeManager* s : runners) moving += s->IsMoving() ? 1 : 0;
    ++frames;
    state.ResumeTiming();
  }
  state.counters["snakes"] = static_cast<double>(snakes.size());
  state.counters["segments"] = game.SegmentCount();
  state.counters["moving_avg"] = frames ? static_cast<double>(moving) / static_cast<double>(frames) : 0;
  state.counters["escaped"] = game.board->GetEscapedSnakeCount();
}
BENCHMARK(BM_FrameWithRunningSnakes)->Arg(3)->Arg(1)->ArgName("spacing_tenths")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
