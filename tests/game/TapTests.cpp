// Snakes on the real board: spawning from arrows (segments, distances, facings, draw orders), taps
// through the camera's tap test, escapes and the level clear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../GameSupport.h"
#include "Scripts/LevelData.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/services/Haptics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "scenes/UiBuild.h"

using eng::Vector3;
using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

class SnakeBoardTest : public GameSceneTest {
 protected:
  // Builds level 2 from the given arrows on a grid of the given size, in Play, with five minutes on the
  // clock (a level without a time limit runs out at once and opens the out-of-time popup over the board).
  void BuildLevel(int width, int height, const std::string& arrowsJson, float segmentSpacing = 0.3f) {
    WriteLevelFile(2, "{\"size\": {\"x\": " + std::to_string(width) + ", \"y\": " + std::to_string(height) +
                          "}, \"name\": \"Test\", \"timeLimit\": 300, \"arrows\": " + arrowsJson + "}");
    StartGameScene([this, segmentSpacing] { board()->segmentSpacing = segmentSpacing; });
    StartLevel(2);
    ASSERT_EQ(gameManager()->GetState(), GameState::Play);
    Step(1);
  }

  SnakeManager* Snake(size_t i) const { return board()->GetSnakes().at(i).get(); }

  // Distance of a point from the tail's node along a straight or bent path given by its corner points.
  static float DistanceAlong(const std::vector<Vector3>& path, Vector3 p) {
    float acc = 0;
    for (size_t i = 1; i < path.size(); ++i) {
      Vector3 a = path[i - 1], b = path[i];
      float len = Vector3::Distance(a, b);
      float along = Vector3::Dot(p - a, (b - a) / len);
      Vector3 foot = a + (b - a) / len * along;
      if (along >= -1e-4f && along <= len + 1e-4f && Vector3::Distance(foot, p) < 1e-4f) return acc + along;
      acc += len;
    }
    return -1;
  }

  eng::Vector2 ScreenPointOf(const eng::GameObject* go) const {
    Vector3 s = eng::Camera::main()->WorldToScreenPoint(go->transform()->position());
    return {s.x, s.y};
  }

  // Press at a screen point, hold for holdFrames frames of 1/60 s, release, and run the release frame.
  void Tap(eng::Vector2 screen, int holdFrames = 3) { TapScreen(screen, 1 + holdFrames); }
  void TapSnake(SnakeManager* snake, int holdFrames = 3) { Tap(ScreenPointOf(snake->GetHead()->gameObject()), holdFrames); }

  // Runs frames until the snake is gone from the board's list (escaped), at most 10 s.
  bool RunUntilEscaped(SnakeManager* snake) {
    eng::Ref<SnakeManager> ref = snake;
    return engine().StepUntil(
        [&] {
          for (const auto& s : board()->GetSnakes())
            if (s == ref) return false;
          return true;
        },
        600);
  }
};

// --- spawning -------------------------------------------------------------------------------------------

