// The in-game HUD on the real Game scene: lives and the out-of-lives step, the countdown and the
// out-of-time step, the hint button and purse display, the banner strip, the counters and the zoom bar.
#include <gtest/gtest.h>

#include <string>

#include "../GameSupport.h"
#include "../RenderSupport.h"
#include "Scripts/CoinUI.h"
#include "Scripts/GameUI.h"
#include "Scripts/HomeUI.h"
#include "Scripts/TimeOutUI.h"
#include "Scripts/SnakeManager.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIService.h"

using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

// Two snakes on a 5 x 5 grid: the first (heading right) runs into the second, which stands across
// its way out; the second leaves upwards freely.
constexpr const char* kBumpLevel = R"({"size": {"x": 5, "y": 5}, "name": "Bump", "timeLimit": 65, "arrows": [
    {"nodes": [{"x":0,"y":2},{"x":1,"y":2}], "color": 1},
    {"nodes": [{"x":3,"y":1},{"x":3,"y":2},{"x":3,"y":3}], "color": 2}]})";

class HudTest : public GameSceneTest {
 protected:
  void StartBumpLevel(const char* level = kBumpLevel) {
    WriteLevelFile(2, level);
    StartGameScene();
    StartLevel(2);
    Step(1);
  }
  GameUI* hud() const { return gameManager()->GetUIManager()->GameUI(); }
  std::string Timer() const { return hud()->TimerText()->text; }
  int FilledHearts() const {
    int n = 0;
    for (const auto* on : {&hud()->life1On, &hud()->life2On, &hud()->life3On}) n += (*on)->activeSelf() ? 1 : 0;
    return n;
  }
  // A press and release at a screen point, through the input queue, frame by frame.
  eng::Vector2 CentreOf(const eng::Component* c) const {
    return c->gameObject()->GetComponent<eng::RectTransform>()->screenRect().center();
  }
  void StepSeconds(float s) { Step(static_cast<int>(s * 60 + 0.5f)); }
};

TEST_F(HudTest, InitShowsLevelLivesTimerCountsAndGrantsThreeHintsOnce) {
  StartBumpLevel();
  ASSERT_NE(hud(), nullptr);
  EXPECT_EQ(hud()->CurrentLevelText()->text, "Level 2");
  EXPECT_EQ(FilledHearts(), 3);
  EXPECT_EQ(Timer(), "01:05");
  EXPECT_EQ(hud()->ArrowCountText()->text, "2");
  EXPECT_EQ(hud()->MoveCountText()->text, "0");
  EXPECT_EQ(gameManager()->GetHint(), 3) << "first run grants three hints";
  EXPECT_EQ(StoredInt("HasPlayedBefore"), 1);
  EXPECT_EQ(StoredInt("Hint"), 3);
  EXPECT_EQ(hud()->CountText()->text, "3");
  EXPECT_TRUE(log_.Has(Level::Info, "GameUI shown"));
  EXPECT_TRUE(log_.Has(Level::Info, "GameUI initialized"));

  // The grant happens once per device: spend one, restart, still two.
  gameManager()->UseHint();
  // Calling Init again stands in for the restart. The stored HasPlayedBefore flag is now 1, so the
  // purse stays at 2 instead of going back to 3.
  hud()->Init();
  EXPECT_EQ(gameManager()->GetHint(), 2);

  // One banner strip however often Init runs, first child, 160 high; the content sits above it.
  int strips = 0;
  for (int i = 0; i < hud()->transform()->childCount(); ++i)
    strips += hud()->transform()->GetChild(i)->gameObject()->name() == "BannerBackground" ? 1 : 0;
  EXPECT_EQ(strips, 1);
  EXPECT_EQ(hud()->transform()->GetChild(0)->gameObject()->name(), "BannerBackground");
  EXPECT_EQ(hud()->contentRect->offsetMin().y, 160);
}

