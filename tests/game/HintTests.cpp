// Hints on the real board: the probe along each head's line, the choice of the snake, its markers, the
// bookkeeping around taps, escapes and restarts, the debug overlay switch, and taps at every zoom level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../GameSupport.h"
#include "engine/ui/UIService.h"
#include "../RenderSupport.h"
#include "Scripts/ScreenSupport.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "harness/AutoPlayer.h"

using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

using Cells = std::vector<std::pair<int, int>>;

// One arrow as level JSON: its cells from tail to head.
std::string ArrowJson(const Cells& cells, int color = 1) {
  std::string nodes;
  for (const auto& [x, y] : cells) {
    if (!nodes.empty()) nodes += ",";
    nodes += "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
  }
  return "{\"nodes\": [" + nodes + "], \"color\": " + std::to_string(color) + "}";
}

class HintTest : public GameSceneTest {
 protected:
  ~HintTest() override { eng::DebugDraw::SetEnabled(false); }

  // Builds level 2 from the given snakes on a width x height grid, in Play, and runs one frame.
  void BuildLevel(int width, int height, const std::vector<Cells>& snakes) {
    std::string arrows;
    for (size_t i = 0; i < snakes.size(); ++i) {
      if (i) arrows += ",";
      arrows += ArrowJson(snakes[i], static_cast<int>(i % 8) + 1);
    }
    WriteLevelFile(2, "{\"size\": {\"x\": " + std::to_string(width) + ", \"y\": " + std::to_string(height) +
                          "}, \"name\": \"Hints\", \"timeLimit\": 300, \"arrows\": [" + arrows + "]}");
    StartGameScene();
    StartLevel(2);
    ASSERT_EQ(gameManager()->GetState(), GameState::Play);
    ASSERT_EQ(board()->GetSnakes().size(), snakes.size());
    Step(1);
  }

  SnakeManager* Snake(size_t i) const { return board()->GetSnakes().at(i).get(); }

  // Marker state of every segment of a snake: all on, all off, or mixed (which is always a fault).
  enum class Markers { On, Off, Mixed };
  static Markers MarkersOf(const SnakeManager* snake) {
    int on = 0, off = 0;
    for (const auto& seg : snake->GetAllSegments()) {
      const bool visible = seg->IsHintVisible() && seg->hintLineObject && seg->hintLineObject->activeSelf();
      const bool hidden = !seg->IsHintVisible() && seg->hintLineObject && !seg->hintLineObject->activeSelf();
      if (visible) ++on;
      if (hidden) ++off;
    }
    const int n = snake->GetSegmentCount();
    if (n > 0 && on == n) return Markers::On;
    if (n > 0 && off == n) return Markers::Off;
    return Markers::Mixed;
  }

  bool Tap(SnakeManager* snake) { return serpentine::AutoPlayer(engine()).TapSnake(snake); }

  // Steps until the snake has left the board (escaped) or stands still again.
  bool RunOut(SnakeManager* snake) {
    bool escaped = false, bumped = false;
    EXPECT_TRUE(serpentine::AutoPlayer(engine()).FinishRun(snake, &escaped, &bumped));
    return escaped;
  }
};

// Two free snakes (rows 0 and 2, heads at the right border) and one boxed in (row 4, its head facing
// the body of a snake lying across its row).
const std::vector<Cells> kTwoFreeOneBlocked = {
    {{3, 0}, {4, 0}},
    {{3, 2}, {4, 2}},
    {{0, 4}, {1, 4}},
    {{3, 3}, {3, 4}, {3, 5}},
};

