// Start-up and memory figures that Google Benchmark cannot time, printed one per line as
// "name value unit": the first frame of the Game scene in a fresh process, the peak heap over start-up
// and the largest board, and the stacked level (900 two-cell snakes on the same cells): its build, its
// restart and whether restarts grow the heap; the same for 900 one-cell snakes on one cell; and the
// stacked level auto-played to its report. Heap is counted by wrapping malloc and free.
// Run once per sample: `build/bench_startup` (bench/report takes medians over several runs).
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "BenchGame.h"
#include "harness/AutoPlayer.h"

// ---------------------------------------------------------------- heap accounting

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long> g_heap{0}, g_peak{0};
void Add(void* p) {
  if (!p) return;
  long now = g_heap.fetch_add(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed) +
             static_cast<long>(malloc_usable_size(p));
  long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
void Sub(void* p) {
  if (p) g_heap.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Add(p);
  return p;
}
void* calloc(size_t n, size_t s) {
  void* p = __libc_calloc(n, s);
  Add(p);
  return p;
}
void* realloc(void* old, size_t n) {
  Sub(old);
  void* p = __libc_realloc(old, n);
  Add(p ? p : (n == 0 ? nullptr : old));
  return p;
}
void free(void* p) {
  Sub(p);
  __libc_free(p);
}
void* memalign(size_t a, size_t n) {
  void* p = __libc_memalign(a, n);
  Add(p);
  return p;
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  *out = memalign(a, n);
  return *out ? 0 : ENOMEM;
}
}

namespace {

double Mb(long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Builds a level in the Game scene and restarts it four times; prints its build and restart times, the
// heap it holds, and how much that grew over twelve more restarts.
void StackedLevel(const char* name, int snakes, int cells) {
  benchgame::Game game(benchgame::StackedLevelJson(snakes, cells), 0.3f);
  long before = g_heap.load();
  auto t = std::chrono::steady_clock::now();
  game.board->Init();
  game.engine.StepFrames(1);
  double build = Seconds(t);
  long afterBuild = g_heap.load();
  t = std::chrono::steady_clock::now();
  game.gm->Restart();
  game.engine.StepFrames(1);
  double restart = Seconds(t);
  // The first restart holds old and new board for a frame, so buffers grow once; later ones must not.
  long afterFirst = g_heap.load();
  for (int i = 0; i < 12; ++i) {
    game.gm->Restart();
    game.engine.StepFrames(1);
  }
  long afterRestarts = g_heap.load();
  std::printf("%s_build %.4f s\n", name, build);
  std::printf("%s_restart %.4f s\n", name, restart);
  std::printf("%s_heap_after_build %.1f MB\n", name, Mb(afterBuild - before));
  std::printf("%s_heap_after_first_restart %.1f MB\n", name, Mb(afterFirst - before));
  std::printf("%s_heap_growth_over_twelve_restarts %.2f MB\n", name, Mb(afterRestarts - afterFirst));
}

// The stacked level auto-played to its report: the hint probe finds every snake blocked by every other,
// and the auto-player looks for the smallest group of snakes that block only each other.
void StackedAutoplay(const char* name, int snakes) {
  benchgame::Game game(benchgame::StackedLevelJson(snakes, 2), 0.3f);
  std::ostringstream report;
  auto t = std::chrono::steady_clock::now();
  serpentine::RunAutoplay(game.engine, std::to_string(benchgame::kLevel), report);
  std::printf("%s_autoplay %.4f s\n", name, Seconds(t));
}

}  // namespace

int main(int argc, char** argv) {
  eng::Log::SetConsoleEnabled(false);
  if (argc == 4 && std::strcmp(argv[1], "--write-resources") == 0) {
    // For bench/report's window runs: a resource folder whose level 2 is the largest board, and a save
    // of a returning player on level 2 (level 1 shows the tutorial's hand, which animates).
    benchgame::WriteResources(argv[2], benchgame::FullLevelJson(), 2);
    eng::KeyValueStore store(argv[3]);
    store.SetInt(GameManager::kCurrentLevelKey, 2);
    store.SetInt("HasPlayedBefore", 1);
    if (!store.Save()) {
      std::fprintf(stderr, "bench_startup: cannot write the save in %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  {
    // The first frame: engine, scenes, the Game scene and one frame.
    benchgame::BenchResources resources(benchgame::FullLevelJson());
    auto t = std::chrono::steady_clock::now();
    eng::Engine engine(benchgame::Game::Config(resources.str()));
    serpentine::RegisterGameScenes(engine);
    engine.scenes().LoadSceneImmediate("Game");
    engine.StepFrames(1);
    std::printf("first_frame %.4f s\n", Seconds(t));
  }
  {
    // The largest board, built and running: about 4,650 segments (StartGame builds it, as the play
    // button does).
    benchgame::Game game(benchgame::FullLevelJson(), 0.1f);
    game.gm->StartGame();
    game.engine.StepFrames(60);
    std::printf("heap_largest_board %.1f MB\n", Mb(g_heap.load()));
  }
  std::printf("peak_heap %.1f MB\n", Mb(g_peak.load()));
  StackedLevel("stacked_900x2", 900, 2);
  StackedLevel("stacked_900x1", 900, 1);
  StackedAutoplay("stacked_900x2", 900);
  return 0;
}