TEST_F(HudTest, ARealBumpTakesALifeAndTheThirdOpensTheOutOfLivesStepOnce) {
  StartBumpLevel();
  // Snakes are indexed in the order of the file's arrows. This one has its head at (1,2) and heads
  // right, so it meets the other snake's cell at (3,2).
  SnakeManager* runner = board()->GetSnakes().at(0).get();
  runner->Run();
  ASSERT_TRUE(engine().StepUntil([&] { return hud()->CurrentLife() == 2; }, 240)) << "the bump takes a life";
  // The life is lost while the runner is still moving back or settling, so the test waits for it
  // to stand still before it changes lives by hand.
  engine().StepUntil([&] { return !runner->IsMoving(); }, 600);
  EXPECT_EQ(FilledHearts(), 2);
  EXPECT_TRUE(log_.Has(Level::Info, "Life decreased! Current life: 2"));

  // Two lives are left here: the first direct call goes to 1 and play continues, the second goes
  // to 0 and opens the out-of-lives step.
  hud()->DecreaseLife();
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  hud()->DecreaseLife();
  EXPECT_EQ(FilledHearts(), 0);
  EXPECT_EQ(gameManager()->GetState(), GameState::LifeOut);
  EXPECT_FALSE(hud()->isTimerRunning) << "the countdown stops with the last life";
  hud()->DecreaseLife();
  EXPECT_EQ(hud()->CurrentLife(), 0);
  EXPECT_EQ(log_.Count("Life decreased! Current life: 0"), 1) << "a bump at 0 lives changes nothing";

  hud()->AddLife(5);
  EXPECT_EQ(hud()->CurrentLife(), 3) << "lives are capped at three";
  EXPECT_EQ(FilledHearts(), 3);
  EXPECT_TRUE(log_.Has(Level::Info, "Life added! Current life: 3"));
}

TEST_F(HudTest, CountdownTicksOncePerSecondAndRunsOutIntoTimeOut) {
  StartBumpLevel(R"({"size": {"x": 5, "y": 5}, "timeLimit": 3, "arrows": [
      {"nodes": [{"x":0,"y":2},{"x":1,"y":2}], "color": 1}]})");
  EXPECT_EQ(Timer(), "00:03");
  // With the frame from the start this makes 61 frames, enough for exactly one tick from 3 to 2.
  StepSeconds(1.0f);
  EXPECT_EQ(Timer(), "00:02");
  EXPECT_EQ(hud()->TimerText()->color, eng::Color::Hex(0xFF6B5E)) << "under ten seconds the timer turns coral";
  StepSeconds(2.0f);
  EXPECT_EQ(Timer(), "00:00");
  EXPECT_EQ(gameManager()->GetState(), GameState::TimeOut);
  EXPECT_FALSE(hud()->isTimerRunning);

  // Time added at 0 shows at once but does not restart the countdown; ResumeTimer does.
  hud()->AddTime(30);
  EXPECT_EQ(Timer(), "00:30");
  StepSeconds(2.0f);
  EXPECT_EQ(Timer(), "00:30");
  hud()->ResumeTimer();
  hud()->ResumeTimer();  // a second call never starts a second countdown
  // One second must take 30 to 29. Two countdowns running side by side would have shown 28.
  StepSeconds(1.0f);
  EXPECT_EQ(Timer(), "00:29");
  StepSeconds(1.0f);
  EXPECT_EQ(Timer(), "00:28");
}

// The countdown keeps its normal colour down to 10 s and turns coral only below.
TEST_F(HudTest, TheCountdownTurnsCoralOnlyBelowTenSeconds) {
  StartBumpLevel(R"({"size": {"x": 5, "y": 5}, "timeLimit": 11, "arrows": [
      {"nodes": [{"x":0,"y":2},{"x":1,"y":2}], "color": 1}]})");
  const eng::Color coral = eng::Color::Hex(0xFF6B5E);
  const eng::Color normal = hud()->TimerText()->color;
  ASSERT_NE(normal, coral);
  struct Case {
    const char* shown;
    bool warning;
  };
  for (const Case& c : {Case{"00:11", false}, Case{"00:10", false}, Case{"00:09", true}, Case{"00:01", true}}) {
    SCOPED_TRACE(c.shown);
    while (Timer() != c.shown && hud()->remainingTime > 0) StepSeconds(1.0f);
    ASSERT_EQ(Timer(), c.shown);
    EXPECT_EQ(hud()->TimerText()->color, c.warning ? coral : normal);
  }
  // Time added back above ten seconds takes the normal colour again.
  hud()->AddTime(30);
  EXPECT_EQ(hud()->TimerText()->color, normal);
}

TEST_F(HudTest, StopAndStartTimerNeverLeaveTwoCountdowns) {
  StartBumpLevel();
  hud()->StartTimer();
  hud()->StartTimer();
  // The level start already began a countdown, so this is the third start. One countdown gives 65
  // - 2 = 63 seconds, while three at once would have taken off 6.
  StepSeconds(2.0f);
  EXPECT_EQ(Timer(), "01:03");
  hud()->StopTimer();
  StepSeconds(3.0f);
  EXPECT_EQ(Timer(), "01:03");
}