TEST_F(HintTest, FreeSnakesAreHintedInSpawnOrderOnceEachThenNoneIsLeft) {
  BuildLevel(5, 6, {{{3, 0}, {4, 0}}, {{3, 2}, {4, 2}}});
  SnakeManager* a = Snake(0);
  SnakeManager* b = Snake(1);

  PressKey(eng::KeyCode::H);
  EXPECT_EQ(board()->GetCurrentHintSnake(), a);
  EXPECT_EQ(MarkersOf(a), Markers::On);
  EXPECT_EQ(MarkersOf(b), Markers::Off);
  EXPECT_TRUE(log_.Has(Level::Info, "Showing hint for Snake_0 (Total hinted: 1/2)"));

  // Without a tap in between: A goes off, B comes on.
  PressKey(eng::KeyCode::H);
  EXPECT_TRUE(log_.Has(Level::Info, "Hiding hint for Snake_0"));
  EXPECT_EQ(board()->GetCurrentHintSnake(), b);
  EXPECT_EQ(MarkersOf(a), Markers::Off);
  EXPECT_EQ(MarkersOf(b), Markers::On);
  EXPECT_TRUE(log_.Has(Level::Info, "Showing hint for Snake_1 (Total hinted: 2/2)"));

  // Both are still free, but both have been hinted.
  PressKey(eng::KeyCode::H);
  EXPECT_TRUE(log_.Has(Level::Info, "Hiding hint for Snake_1"));
  EXPECT_TRUE(log_.Has(Level::Info, "No snake with 0 obstacles found!"));
  EXPECT_EQ(board()->GetCurrentHintSnake(), nullptr);
  EXPECT_EQ(MarkersOf(a), Markers::Off);
  EXPECT_EQ(MarkersOf(b), Markers::Off);
  EXPECT_EQ(a->GetObstacleCount(), 0);
  EXPECT_EQ(b->GetObstacleCount(), 0);
  EXPECT_EQ(board()->GetHintedSnakesCount(), 2);

  // Resetting the list lets A be hinted again.
  board()->ShowHint();
  board()->ResetHintedSnakes();
  EXPECT_TRUE(log_.Has(Level::Info, "Hinted snakes list cleared! Can hint again."));
  EXPECT_EQ(board()->GetHintedSnakesCount(), 0);
  board()->ShowHint();
  EXPECT_EQ(board()->GetCurrentHintSnake(), a);
}

TEST_F(HintTest, HintKeyWorksOnlyInPlay) {
  BuildLevel(5, 6, {{{3, 0}, {4, 0}}});
  gameManager()->SetState(GameState::Pause);
  PressKey(eng::KeyCode::H);
  EXPECT_EQ(board()->GetCurrentHintSnake(), nullptr);
  gameManager()->SetState(GameState::Play);
  PressKey(eng::KeyCode::H);
  EXPECT_EQ(board()->GetCurrentHintSnake(), Snake(0));
}

TEST_F(HintTest, TappingTheHintedSnakeDropsTheHintAndItIsNotHintedAgainWhileOnTheBoard) {
  BuildLevel(5, 6, kTwoFreeOneBlocked);
  SnakeManager* a = Snake(0);
  eng::Ref<SnakeManager> aRef = a;
  board()->ShowHint();
  ASSERT_EQ(board()->GetCurrentHintSnake(), a);

  ASSERT_TRUE(Tap(a));
  EXPECT_EQ(MarkersOf(a), Markers::Off);
  EXPECT_EQ(board()->GetCurrentHintSnake(), nullptr);
  EXPECT_TRUE(log_.Has(Level::Info, "Hiding hint for Snake_0"));
  // Still on the board and running: a candidate like any other, but hinted already.
  EXPECT_EQ(board()->GetHintedSnakesCount(), 1);
  board()->ShowHint();
  EXPECT_EQ(board()->GetCurrentHintSnake(), Snake(1));
  EXPECT_EQ(board()->GetHintedSnakesCount(), 2);

  // Its escape takes it out of the list; the current hint (B) stays.
  EXPECT_TRUE(RunOut(a));
  EXPECT_EQ(board()->GetHintedSnakesCount(), 1);
  EXPECT_EQ(board()->GetCurrentHintSnake(), Snake(0));  // B, now first in the list
  EXPECT_EQ(MarkersOf(board()->GetCurrentHintSnake()), Markers::On);
  // The escaped snake's objects are still there for two seconds, but it is off the board: the next
  // hint goes to the last free snake.
  ASSERT_TRUE(aRef);
  board()->ShowHint();
  ASSERT_NE(board()->GetCurrentHintSnake(), nullptr);
  EXPECT_EQ(board()->GetCurrentHintSnake()->gameObject()->name(), "Snake_3");
}

