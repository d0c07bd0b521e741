// Board cost in the real Game scene on the largest shipped level (lv850: 19 x 30 nodes, about 150
// snakes), fed to the board as a level of its own.
//  - BM_BoardInit / BM_BoardClear: building the board for the level (nodes, grid area, snakes and their
//    segments, camera) and taking it down again (ClearBoard plus the end-of-frame destruction).
//  - BM_FrameWithRunningSnakes: one headless frame (updates, routines, physics; no rendering) while 20
//    snakes run. The runners are the first 20 snakes whose way out is blocked: each bumps into the
//    snake in its way and slides back, and is set running again once it stands, so 20 snakes move in
//    every frame. BM_FrameWithRunningSnakesRecorded is the same frame with the level's input recording
//    running (a pointer move in every frame of both), the cost of recording.
// The segment spacing is the argument: 0.3 is the game's default; 0.1 gives three times the segments.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "Scripts/BoardManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/SnakeManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecording.h"

namespace {

constexpr int kBigLevel = 850;
constexpr int kRunners = 20;

// The shipped level file, read from the resources next to the executable.
std::string BigLevelJson() {
  const benchgame::fs::path path = benchgame::FindResources() / "JsonLevels" / ("lv" + std::to_string(kBigLevel) + ".json");
  std::ifstream in(path);
  std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  if (text.empty()) {
    std::fprintf(stderr, "bench_board: cannot read the big level %s\n", path.string().c_str());
    std::exit(1);
  }
  return text;
}

struct Game : benchgame::Game {
  explicit Game(float segmentSpacing) : benchgame::Game(BigLevelJson(), segmentSpacing) {}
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

// record: the level's input recording runs, and every frame carries a pointer move (a drag held all
// along, the most a recorded frame writes); the board's hash is taken every 60th frame as when playing.
void FrameWithRunningSnakes(benchmark::State& state, bool record) {
  Game game(static_cast<float>(state.range(0)) / 10.0f);
  if (record) game.engine.services().Get<eng::InputRecorder>().SetEnabled(true);
  game.gm->StartGame();
  game.engine.StepFrames(1);
  std::vector<SnakeManager*> runners;
  const auto& snakes = game.board->GetSnakes();
  game.board->CalculateObstacleCountsForAllSnakes();
  for (const auto& s : snakes)
    if (s->GetObstacleCount() > 0 && runners.size() < static_cast<size_t>(kRunners)) runners.push_back(s.get());
  long moving = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (SnakeManager* s : runners)
      if (!s->IsMoving()) s->Run();
    game.engine.input().QueuePointerMove({270.0f + static_cast<float>(frames % 7) / 3, 480.0f});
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
  if (record)
    state.counters["recorded_frames"] =
        static_cast<double>(game.engine.services().Get<eng::InputRecorder>().frameIndex());
}
void BM_FrameWithRunningSnakes(benchmark::State& state) { FrameWithRunningSnakes(state, false); }
void BM_FrameWithRunningSnakesRecorded(benchmark::State& state) { FrameWithRunningSnakes(state, true); }
BENCHMARK(BM_FrameWithRunningSnakes)->Arg(3)->Arg(1)->ArgName("spacing_tenths")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithRunningSnakesRecorded)->Arg(3)->Arg(1)->ArgName("spacing_tenths")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
