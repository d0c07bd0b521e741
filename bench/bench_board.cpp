// Board cost in the real Game scene on a full 20 x 30 level: 150 snakes of four cells each covering
// every cell (five per row, all facing right).
//  - BM_BoardInit / BM_BoardClear: building the board for the level (nodes, grid area, snakes and their
//    segments, camera) and taking it down again (ClearBoard plus the end-of-frame destruction).
//  - BM_FrameWithRunningSnakes: one headless frame (updates, routines, physics; no rendering) while 20
//    snakes run. The runners are the second snake of every row: each bumps into its neighbour and
//    slides back, and is set running again once it stands, so 20 snakes move in every frame.
// The segment spacing is the argument: 0.3 is the game's default; 0.1 gives about 4,650 segments.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchGame.h"
#include "Scripts/BoardManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/SnakeManager.h"

namespace {

using benchgame::kSnakeCells;
using benchgame::kWidth;
constexpr int kRunners = 20;

struct Game : benchgame::Game {
  explicit Game(float segmentSpacing) : benchgame::Game(benchgame::FullLevelJson(), segmentSpacing) {}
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