TEST_F(HudTest, FormatTimeTable) {
  const std::pair<int, const char*> cases[] = {{75, "01:15"}, {0, "00:00"}, {6000, "100:00"}, {65, "01:05"}, {9, "00:09"}, {-5, "00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(GameUI::FormatTime(seconds), text) << seconds;
}

TEST_F(HudTest, HintButtonSpendsAHintOrPausesForTheBuyHintsPopup) {
  // The store is seeded before the scene starts, since Init reads it. With HasPlayedBefore at 1
  // the three free hints are not granted, which leaves exactly one to spend.
  SeedStore("HasPlayedBefore", 1);
  SeedStore("Hint", 1);
  StartBumpLevel();
  ASSERT_EQ(gameManager()->GetHint(), 1);
  EXPECT_TRUE(hud()->hintCountContainer->activeSelf());
  EXPECT_FALSE(hud()->hintAddButton->activeSelf());

  // Pressed through the event system, as a finger would.
  TapScreen(CentreOf(hud()->HintBtn()));
  EXPECT_EQ(gameManager()->GetHint(), 0);
  EXPECT_EQ(StoredInt("Hint"), 0);
  EXPECT_NE(board()->GetCurrentHintSnake(), nullptr) << "the board shows the hint";
  EXPECT_FALSE(hud()->hintCountContainer->activeSelf());
  EXPECT_TRUE(hud()->hintAddButton->activeSelf()) << "an empty purse shows the add badge";
  EXPECT_EQ(board()->currentRunningSnake.get(), nullptr) << "the tap on the button sends no snake";

  // Empty purse: the countdown stops, the game pauses, the board is not asked again.
  board()->HideHint();
  TapScreen(CentreOf(hud()->HintBtn()));
  EXPECT_EQ(gameManager()->GetState(), GameState::Pause);
  EXPECT_FALSE(hud()->isTimerRunning);
  // HideHint cleared the first hint before this tap, so a null here proves that the second press
  // asked for no new one.
  EXPECT_EQ(board()->GetCurrentHintSnake(), nullptr);
  EXPECT_EQ(gameManager()->GetHint(), 0);
}

TEST_F(HudTest, ReplayRestartsWithFullLivesAndTime) {
  StartBumpLevel();
  hud()->DecreaseLife();
  StepSeconds(2.0f);
  TapScreen(CentreOf(hud()->ReplayBtn()));
  EXPECT_EQ(hud()->CurrentLife(), 3);
  EXPECT_EQ(Timer(), "01:05");
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  // The restart hides the home screen and the coin counter again; neither may flash over the board.
  UIManager* ui = gameManager()->GetUIManager();
  for (int frame = 0; frame < 20; ++frame) {
    EXPECT_EQ(ui->HomeUI()->canvasGroup->alpha, 0) << "frame " << frame;
    EXPECT_EQ(ui->CoinUI()->canvasGroup->alpha, 0) << "frame " << frame;
    Step(1);
  }
}

// A level without time runs out as it starts: the state says so under the out-of-time popup. A negative
// limit is a broken level file: it shows as no time, with a warning, never as "00:-5".
TEST_F(HudTest, ALevelWithNoTimeOpensInTimeOut) {
  for (int limit : {0, -5}) {
    SCOPED_TRACE(limit);
    StartBumpLevel((R"({"size": {"x": 5, "y": 5}, "timeLimit": )" + std::to_string(limit) +
                    R"(, "arrows": [{"nodes": [{"x":0,"y":2},{"x":1,"y":2}], "color": 1}]})")
                       .c_str());
    EXPECT_EQ(Timer(), "00:00");
    EXPECT_EQ(gameManager()->GetState(), GameState::TimeOut);
    EXPECT_TRUE(gameManager()->GetUIManager()->TimeOutUI()->canvasGroup->blocksRaycasts);
    EXPECT_EQ(log_.HasContaining(Level::Warning, "Level time limit -5 is below 0"), limit < 0);
    // The replay key builds it again, with the same outcome.
    PressKey(eng::KeyCode::R);
    EXPECT_EQ(gameManager()->GetState(), GameState::TimeOut);
    EXPECT_EQ(Timer(), "00:00");
    log_.MarkSeen(Level::Warning, "Level time limit");
  }
}

TEST_F(HudTest, EscapesUpdateTheCounterAndTheClearHidesTheHud) {
  StartBumpLevel();
  // The second snake has to go first: it stands across the other's way out, and once it has left,
  // the first can escape as well and clear the level.
  SnakeManager* free = board()->GetSnakes().at(1).get();
  free->Run();
  ASSERT_TRUE(engine().StepUntil([&] { return board()->GetEscapedSnakeCount() == 1; }, 600));
  EXPECT_EQ(hud()->MoveCountText()->text, "1");
  SnakeManager* other = board()->GetSnakes().at(0).get();
  other->Run();
  ASSERT_TRUE(engine().StepUntil([&] { return gameManager()->GetState() == GameState::LevelClear; }, 600));
  EXPECT_FALSE(hud()->isTimerRunning);
  EXPECT_FALSE(hud()->canvasGroup->interactable);
  EXPECT_TRUE(log_.Has(Level::Info, "GameUI hidden"));
}

TEST_F(HudTest, ZoomBarShowsOnlyOnZoomableGrids) {
  StartBumpLevel();
  EXPECT_FALSE(hud()->zoomBar->activeSelf()) << "a 5 x 5 grid needs no zoom";

  std::string big = R"({"size": {"x": 20, "y": 30}, "timeLimit": 60, "arrows": [{"nodes": [{"x":0,"y":2},{"x":1,"y":2}], "color": 1}]})";
  WriteLevelFile(3, big);
  StartLevel(3);
  Step(1);
  ASSERT_TRUE(cameraController()->canZoom);
  EXPECT_TRUE(hud()->zoomBar->activeSelf());
  // The size is read before the tap for comparison. A smaller orthographic size means less of the
  // world fits in the view, and the half second afterwards gives the zoom time to take effect.
  const float before = eng::Camera::main()->orthographicSize;
  TapScreen(CentreOf(hud()->zoomInBtn.get()));
  StepSeconds(0.5f);
  EXPECT_LT(eng::Camera::main()->orthographicSize, before) << "zoom in narrows the view";
}

// Only the countdown spaces its digits as a timer does: the level title reads "Level 11", not "Level 1 1".
TEST_F(HudTest, OnlyTheCountdownHasFixedWidthDigits) {
  StartBumpLevel();
  if (!eng::UIService::Get().fontsAvailable()) GTEST_SKIP() << "no fonts installed";
  const auto width = [](eng::Text* text, const char* shown) {
    text->text = shown;
    return text->RenderFor(1, 1000)->width();
  };
  eng::Text* title = hud()->CurrentLevelText();
  EXPECT_LT(width(title, "Level 11"), width(title, "Level 00"));
  eng::Text* timer = hud()->TimerText();
  EXPECT_EQ(width(timer, "11:11"), width(timer, "00:00"));
}

}  // namespace

namespace {

// The board's pieces stay under the interface: a snake on its way out that passes under the snake counter
// leaves the counter's pixels exactly as they are without it.
TEST_F(HudTest, ASnakeLeavingTheBoardIsDrawnUnderTheHud) {
  StartBumpLevel();
  StepSeconds(0.5f);
  testsupport::RenderProbe probe(engine());
  eng::UIService::Get().Layout();
  auto* count = hud()->MoveCountText()->transform()->parent()->gameObject()->GetComponent<eng::RectTransform>();
  const eng::Vector2 centre = count->screenRect().center();
  SnakeManager* snake = board()->GetSnakes().at(0).get();
  ASSERT_TRUE(probe.Render());
  const eng::Color bare = probe.Pixel(static_cast<int>(centre.x) - 30, static_cast<int>(centre.y));
  // The head moved under the counter, as it passes there on its way out.
  const eng::Vector3 world = eng::Camera::main()->ScreenToWorldPoint({centre.x - 30, centre.y, 0});
  for (eng::Transform* t : {snake->GetHead()->transform()}) t->SetPosition({world.x, world.y, 0});
  engine().pacing().RequestRedraw();
  ASSERT_TRUE(probe.Render());
  const eng::Color over = probe.Pixel(static_cast<int>(centre.x) - 30, static_cast<int>(centre.y));
  EXPECT_TRUE(testsupport::ColorNear(bare, over, 0.03f)) << testsupport::ColorText(bare) << " vs " << testsupport::ColorText(over);
}

}  // namespace