TEST_F(SnakeBoardTest, SpawnedSegmentsFollowTheArrow) {
  struct Case {
    const char* name;
    std::string nodes;
    float spacing;
    std::vector<float> distances;          // head first, tail last
    std::vector<Direction> directions;     // the same order
    std::vector<int> orders;               // main sprites, head first
    int tailSecondOrder;
  };
  using D = Direction;
  const std::vector<Case> cases = {
      {"two neighbours", R"([{"x":0,"y":0},{"x":1,"y":0}])", 0.3f, {1, 0.7f, 0.4f, 0},
       {D::RIGHT, D::RIGHT, D::RIGHT, D::RIGHT}, {8, 7, 6, 5}, 4},
      {"three in a row", R"([{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}])", 0.3f, {2, 1.7f, 1.4f, 1.1f, 0.8f, 0.5f, 0},
       std::vector<D>(7, D::RIGHT), {14, 13, 12, 11, 10, 9, 8}, 7},
      {"L shape", R"([{"x":0,"y":0},{"x":0,"y":1},{"x":1,"y":1}])", 0.5f, {2, 1.5f, 1, 0.5f, 0},
       {D::RIGHT, D::RIGHT, D::UP, D::UP, D::UP}, {10, 9, 8, 7, 6}, 5},
      {"spacing beyond the length", R"([{"x":1,"y":2},{"x":1,"y":3}])", 1.5f, {1, 0}, {D::UP, D::UP}, {4, 3}, 2},
      {"diagonal step", R"([{"x":0,"y":0},{"x":1,"y":1}])", 0.5f, {std::sqrt(2.0f), std::sqrt(2.0f) - 0.5f, 0},
       {D::UP_RIGHT, D::UP_RIGHT, D::UP_RIGHT}, {6, 5, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    BuildLevel(5, 5, "[{\"nodes\": " + c.nodes + ", \"color\": 1}]", c.spacing);
    ASSERT_EQ(board()->GetSnakes().size(), 1u);
    SnakeManager* snake = Snake(0);
    EXPECT_EQ(snake->gameObject()->name(), "Snake_0");
    EXPECT_EQ(snake->transform()->parent(), board()->boardContainer.get());
    EXPECT_EQ(snake->GetBoardManager(), board());
    ASSERT_EQ(snake->segments.size(), c.distances.size());
    EXPECT_EQ(snake->GetHead(), snake->segments.front().get());
    EXPECT_EQ(snake->GetTail(), snake->segments.back().get());

    const LevelData* level = board()->GetLevelData();
    std::vector<Vector3> corners;
    for (const GridPosition& n : level->arrows[0].nodes) corners.push_back(board()->CellToWorld(n.x, n.y, 5, 5));
    for (size_t i = 0; i < c.distances.size(); ++i) {
      SCOPED_TRACE(i);
      SnakeBodySegment* seg = snake->segments[i].get();
      ASSERT_NE(seg, nullptr);
      const std::string expectedName =
          i == 0 ? "Head" : (i + 1 == c.distances.size() ? "Tail" : "Body_" + std::to_string(i));
      EXPECT_EQ(seg->gameObject()->name(), expectedName);
      EXPECT_EQ(seg->GetParentSnake(), snake);
      EXPECT_EQ(seg->GetSegmentType(),
                i == 0 ? SegmentType::HEAD : (i + 1 == c.distances.size() ? SegmentType::TAIL : SegmentType::BODY));
      EXPECT_NEAR(DistanceAlong(corners, seg->transform()->position()), c.distances[i], 1e-4f);
      EXPECT_EQ(seg->GetDirection(), c.directions[i]);
      const float turn = std::fmod(seg->transform()->rotation() - direction::Angle(c.directions[i]) + 720.0f, 360.0f);
      EXPECT_TRUE(turn < 1e-3f || turn > 360.0f - 1e-3f) << seg->transform()->rotation();
      std::vector<eng::SpriteRenderer*> renderers = seg->GetSpriteRenderers();
      ASSERT_FALSE(renderers.empty());
      EXPECT_EQ(renderers[0]->sortingOrder, c.orders[i]);
      if (i + 1 == c.distances.size()) {
        ASSERT_EQ(renderers.size(), 2u);
        EXPECT_EQ(renderers[1]->sortingOrder, c.tailSecondOrder);
      }
    }
    // The move path runs tail to head, then to the move-out point beyond the head.
    const std::vector<Vector3>& path = snake->GetMovePath();
    ASSERT_EQ(path.size(), corners.size() + 1);
    for (size_t i = 0; i < corners.size(); ++i) EXPECT_EQ(path[i], corners[i]);
    EXPECT_EQ(path.back(), snake->GetMoveOutPosition());
    EXPECT_FALSE(snake->IsMoving());
    EXPECT_EQ(board()->totalSnakeCount, 1);
    EXPECT_EQ(board()->escapedSnakeCount, 0);
  }
}

TEST_F(SnakeBoardTest, LengthThreeAtSpacingPointThreeGivesNineBodySegments) {
  // In single precision 3 / 0.3 is exactly 10, so there are 10 - 1 body segments (not 8).
  BuildLevel(5, 5, R"([{"nodes": [{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0},{"x":3,"y":0}], "color": 2}])");
  ASSERT_EQ(board()->GetSnakes().size(), 1u);
  EXPECT_EQ(Snake(0)->GetSegmentCount(), 11);
  EXPECT_EQ(Snake(0)->segments[9]->gameObject()->name(), "Body_9");
}

TEST_F(SnakeBoardTest, SkippedArrowsLeaveGapsInTheNumbering) {
  BuildLevel(6, 6, R"([
      {"nodes": [{"x":0,"y":0},{"x":1,"y":0}], "color": 1},
      {"nodes": [{"x":3,"y":3}], "color": 2},
      {"nodes": [{"x":0,"y":5},{"x":1,"y":5}], "color": 77},
      {"nodes": [{"x":4,"y":4},{"x":40,"y":4}], "color": 3}])");
  EXPECT_TRUE(log_.Has(Level::Warning, "Arrow 1 has insufficient nodes (need at least 2)!"));
  EXPECT_TRUE(log_.HasContaining(Level::Warning, "Arrow 3 cannot be spawned: "));
  ASSERT_EQ(board()->GetSnakes().size(), 2u);
  EXPECT_EQ(Snake(0)->gameObject()->name(), "Snake_0");
  EXPECT_EQ(Snake(1)->gameObject()->name(), "Snake_2");
  EXPECT_EQ(board()->totalSnakeCount, 2);
  // A colour without a type: both warnings, and the snake is still made and counted.
  EXPECT_TRUE(log_.Has(Level::Warning, "Snake type with ColorID 77 not found in database."));
  EXPECT_TRUE(log_.Has(Level::Warning, "Snake type with color ID 77 not found in database!"));
}

TEST_F(SnakeBoardTest, DirectionBetweenNodes) {
  struct Case {
    GridPosition from, to;
    Direction expected;
  };
  using D = Direction;
  const Case cases[] = {
      {{0, 0}, {1, 0}, D::RIGHT},     {{3, 0}, {1, 0}, D::LEFT},      {{2, 0}, {2, 3}, D::UP},
      {{2, 3}, {2, 0}, D::DOWN},      {{0, 0}, {1, 1}, D::UP_RIGHT},  {{0, 0}, {2, 1}, D::UP_RIGHT},
      {{0, 0}, {1, -3}, D::DOWN_RIGHT}, {{0, 0}, {-1, 1}, D::UP_LEFT}, {{0, 0}, {-1, -1}, D::DOWN_LEFT},
      {{4, 4}, {4, 4}, D::DOWN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BoardManager::GetDirectionBetweenNodes(c.from, c.to), c.expected)
        << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
  // Beyond the end of a path: the last point, and the first for a negative distance.
  const std::vector<Vector3> path = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
  EXPECT_EQ(BoardManager::GetPositionAlongPath(path, 5), (Vector3{1, 2, 0}));
  EXPECT_EQ(BoardManager::GetPositionAlongPath(path, -1), (Vector3{0, 0, 0}));
  EXPECT_EQ(BoardManager::GetPositionAlongPath(path, 2), (Vector3{1, 1, 0}));
  EXPECT_FLOAT_EQ(BoardManager::CalculateTotalPathLength(path), 3);
}

TEST_F(SnakeBoardTest, ClearBoardRemovesTheSnakesAndTheirSegments) {
  BuildLevel(5, 5, R"([{"nodes": [{"x":0,"y":0},{"x":1,"y":0}], "color": 1},
                       {"nodes": [{"x":0,"y":4},{"x":0,"y":3}], "color": 2}])");
  eng::Ref<SnakeManager> snake = Snake(0);
  eng::Ref<SnakeBodySegment> head = Snake(0)->GetHead();
  board()->ClearBoard();
  EXPECT_TRUE(board()->GetSnakes().empty());
  Step(1);
  EXPECT_FALSE(snake);
  EXPECT_FALSE(head);
  EXPECT_EQ(board()->totalSnakeCount, 2) << "the counters wait for the next spawn";
}

// --- taps, escapes and the level clear --------------------------------------------------------------

// Three snakes whose heads face straight out of a 5 x 5 grid across free cells.
constexpr const char* kThreeFreeSnakes = R"([
    {"nodes": [{"x":1,"y":2},{"x":0,"y":2}], "color": 1},
    {"nodes": [{"x":3,"y":2},{"x":4,"y":2}], "color": 2},
    {"nodes": [{"x":2,"y":3},{"x":2,"y":4}], "color": 3}])";

