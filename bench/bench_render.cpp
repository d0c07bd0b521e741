// Frame cost of drawing a big board: 6,000 rotated, tinted, translucent-edged sprites every frame at
// 540 x 960. frame_ms is the wall time of one frame.
//   BM_Render6000RotatedSprites/<pixels>: the whole frame (engine step + draw) with SDL's software
//     renderer into the headless surface, sprites <pixels> wide on screen
//   BM_Render6000RotatedSpritesDrawOnly/<pixels>: only the software render pass
//   BM_Render6000RotatedSpritesWindow/<pixels>: the whole frame into a window's accelerated renderer
//     (SDL's offscreen video driver; on these machines that is Mesa's OpenGL on the CPU), read back
//     one pixel per frame so the GPU work is inside the measurement
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/platform/HeadlessTarget.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderService.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace {

constexpr int kSprites = 6000;

// A segment-like sprite: a soft disc with a stripe, 64 x 64 texels.
std::shared_ptr<eng::Sprite> SegmentSprite() {
  auto tex = eng::Texture::Create(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float d = std::hypot(x - 31.5f, y - 31.5f);
      float a = std::clamp(31.5f - d, 0.0f, 1.0f);
      float shade = (y / 8) % 2 ? 1.0f : 0.8f;
      tex->SetPixel(x, y, eng::Color{shade, shade, shade, a});
    }
  tex->Apply();
  return eng::Sprite::Create(tex, {0, 0, 64, 64}, {0.5f, 0.5f}, 64);
}

// Spins every sprite a little each frame, so every frame draws freshly rotated quads.
class Spinner : public eng::Behaviour<Spinner> {
 public:
  std::vector<eng::Transform*> targets;
  void Update() override {
    for (size_t i = 0; i < targets.size(); ++i)
      targets[i]->SetLocalRotation(targets[i]->localRotation() + 1.0f + static_cast<float>(i % 7));
  }
};

eng::EngineConfig PhoneScreen() {
  eng::EngineConfig c;
  c.screenWidth = 540;
  c.screenHeight = 960;
  return c;
}

struct Scene {
  Scene(float spritePixels, bool headless) : engine(PhoneScreen()) {
    eng::Log::SetConsoleEnabled(false);
    auto* camGo = engine.tree().CreateGameObject("Main Camera");
    camGo->transform()->SetPosition({0, 0, -10});
    auto* cam = camGo->AddComponent<eng::Camera>();
    cam->orthographicSize = 10;  // 48 pixels per unit
    auto sprite = SegmentSprite();
    auto* spinner = engine.tree().CreateGameObject("Spinner")->AddComponent<Spinner>();
    float worldSize = spritePixels / 48.0f;
    const eng::Color palette[] = {eng::Color::Hex(0xE69F00), eng::Color::Hex(0x56B4E9), eng::Color::Hex(0x009E73),
                                  eng::Color::Hex(0xF0E442), eng::Color::Hex(0x0072B2), eng::Color::Hex(0xD55E00)};
    // A 60 x 100 grid of sprites over the visible 11.25 x 20 units.
    for (int i = 0; i < kSprites; ++i) {
      auto* go = engine.tree().CreateGameObject("S" + std::to_string(i));
      float x = -5.4f + (i % 60) * 0.183f, y = -9.7f + (i / 60) * 0.196f;
      go->transform()->SetPosition({x, y, 0});
      go->transform()->SetRotation(static_cast<float>((i * 37) % 360));
      go->transform()->SetLocalScale({worldSize, worldSize, 1});
      auto* sr = go->AddComponent<eng::SpriteRenderer>();
      sr->sprite = sprite;
      sr->color = palette[i % 6];
      sr->sortingOrder = kSprites - i;
      spinner->targets.push_back(go->transform());
    }
    if (headless) {
      target = std::make_unique<eng::platform::HeadlessTarget>(engine);
    } else {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
      eng::platform::WindowConfig wc;
      wc.requireDisplay = false;
      eng::platform::RunResult failure;
      window = eng::platform::SdlWindow::Open(wc, &failure);
      if (window) {
        auto& service = engine.services().Get<eng::RenderService>();
        service.SetTarget(window->renderer());
        // Vsync would measure the display, not the drawing.
        SDL_RenderSetVSync(window->renderer(), 0);
      } else {
        error = failure.message;
      }
    }
    engine.Step(1.0f / 60);
  }
  ~Scene() {
    if (window) engine.services().Get<eng::RenderService>().SetTarget(nullptr);
  }
  eng::Engine engine;
  std::unique_ptr<eng::platform::HeadlessTarget> target;
  std::unique_ptr<eng::platform::SdlWindow> window;
  std::string error;
};

using Clock = std::chrono::steady_clock;

void Report(benchmark::State& state, Scene& scene, Clock::duration total) {
  const auto& s = scene.engine.services().Get<eng::RenderService>().lastFrameStats();
  state.counters["sprites"] = s.sprites;
  state.counters["triangles"] = s.triangles;
  state.counters["batches"] = s.batches;
  state.counters["frame_ms"] =
      std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_Render6000RotatedSprites(benchmark::State& state) {
  Scene scene(static_cast<float>(state.range(0)), true);
  auto start = Clock::now();
  for (auto _ : state) scene.engine.Step(1.0f / 60);
  Report(state, scene, Clock::now() - start);
}
BENCHMARK(BM_Render6000RotatedSprites)->Arg(16)->Arg(24)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_Render6000RotatedSpritesDrawOnly(benchmark::State& state) {
  Scene scene(static_cast<float>(state.range(0)), true);
  auto start = Clock::now();
  for (auto _ : state) scene.target->Render();
  Report(state, scene, Clock::now() - start);
}
BENCHMARK(BM_Render6000RotatedSpritesDrawOnly)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_Render6000RotatedSpritesWindow(benchmark::State& state) {
  Scene scene(static_cast<float>(state.range(0)), false);
  if (!scene.window) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  Uint32 pixel = 0;
  SDL_Rect one{0, 0, 1, 1};
  auto start = Clock::now();
  for (auto _ : state) {
    scene.engine.Step(1.0f / 60);
    SDL_RenderReadPixels(scene.window->renderer(), &one, SDL_PIXELFORMAT_ABGR8888, &pixel, 4);
  }
  Report(state, scene, Clock::now() - start);
}
BENCHMARK(BM_Render6000RotatedSpritesWindow)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
