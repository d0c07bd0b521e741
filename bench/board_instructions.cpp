// The largest level's frame and board build for an instruction count, where a timing is too noisy to
// compare two versions: the same work as BM_FrameWithRunningSnakes and BM_BoardInit (spacing 0.1), each
// measured call made through a function of its own, so callgrind collects just those calls:
//   valgrind --tool=callgrind --toggle-collect='*MeasuredFrame*' build/board_instructions frame 100
//   valgrind --tool=callgrind --toggle-collect='*MeasuredBuild*' build/board_instructions build 5
//   valgrind --tool=callgrind --toggle-collect='*MeasuredFrame*' build/board_instructions recorded-frame 100
// (recorded-frame: the same frame with the level's input recording running; both frame modes move the
// pointer in every frame, so each recorded frame writes an event line)
// (instructions per frame or per build: the collected total divided by the count). Before the measured
// calls 20 frames of running snakes are stepped, so nothing that happens once (the first runs starting)
// falls into them. Without valgrind it prints the mean
// wall time of the measured calls.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BenchGame.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecording.h"

namespace {

constexpr int kBigLevel = 850;
constexpr int kRunners = 20;
constexpr float kSpacing = 0.1f;
constexpr int kWarmFrames = 20;

std::string BigLevelJson() {
  const benchgame::fs::path path = benchgame::FindResources() / "JsonLevels" / ("lv" + std::to_string(kBigLevel) + ".json");
  std::ifstream in(path);
  std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  if (text.empty()) {
    std::fprintf(stderr, "board_instructions: cannot read the big level %s\n", path.string().c_str());
    std::exit(1);
  }
  return text;
}

[[gnu::noinline]] void MeasuredFrame(eng::Engine& engine) { engine.StepFrames(1); }
[[gnu::noinline]] void MeasuredBuild(BoardManager& board) { board.Init(); }

}  // namespace

int main(int argc, char** argv) {
  const bool recorded = argc >= 2 && std::strcmp(argv[1], "recorded-frame") == 0;
  const bool frame = argc >= 2 && (std::strcmp(argv[1], "frame") == 0 || recorded);
  const bool build = argc >= 2 && std::strcmp(argv[1], "build") == 0;
  const int count = argc >= 3 ? std::atoi(argv[2]) : 0;
  if ((!frame && !build) || count < 1) {
    std::fprintf(stderr, "usage: board_instructions frame|recorded-frame|build COUNT (COUNT at least 1)\n");
    return 2;
  }
  benchgame::Game game(BigLevelJson(), kSpacing);
  game.engine.StepFrames(3);
  using Clock = std::chrono::steady_clock;
  double seconds = 0;
  if (frame) {
    if (recorded) game.engine.services().Get<eng::InputRecorder>().SetEnabled(true);
    game.gm->StartGame();
    game.engine.StepFrames(1);
    std::vector<SnakeManager*> runners;
    game.board->CalculateObstacleCountsForAllSnakes();
    for (const auto& s : game.board->GetSnakes())
      if (s->GetObstacleCount() > 0 && runners.size() < static_cast<size_t>(kRunners)) runners.push_back(s.get());
    for (int i = 0; i < kWarmFrames + count; ++i) {
      for (SnakeManager* s : runners)
        if (!s->IsMoving()) s->Run();
      game.engine.input().QueuePointerMove({270.0f + static_cast<float>(i % 7) / 3, 480.0f});
      if (i < kWarmFrames) {
        game.engine.StepFrames(1);
        continue;
      }
      const auto start = Clock::now();
      MeasuredFrame(game.engine);
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const auto start = Clock::now();
      MeasuredBuild(*game.board);
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
      game.board->ClearBoard();
      game.engine.StepFrames(1);
    }
  }
  std::printf("%s: %d measured, %.1f us each\n", frame ? "frame" : "build", count, seconds / count * 1e6);
  return 0;
}