TEST_F(SnakeBoardTest, ThirdEscapeClearsTheLevel) {
  BuildLevel(5, 5, kThreeFreeSnakes);
  ASSERT_EQ(board()->GetSnakes().size(), 3u);
  SnakeManager* a = Snake(0);
  SnakeManager* b = Snake(1);
  SnakeManager* c = Snake(2);
  const std::string cName = c->gameObject()->name();

  TapSnake(a);
  EXPECT_TRUE(log_.Has(Level::Info, "Snake Snake_0 activated!"));
  EXPECT_EQ(board()->currentRunningSnake.get(), a);
  ASSERT_TRUE(RunUntilEscaped(a));
  EXPECT_EQ(board()->GetEscapedSnakeCount(), 1);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);

  TapSnake(b);
  ASSERT_TRUE(RunUntilEscaped(b));
  EXPECT_EQ(board()->GetEscapedSnakeCount(), 2);
  EXPECT_FALSE(log_.HasContaining(Level::Info, "LEVEL CLEAR!"));
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);

  TapSnake(c);
  ASSERT_TRUE(RunUntilEscaped(c));
  EXPECT_EQ(board()->GetEscapedSnakeCount(), 3);
  EXPECT_TRUE(log_.Has(Level::Info, "<color=green>LEVEL CLEAR!</color> All 3 snakes have escaped!"));
  EXPECT_TRUE(log_.Has(Level::Info, "Level Clear! Ready for next level..."));
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
  EXPECT_EQ(log_.Count("Level Clear! Ready for next level..."), 1);
  EXPECT_TRUE(board()->GetSnakes().empty());
  // Escaped snakes remove themselves later; the running-snake reference then reads empty.
  Step(150);
  EXPECT_FALSE(board()->currentRunningSnake);
}

