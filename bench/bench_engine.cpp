// Frame-loop cost of the object model: 10,000 components whose Update does nothing.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {
class Empty : public eng::Behaviour<Empty> {
 public:
  void Update() override {}
};

void BM_FrameWith10kEmptyUpdates(benchmark::State& state) {
  eng::Log::SetConsoleEnabled(false);
  eng::Engine engine;
  // 100 parents with 100 children each give 100 x 100 = 10,000 components; the parents themselves
  // carry no Empty.
  for (int i = 0; i < 100; ++i) {
    auto* parent = engine.tree().CreateGameObject("P" + std::to_string(i));
    for (int j = 0; j < 100; ++j) engine.tree().CreateGameObject("C", parent->transform())->AddComponent<Empty>();
  }
  // Stepped once before timing, so first-frame work for the new objects stays out of the
  // measurement.
  engine.Step(1.0f / 60);
  for (auto _ : state) engine.Step(1.0f / 60);
  // A literal, not a count: change it together with the loop bounds above.
  state.counters["components"] = 10000;
}
BENCHMARK(BM_FrameWith10kEmptyUpdates)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