TEST_F(HintTest, MarkersStayOnWhileOtherSnakesRunBumpOrEscape) {
  BuildLevel(5, 6, kTwoFreeOneBlocked);
  SnakeManager* a = Snake(0);
  SnakeManager* b = Snake(1);
  SnakeManager* boxed = Snake(2);
  board()->ShowHint();
  ASSERT_EQ(board()->GetCurrentHintSnake(), a);

  ASSERT_TRUE(Tap(boxed));
  EXPECT_FALSE(RunOut(boxed));  // bumped into the crossing snake and slid back
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Snake Snake_2 collided with Snake_3!"));
  EXPECT_EQ(MarkersOf(a), Markers::On);

  ASSERT_TRUE(Tap(b));
  EXPECT_TRUE(RunOut(b));
  EXPECT_EQ(MarkersOf(a), Markers::On);
  EXPECT_EQ(board()->GetCurrentHintSnake(), a);
}

TEST_F(HintTest, EscapeOfTheHintedSnakeAndRestartClearTheBookkeeping) {
  BuildLevel(5, 6, kTwoFreeOneBlocked);
  SnakeManager* a = Snake(0);
  board()->ShowHint();
  ASSERT_EQ(board()->GetCurrentHintSnake(), a);
  // A run started some other way than a tap: the markers go off with the run, the board's current
  // hint is only dropped by the escape.
  a->Run();
  EXPECT_EQ(MarkersOf(a), Markers::Off);
  EXPECT_TRUE(RunOut(a));
  EXPECT_EQ(board()->GetCurrentHintSnake(), nullptr);
  EXPECT_EQ(board()->GetHintedSnakesCount(), 0);

  board()->ShowHint();
  ASSERT_NE(board()->GetCurrentHintSnake(), nullptr);
  gameManager()->Restart();
  EXPECT_EQ(board()->GetCurrentHintSnake(), nullptr);
  EXPECT_EQ(board()->GetHintedSnakesCount(), 0);
  Step(1);
  board()->ShowHint();
  EXPECT_EQ(board()->GetCurrentHintSnake(), Snake(0));
  EXPECT_EQ(board()->GetHintedSnakesCount(), 1);
}