TEST_F(SnakeBoardTest, OnlyAQuickPressIsATap) {
  BuildLevel(5, 5, kThreeFreeSnakes);
  SnakeManager* a = Snake(0);
  TapSnake(a, 15);  // about a quarter of a second
  EXPECT_FALSE(a->IsMoving());
  EXPECT_FALSE(log_.HasContaining(Level::Info, "activated!"));
  TapSnake(a, 5);  // about a tenth of a second
  EXPECT_TRUE(a->IsMoving());
  EXPECT_TRUE(log_.Has(Level::Info, "Snake Snake_0 activated!"));
}

TEST_F(SnakeBoardTest, TapsWhileSnakesRun) {
  BuildLevel(5, 5, kThreeFreeSnakes);
  SnakeManager* a = Snake(0);
  SnakeManager* b = Snake(1);
  eng::HapticsService& haptics = engine().services().Get<eng::HapticsService>();
  haptics.ClearPulses();

  TapSnake(a);
  ASSERT_TRUE(a->IsMoving());
  EXPECT_EQ(haptics.Count(eng::HapticPreset::MediumImpact), 1);
  // A second tap on the running snake changes nothing.
  log_.Clear();
  TapSnake(a, 1);
  EXPECT_TRUE(log_.Has(Level::Info, "Snake Snake_0 is already moving!"));
  EXPECT_FALSE(log_.HasContaining(Level::Info, "activated!"));
  // Another snake starts as well, with a warning about the one still running.
  log_.Clear();
  TapSnake(b, 1);
  EXPECT_TRUE(log_.Has(Level::Warning, "Snake Snake_0 is already running! Cannot activate Snake_1"));
  EXPECT_TRUE(b->IsMoving());
  EXPECT_EQ(board()->currentRunningSnake.get(), b);
  EXPECT_EQ(haptics.Count(eng::HapticPreset::MediumImpact), 2);
}

TEST_F(SnakeBoardTest, AnEscapedSnakeCannotBeTapped) {
  BuildLevel(5, 5, kThreeFreeSnakes);
  SnakeManager* a = Snake(0);
  TapSnake(a);
  ASSERT_TRUE(RunUntilEscaped(a));
  ASSERT_TRUE(eng::Ref<SnakeManager>(a));  // still sliding out, not yet removed
  const eng::Vector2 where = ScreenPointOf(a->GetHead()->gameObject());
  log_.Clear();
  Tap(where);
  EXPECT_FALSE(log_.HasContaining(Level::Info, "Snake Snake_0"));
  EXPECT_EQ(board()->GetEscapedSnakeCount(), 1);
}

TEST_F(SnakeBoardTest, ASegmentWithoutItsSnakeStartsNothing) {
  BuildLevel(5, 5, kThreeFreeSnakes);
  SnakeManager* a = Snake(0);
  a->GetHead()->SetParentSnake(nullptr);
  log_.Clear();
  TapSnake(a);
  EXPECT_TRUE(log_.Has(Level::Warning, "Segment doesn't have parent snake reference!"));
  EXPECT_FALSE(a->IsMoving());
  EXPECT_EQ(board()->currentRunningSnake.get(), nullptr);
}

