// The interface on a HUD-sized canvas: about 60 graphics and 20 texts, nothing changing. One frame's
// interface work without drawing (the event system's layout and ray cast, the buttons' updates), and
// with drawing into a 540 x 960 software target; texts must not be rendered again while they stay the same.
// Then the game's own screens during play: the layout of every canvas of the Game scene (the HUD shown,
// home, win and rescue screens built and hidden, the toast).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/HeadlessTarget.h"
#include "engine/storage/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIService.h"
#include "scenes/UiBuild.h"

namespace {

struct Hud {
  std::vector<eng::Text*> texts;
  int graphics = 0;
};

// A top bar with a pause button, level and timer texts and three hearts; counters; hint, replay and zoom
// buttons with icons and labels; a banner strip; then rows of small decorations to about 60 graphics.
Hud BuildHud(eng::Engine& engine) {
  Hud hud;
  eng::GameObject* canvas = ui::MakeCanvas(engine, "Canvas");
  engine.tree().BeginBuild();
  eng::GameObject* panel = ui::MakePanel(canvas, "GameUI");
  eng::GameObject* bar = ui::MakeRect(panel, "TopBar", ui::Anchor::StretchTop, {0, 160});
  ui::AddImage(bar, ui::Colors::Dim);
  ++hud.graphics;
  ui::ButtonStyle icon;
  icon.icon = "UI/icon_pause";
  ui::MakeButton(bar, "PauseButton", {132, 132}, {24, 0}, icon, ui::Anchor::Left);
  hud.graphics += 2;
  auto text = [&](eng::GameObject* parent, const std::string& name, const std::string& s, ui::Anchor a,
                  eng::Vector2 size, eng::Vector2 pos) {
    hud.texts.push_back(ui::MakeText(parent, name, s, 48, ui::Colors::White, a, size, pos));
    ++hud.graphics;
  };
  text(bar, "LevelText", "Level 12", ui::Anchor::Top, {400, 70}, {0, -10});
  text(bar, "TimerText", "01:30", ui::Anchor::Bottom, {300, 70}, {0, 10});
  for (int i = 0; i < 3; ++i) {
    eng::GameObject* heart = ui::MakeRect(panel, "Heart" + std::to_string(i), ui::Anchor::Top, {72, 72},
                                          {-90.0f + 90.0f * i, -190});
    ui::AddImage(heart, ui::Colors::Heart, "UI/heart_full");
    ++hud.graphics;
  }
  const char* buttons[] = {"HintButton", "ReplayButton", "ZoomInButton", "ZoomOutButton"};
  for (int i = 0; i < 4; ++i) {
    ui::ButtonStyle style;
    style.icon = "UI/icon_hint";
    style.label = std::to_string(i + 1);
    style.labelPos = {0, -50};
    eng::Button* b = ui::MakeButton(panel, buttons[i], {160, 160}, {-40.0f - 200.0f * i, 200}, style,
                                    ui::Anchor::BottomRight);
    hud.texts.push_back(b->transform()->Find("Text")->gameObject()->GetComponent<eng::Text>());
    hud.graphics += 3;
  }
  eng::GameObject* strip = ui::MakeRect(panel, "Banner", ui::Anchor::StretchBottom, {0, 160});
  ui::AddImage(strip, ui::Colors::Dim);
  ++hud.graphics;
  for (int i = 0; hud.texts.size() < 20; ++i)
    text(panel, "Label" + std::to_string(i), "Snakes " + std::to_string(i), ui::Anchor::TopLeft, {300, 60},
         {20.0f + 360.0f * (i % 3), -300.0f - 70.0f * (i / 3)});
  for (int i = 0; hud.graphics < 80; ++i) {
    eng::GameObject* dot = ui::MakeRect(panel, "Dot" + std::to_string(i), ui::Anchor::BottomLeft, {40, 40},
                                        {40.0f + 60.0f * (i % 16), 400.0f + 60.0f * (i / 16)});
    ui::AddImage(dot, ui::Colors::Coin, "", 12);
    ++hud.graphics;
  }
  engine.tree().EndBuild();
  return hud;
}

long Renders(const Hud& hud) {
  long n = 0;
  for (auto* t : hud.texts) n += t->renderCount();
  return n;
}

void BM_HudFrameWithoutDrawing(benchmark::State& state) {
  eng::Log::SetConsoleEnabled(false);
  eng::Engine engine;
  Hud hud = BuildHud(engine);
  engine.StepFrames(2);
  for (auto _ : state) engine.Step(1.0f / 60.0f);
  state.counters["graphics"] = static_cast<double>(eng::UIService::Get().placed().size());
  state.counters["texts"] = static_cast<double>(hud.texts.size());
}
BENCHMARK(BM_HudFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);

void BM_HudLayout(benchmark::State& state) {
  eng::Log::SetConsoleEnabled(false);
  eng::Engine engine;
  BuildHud(engine);
  engine.StepFrames(2);
  eng::UIService& ui = eng::UIService::Get();
  for (auto _ : state) ui.Layout();
  state.counters["graphics"] = static_cast<double>(ui.placed().size());
}
BENCHMARK(BM_HudLayout)->Unit(benchmark::kMicrosecond);

void BM_HudFrameDrawn(benchmark::State& state) {
  eng::Log::SetConsoleEnabled(false);
  eng::Resources::SetRoot("Resources");
  eng::Engine engine;
  Hud hud = BuildHud(engine);
  eng::platform::HeadlessTarget target(engine);
  if (!target.ok()) {
    state.SkipWithError(target.error().c_str());
    return;
  }
  engine.StepFrames(2);
  long before = Renders(hud);
  for (auto _ : state) engine.Step(1.0f / 60.0f);
  // Static texts: no render at all after the first frames.
  state.counters["textRendersPerFrame"] =
      static_cast<double>(Renders(hud) - before) / static_cast<double>(state.iterations());
  state.counters["textsRenderedOnce"] = Renders(hud) == static_cast<long>(hud.texts.size()) ? 1 : 0;
}
BENCHMARK(BM_HudFrameDrawn)->Unit(benchmark::kMillisecond);

void BM_GameScreensLayout(benchmark::State& state) {
  benchgame::Game game(benchgame::LevelJson(5, 5, "Screens", "{\"nodes\":[" + benchgame::Node(1, 1) + "," +
                                                                 benchgame::Node(2, 1) + "],\"color\":1}"),
                       1.0f);
  game.gm->StartGame();
  game.engine.StepFrames(60);  // the HUD has faded in
  eng::UIService& ui = eng::UIService::Get();
  for (auto _ : state) ui.Layout();
  state.counters["graphics"] = static_cast<double>(ui.placed().size());
}
BENCHMARK(BM_GameScreensLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