TEST_F(HintTest, ObstacleCountIsTheNumberOfDistinctSnakesOnTheLine) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<Cells> snakes;  // snake 0 is probed
    int expected;
  };
  const Case cases[] = {
      {"clear to the border", 7, 7, {{{0, 3}, {1, 3}}, {{3, 0}, {3, 1}}}, 0},
      {"a snake behind the head does not count", 7, 7, {{{2, 3}, {3, 3}}, {{0, 2}, {0, 3}, {0, 4}}}, 0},
      {"two segments of one snake", 7, 7, {{{0, 3}, {1, 3}}, {{3, 2}, {3, 4}, {5, 4}, {5, 2}}}, 1},
      {"two different snakes", 7, 7, {{{0, 3}, {1, 3}}, {{3, 2}, {3, 4}}, {{5, 2}, {5, 4}}}, 2},
      {"a blocker in the far column", 12, 5, {{{0, 2}, {1, 2}}, {{11, 1}, {11, 3}}}, 1},
      {"a blocker in the far row going down", 5, 12, {{{2, 11}, {2, 10}}, {{1, 0}, {3, 0}}}, 1},
      {"diagonal, clear", 7, 7, {{{0, 0}, {1, 1}}, {{0, 6}, {1, 6}}}, 0},
      {"diagonal, one blocker", 7, 7, {{{0, 0}, {1, 1}}, {{4, 3}, {4, 5}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildLevel(c.width, c.height, c.snakes);
    SnakeManager* probed = Snake(0);
    EXPECT_EQ(probed->FindObstacle(), c.expected);
    EXPECT_EQ(probed->GetObstacleCount(), c.expected);
    EXPECT_EQ(static_cast<int>(probed->GetObstacleSnakes().size()), c.expected);
    // The probe agrees with what a run does: a free snake escapes, a blocked one bumps.
    ASSERT_TRUE(Tap(probed));
    EXPECT_EQ(RunOut(probed), c.expected == 0);
  }
}

TEST_F(HintTest, DiagonalProbeReachesABlockerInTheFarCorner) {
  // A 9 x 9 grid: the head at (1, 1) looks up and to the right; the only snake on that line lies in the
  // far corner column, 7 diagonal steps (about 9.9 node spacings) away. A ray of 9 node spacings (the
  // larger grid side) would stop near (7.4, 7.4) and miss it.
  BuildLevel(9, 9, {{{0, 0}, {1, 1}}, {{8, 7}, {8, 8}}});
  SnakeManager* diagonal = Snake(0);
  SnakeManager* corner = Snake(1);
  EXPECT_FLOAT_EQ(diagonal->GetObstacleProbeLength(Direction::UP_RIGHT), 9.0f * std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(diagonal->GetObstacleProbeLength(Direction::UP), 9.0f);

  ASSERT_EQ(diagonal->FindObstacle(), 1);
  EXPECT_EQ(diagonal->GetObstacleSnakes().at(0).get(), corner);
  EXPECT_GT(diagonal->raycastEndPosition.x, corner->GetHead()->transform()->position().x);

  // The hint passes over the blocked snake spawned first and points at the free one.
  board()->ShowHint();
  EXPECT_EQ(board()->GetCurrentHintSnake(), corner);
  // And the blocked snake really does bump when tapped.
  ASSERT_TRUE(Tap(diagonal));
  EXPECT_FALSE(RunOut(diagonal));
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Snake Snake_0 collided with Snake_1!"));
}

TEST_F(HintTest, NoFreeSnakeMeansNoHint) {
  // Two heads facing each other on row 0, and two more on row 4.
  BuildLevel(6, 5, {{{0, 1}, {0, 0}, {1, 0}}, {{5, 1}, {5, 0}, {4, 0}}, {{0, 3}, {0, 4}, {1, 4}}, {{5, 3}, {5, 4}, {4, 4}}});
  PressKey(eng::KeyCode::H);
  EXPECT_TRUE(log_.Has(Level::Info, "No snake with 0 obstacles found!"));
  EXPECT_EQ(board()->GetCurrentHintSnake(), nullptr);
  EXPECT_EQ(board()->GetHintedSnakesCount(), 0);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Snake(i)->GetObstacleCount(), 1) << i;
    EXPECT_EQ(MarkersOf(Snake(i)), Markers::Off) << i;
  }
}

TEST_F(HintTest, AHintProbesTheSnakesInSpawnOrderUpToTheOneItShows) {
  // 0 runs right into 1; 1 goes up and out; 2 runs right into 3; 3 goes up and out.
  BuildLevel(6, 5, {{{0, 0}, {1, 0}}, {{3, 0}, {3, 1}}, {{0, 3}, {1, 3}}, {{4, 3}, {4, 4}}});
  // Probing every snake finds the snake the hint shows.
  board()->CalculateObstacleCountsForAllSnakes();
  EXPECT_EQ(board()->FindSnakeWithNoObstacles(), Snake(1));
  board()->ShowHint();
  EXPECT_EQ(board()->GetCurrentHintSnake(), Snake(1));
  // The next hint passes over the hinted snake and the blocked one after it.
  board()->ShowHint();
  EXPECT_EQ(board()->GetCurrentHintSnake(), Snake(3));
  // With every free snake hinted there is none, and every snake has been probed.
  board()->ShowHint();
  EXPECT_EQ(board()->GetCurrentHintSnake(), nullptr);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Snake(i)->GetObstacleCount(), i % 2 == 0 ? 1 : 0) << i;
}

TEST_F(HintTest, ProbeWithoutBoardOrLevelCountsAsFree) {
  BuildLevel(5, 6, kTwoFreeOneBlocked);
  SnakeManager* boxed = Snake(2);
  ASSERT_EQ(boxed->FindObstacle(), 1);
  boxed->SetBoardManager(nullptr);
  EXPECT_EQ(boxed->FindObstacle(), 0);
  EXPECT_EQ(boxed->GetObstacleCount(), 0);
  EXPECT_TRUE(boxed->GetObstacleSnakes().empty());
}

