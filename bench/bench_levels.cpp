// Level records: generating 10,000 levels (in the lowest and the highest band), reading a level file of
// typical size, and a year of daily boards, each checked (a board that fails the check stops the run).
#include <benchmark/benchmark.h>

#include <string>

#include "Scripts/DailyLevel.h"
#include "Scripts/LevelData.h"
#include "Scripts/LevelGenerator.h"
#include "engine/core/Random.h"

namespace {

void BM_Generate10kLevels(benchmark::State& state) {
  const int levelIndex = static_cast<int>(state.range(0));
  LevelGenerator generator;
  // Seeded once, outside the loop: each run starts from the same state, but iterations do not
  // reset it.
  eng::Random::InitState(12345);
  size_t snakes = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      LevelData level = generator.GenerateLevel(levelIndex);
      snakes += level.arrows.size();
      benchmark::DoNotOptimize(level);
    }
  }
  // A rate counter is divided by the elapsed time, so it takes the total over all iterations, not
  // the count of one.
  state.counters["levels/s"] = benchmark::Counter(10000.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["snakes/level"] = static_cast<double>(snakes) / (10000.0 * state.iterations());
}
BENCHMARK(BM_Generate10kLevels)->Arg(851)->Arg(2001)->Unit(benchmark::kMillisecond);

// A year of daily boards from 2027-01-01, each made and checked as the game does before offering it.
void BM_DailyLevelYear(benchmark::State& state) {
  const int64_t start = daily::DayNumber({2027, 1, 1});
  size_t snakes = 0;
  for (auto _ : state) {
    for (int64_t day = start; day < start + 365; ++day) {
      LevelData level = daily::MakeDailyLevel(day);
      const daily::BoardCheck check = daily::CheckLevelClearable(level);
      if (!check.clearable) {
        state.SkipWithError(("daily board " + daily::FormatDate(daily::FromDayNumber(day)) + ": " + check.why).c_str());
        return;
      }
      snakes += level.arrows.size();
      benchmark::DoNotOptimize(level);
    }
  }
  // Seconds per board, made and checked.
  state.counters["s/board"] =
      benchmark::Counter(365.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["snakes/board"] = static_cast<double>(snakes) / (365.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DailyLevelYear)->Unit(benchmark::kMillisecond);

void BM_ReadLevelFile(benchmark::State& state) {
  // A 30 x 30 level with 100 snakes of 7 nodes: larger than anything we ship.
  std::string text = R"({"size":{"x":30,"y":30},"timeLimit":300,"name":"Big","arrows":[)";
  for (int a = 0; a < 100; ++a) {
    if (a) text += ',';
    text += R"({"nodes":[)";
    for (int n = 0; n < 7; ++n) {
      if (n) text += ',';
      // Each snake is a vertical run of 7 nodes, 30 snakes to a band of 7 rows. Snake 37 has x = 7
      // and y = 7 to 13; snake 99 has x = 9 and y = 21 to 27, so all nodes stay inside 30 x 30 and
      // no two snakes share one.
      text += R"({"x":)" + std::to_string(a % 30) + R"(,"y":)" + std::to_string(n + 7 * (a / 30)) + "}";
    }
    text += R"(],"color":)" + std::to_string(1 + a % 5) + "}";
  }
  text += R"(],"wayBlockers":[],"blackHoles":[],"portals":[]})";
  for (auto _ : state) {
    // A new record per pass keeps earlier arrows out of the read; building and destroying it is
    // timed too.
    LevelData level;
    auto error = ReadLevelData(text, level);
    benchmark::DoNotOptimize(error);
    benchmark::DoNotOptimize(level);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadLevelFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