TEST_F(SnakeBoardTest, TapsOutsidePlayOrOffSnakesDoNothing) {
  BuildLevel(5, 5, kThreeFreeSnakes);
  SnakeManager* a = Snake(0);
  gameManager()->SetState(GameState::Pause);
  TapSnake(a);
  EXPECT_FALSE(a->IsMoving());
  gameManager()->SetState(GameState::Play);
  // A node with no snake on it.
  log_.Clear();
  Tap(ScreenPointOf(board()->GetNodeAt(0, 0)));
  EXPECT_FALSE(log_.HasContaining(Level::Info, "activated!"));
  // Without a main camera every tap reports it and starts nothing.
  eng::Camera::main()->gameObject()->SetActive(false);
  Tap({10, 10});
  EXPECT_TRUE(log_.Has(Level::Error, "Main camera not found!"));
}

}  // namespace

// --- the interface over the board ----------------------------------------------------------------------

TEST_F(SnakeBoardTest, ATapOnAButtonNeverAlsoTapsTheSnakeBelow) {
  BuildLevel(5, 5, kThreeFreeSnakes);
  SnakeManager* a = Snake(0);
  eng::Vector2 head = ScreenPointOf(a->GetHead()->gameObject());
  eng::GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
  eng::Button* button = ui::MakeButton(canvas, "Button", {200, 200}, {0, 0}, {}, ui::Anchor::BottomLeft);
  // Centre the button on the head (the canvas is half the reference size at 540 x 960).
  button->GetComponent<eng::RectTransform>()->anchoredPosition = {head.x * 2 - 100, head.y * 2 - 100};
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Step(1);
  Tap(head);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(a->IsMoving());
  // A graphic that takes no ray casts (or a group that does not block) lets the same tap through.
  button->GetComponent<eng::Image>()->raycastTarget = false;
  Tap(head);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(a->IsMoving());
}

// --- taps beside a snake ---------------------------------------------------------------------------------

// Two snakes in neighbouring rows (world y -1 and 0), heads at world x -2. A tap that hits no collider
// takes the snake whose nearest segment centre lies within half a node spacing; the nearest one wins.
TEST_F(SnakeBoardTest, ATapBesideASnakeTakesTheNearestWithinHalfASpacing) {
  struct Case {
    const char* what;
    eng::Vector2 world;
    int expected;  // index of the snake that starts, -1 for none
    bool buttonOver = false;
  };
  const Case cases[] = {
      {"on the lower snake's head", {-2, -1}, 0},
      {"just beside it, outside its collider", {-2, -1.4f}, 0},
      {"between the two, nearer the lower", {-2, -0.6f}, 0},
      {"between the two, nearer the upper", {-2, -0.4f}, 1},
      {"beyond half a spacing", {-2, -1.6f}, -1},
      {"beside a snake, under a button", {-2, -1.4f}, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildLevel(5, 5, R"([
        {"nodes": [{"x":1,"y":1},{"x":0,"y":1}], "color": 1},
        {"nodes": [{"x":1,"y":2},{"x":0,"y":2}], "color": 2}])");
    const Vector3 s = eng::Camera::main()->WorldToScreenPoint({c.world.x, c.world.y, 0});
    const eng::Vector2 screen{s.x, s.y};
    int clicks = 0;
    if (c.buttonOver) {
      eng::GameObject* canvas = ui::MakeCanvas(engine(), "TestCanvas");
      eng::Button* button = ui::MakeButton(canvas, "Button", {120, 120}, {0, 0}, {}, ui::Anchor::BottomLeft);
      // The canvas is half the reference size at 540 x 960.
      button->GetComponent<eng::RectTransform>()->anchoredPosition = {screen.x * 2 - 60, screen.y * 2 - 60};
      button->onClick.AddListener([&] { ++clicks; });
      Step(1);
    }
    Tap(screen);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Snake(static_cast<size_t>(i))->IsMoving(), i == c.expected) << "snake " << i;
    }
    if (c.buttonOver) {
      EXPECT_EQ(clicks, 1);
    }
  }
}