TEST_F(HintTest, F3SwitchesTheDebugOverlayThatDrawsPathsAndProbeRays) {
  BuildLevel(5, 6, kTwoFreeOneBlocked);
  testsupport::RenderProbe probe(engine());
  const eng::Color pathYellow{1.0f, 0.92156863f, 0.015686275f, 1};
  const eng::Color probeRed{1, 0, 0, 1};
  board()->ShowHint();
  Step(1);
  EXPECT_FALSE(eng::DebugDraw::enabled());
  EXPECT_EQ(probe.CountNear(pathYellow, 0.03f), 0);

  PressKey(eng::KeyCode::F3);
  EXPECT_TRUE(eng::DebugDraw::enabled());
  Step(1);
  EXPECT_GT(probe.CountNear(pathYellow, 0.03f), 50);
  EXPECT_GT(probe.CountNear(probeRed, 0.03f), 20);
  // Also outside Play.
  gameManager()->SetState(GameState::Pause);
  PressKey(eng::KeyCode::F3);
  EXPECT_FALSE(eng::DebugDraw::enabled());
  Step(1);
  EXPECT_EQ(probe.CountNear(pathYellow, 0.03f), 0);
}

TEST_F(HintTest, TapsLandOnTheTappedSnakeAtEveryZoomLevel) {
  // Free snakes spread over a 10 x 10 grid, heads near the centre and at the corners.
  const std::vector<Cells> snakes = {
      {{4, 3}, {4, 4}, {4, 5}},  // up, column 4 above is clear
      {{5, 6}, {5, 5}, {5, 4}},  // down, column 5 below is clear
      {{6, 5}, {7, 5}},          // right
      {{3, 4}, {2, 4}},          // left
      {{1, 1}, {0, 0}},          // down-left, the bottom left corner
      {{8, 8}, {9, 9}},          // up-right, the top right corner
  };
  BuildLevel(10, 10, snakes);
  CameraController* cam = cameraController();
  ASSERT_TRUE(cam->CanZoom());
  const int screenW = engine().config().screenWidth, screenH = engine().config().screenHeight;
  float previousSize = 0;
  for (int zoom = 0; zoom < static_cast<int>(cam->zoomLevels.size()); ++zoom) {
    SCOPED_TRACE("zoom level " + std::to_string(zoom));
    // The same level again: the clear of the last round moved the game on and opened the win screen.
    gameManager()->currentLevel = 2;
    screens::CloseOpenScreens();
    gameManager()->Restart();
    Step(1);
    for (int k = 0; k < zoom; ++k) {
      cam->CycleZoom();
      Step(30);  // past the 0.3 s transition
    }
    ASSERT_EQ(cam->GetCurrentZoomLevelIndex(), zoom);
    const float size = eng::Camera::main()->orthographicSize;
    if (zoom > 0) {
      EXPECT_LT(size, previousSize);
    }
    previousSize = size;

    int tapped = 0;
    for (size_t i = 0; i < snakes.size(); ++i) {
      // Snakes leave the list as they escape; find each by its name.
      SnakeManager* snake = nullptr;
      for (const auto& s : board()->GetSnakes())
        if (s && s->gameObject()->name() == "Snake_" + std::to_string(i)) snake = s.get();
      ASSERT_NE(snake, nullptr);
      const eng::Vector3 screen = eng::Camera::main()->WorldToScreenPoint(snake->GetHead()->transform()->position());
      if (screen.x < 0 || screen.y < 0 || screen.x > screenW || screen.y > screenH) continue;
      // A head under one of the HUD's buttons cannot be tapped: the button takes the tap.
      if (eng::UIService::Get().ButtonAt({screen.x, screen.y})) continue;
      ASSERT_TRUE(Tap(snake)) << snake->gameObject()->name();
      for (const auto& other : board()->GetSnakes())
        if (other.get() != snake) {
          EXPECT_FALSE(other->IsMoving()) << other->gameObject()->name();
        }
      EXPECT_TRUE(RunOut(snake));
      ++tapped;
    }
    // The centre snakes are on screen at every zoom; the corners only in the fitted view.
    EXPECT_GE(tapped, 2);
    if (zoom == 0) {
      EXPECT_EQ(tapped, static_cast<int>(snakes.size()));
    }
  }
}

}  // namespace
