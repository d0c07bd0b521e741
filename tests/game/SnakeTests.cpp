// One snake on its own: facing rules, path geometry, the run and the follow rule, bump-back, escape and
// removal, segment looks, and the move-out reach of the snake template.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Scripts/BoardManager.h"
#include "Scripts/Direction.h"
#include "Scripts/LevelData.h"
#include "Scripts/PathGeometry.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/SnakeTypeDatabase.h"
#include "Scripts/SnakeTypeSO.h"
#include "Scripts/SoundManager.h"
#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/HeadlessTarget.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/services/Haptics.h"
#include "engine/storage/Resources.h"
#include "scenes/SnakeTemplates.h"
#include "tests/TestSupport.h"

// Readable names in failure messages.
void PrintTo(Direction d, std::ostream* os) { *os << "Direction(" << static_cast<int>(d) << ")"; }

using eng::Vector3;
using eng::Log::Level;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Grid step between two cells as the board classifies it: any step with both parts non-zero is diagonal.
Direction StepDirection(GridPosition from, GridPosition to) {
  const int dx = to.x - from.x, dy = to.y - from.y;
  if (dx != 0 && dy != 0) {
    if (dx > 0) return dy > 0 ? Direction::UP_RIGHT : Direction::DOWN_RIGHT;
    return dy > 0 ? Direction::UP_LEFT : Direction::DOWN_LEFT;
  }
  if (std::abs(dx) > std::abs(dy)) return dx > 0 ? Direction::RIGHT : Direction::LEFT;
  return dy > 0 ? Direction::UP : Direction::DOWN;
}

class SnakeTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    eng::Resources::SetRoot(testsupport::SourceDir() + "/Resources");
    templates_ = serpentine::CreateSnakeTemplates(engine());
  }

  // A board object holding a W x H level with node spacing 1 centred at the origin.
  BoardManager* MakeBoard(int width, int height) {
    engine().tree().BeginBuild();
    eng::GameObject* go = engine().tree().CreateGameObject("Board");
    auto* board = go->AddComponent<BoardManager>();
    engine().tree().EndBuild();
    board->levelData = std::make_unique<LevelData>();
    board->levelData->size = GridSize{width, height};
    width_ = width;
    height_ = height;
    return board;
  }

  Vector3 Cell(GridPosition p) const {
    return {(static_cast<float>(p.x) - (width_ - 1) / 2.0f), (static_cast<float>(p.y) - (height_ - 1) / 2.0f),
            0};
  }

  // Lays a snake on cells (tail first) as the board does: head on the last cell facing along the last
  // stretch, body segments every 0.3 behind it, tail on the first cell; then its move-out point and path.
  // A moveOut of 0 or less keeps the template's move-out distance; the default keeps runs short.
  SnakeManager* Spawn(const std::vector<GridPosition>& cells, int index, BoardManager* board = nullptr,
                      float moveOut = 1, float spacing = 0.3f) {
    eng::GameObject* go = engine().tree().Instantiate(*templates_.snake, Vector3{0, 0, 0}, 0);
    go->SetName("Snake_" + std::to_string(index));
    auto* snake = go->GetComponent<SnakeManager>();
    snake->Init();
    std::vector<Vector3> path;
    for (auto c : cells) path.push_back(Cell(c));
    float length = 0;
    std::vector<float> acc{0};
    for (size_t i = 1; i < path.size(); ++i) acc.push_back(length += Vector3::Distance(path[i - 1], path[i]));
    auto pointAt = [&](float t) {
      for (size_t i = 1; i < path.size(); ++i)
        if (t <= acc[i])
          return path[i - 1] + (path[i] - path[i - 1]) * ((t - acc[i - 1]) / (acc[i] - acc[i - 1]));
      return path.back();
    };
    auto facingAt = [&](float t) {
      for (size_t i = 1; i < path.size(); ++i)
        if (t <= acc[i]) return StepDirection(cells[i - 1], cells[i]);
      return StepDirection(cells[cells.size() - 2], cells.back());
    };
    const int bodyCount = std::max(0, static_cast<int>(std::floor(length / spacing)) - 1);
    auto add = [&](const eng::GameObject& tmpl, const std::string& name, SegmentType kind, float t) {
      eng::GameObject* s = engine().tree().Instantiate(tmpl, pointAt(t), 0, snake->rendererContainer->transform());
      s->SetName(name);
      auto* seg = s->GetComponent<SnakeBodySegment>();
      seg->SetType(kind);
      seg->SetDirection(facingAt(t));
      SnakeManager::ApplyRotationToSegment(s, facingAt(t));
      seg->SetParentSnake(snake);
      snake->segments.push_back(seg);
      return seg;
    };
    snake->SetHead(add(*templates_.head, "Head", SegmentType::HEAD, length));
    for (int k = 1; k <= bodyCount; ++k)
      add(*templates_.body, "Body_" + std::to_string(k), SegmentType::BODY, length - spacing * k);
    snake->SetTail(add(*templates_.tail, "Tail", SegmentType::TAIL, 0));
    if (moveOut > 0) snake->SetMoveOutDistance(moveOut);
    snake->CalculateMoveOutPosition(path.back(), 1.0f);
    path.push_back(snake->GetMoveOutPosition());
    snake->SetMovePath(path);
    snake->SetBoardManager(board);
    return snake;
  }

  std::vector<float> Distances(const SnakeManager& snake) const {
    std::vector<float> out;
    for (auto& s : snake.segments) out.push_back(snake.GetClosestDistanceOnPath(s->transform()->position()));
    return out;
  }

  int LogCount(std::string_view text) const { return log_.Count(text); }

  serpentine::SnakeTemplates templates_;
  int width_ = 5, height_ = 5;
};

// ---------------------------------------------------------------- facing rules

TEST(DirectionTest, VectorsClassifyByTheThirtyEightRule) {
  struct Case {
    Vector3 v;
    Direction expected;
  };
  const Case cases[] = {
      {{1, 0, 0}, Direction::RIGHT},
      {{0.3f, 0.95f, 0}, Direction::UP},
      {{0.5f, 0.8f, 0}, Direction::UP_RIGHT},
      {{-1, -1, 0}, Direction::DOWN_LEFT},
      {{-0.9f, 0.3f, 0}, Direction::LEFT},
      {{0, 0, 0}, Direction::DOWN},
      {{0, -2, 0}, Direction::DOWN},
      {{-0.6f, 0.6f, 0}, Direction::UP_LEFT},
      {{0.6f, -0.6f, 0}, Direction::DOWN_RIGHT},
      // Exactly 0.38 on the minor axis still counts as that axis.
      {{std::sqrt(1 - 0.38f * 0.38f), 0.38f, 0}, Direction::RIGHT},
      {{0.385f, std::sqrt(1 - 0.385f * 0.385f), 0}, Direction::UP_RIGHT},
      // z takes part in the normalising: a large z shrinks x and y below the diagonal threshold.
      {{0.5f, 0.5f, 1.0f}, Direction::UP_RIGHT},
      {{0.5f, 0.5f, 2.0f}, Direction::UP},
      {{0.000001f, 0.000001f, 0}, Direction::DOWN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SnakeManager::CalculateDirectionFromVector(c.v), c.expected)
        << c.v.x << "," << c.v.y << "," << c.v.z;
}

TEST(DirectionTest, AnglesAndUnitVectorsOfEveryDirection) {
  struct Case {
    Direction d;
    float angle;
    Vector3 v;
  };
  const float r = direction::kDiagonal;
  const Case cases[] = {
      {Direction::UP, 0, {0, 1, 0}},
      {Direction::DOWN, 180, {0, -1, 0}},
      {Direction::LEFT, 90, {-1, 0, 0}},
      {Direction::RIGHT, 270, {1, 0, 0}},
      {Direction::UP_RIGHT, 315, {r, r, 0}},
      {Direction::UP_LEFT, 45, {-r, r, 0}},
      {Direction::DOWN_RIGHT, 225, {r, -r, 0}},
      {Direction::DOWN_LEFT, 135, {-r, -r, 0}},
      {static_cast<Direction>(8), 0, {0, 0, 0}},
      {static_cast<Direction>(-1), 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SnakeManager::GetRotationFromDirection(c.d), c.angle) << static_cast<int>(c.d);
    EXPECT_EQ(SnakeManager::GetVectorFromDirection(c.d), c.v) << static_cast<int>(c.d);
    // Art facing +y turned by the angle points along the unit vector; the vector maps back to d.
    if (c.v == Vector3{0, 0, 0}) continue;
    const float rad = c.angle * eng::Mathf::Deg2Rad;
    EXPECT_NEAR(-std::sin(rad), c.v.x, 1e-5f);
    EXPECT_NEAR(std::cos(rad), c.v.y, 1e-5f);
    EXPECT_EQ(SnakeManager::CalculateDirectionFromVector(c.v), c.d);
  }
}

// ---------------------------------------------------------------- path geometry

TEST_F(SnakeTest, PathGeometryClampsAndPicksTheEarlierLegOnTies) {
  eng::GameObject* go = engine().tree().CreateGameObject("Snake");
  auto* snake = go->AddComponent<SnakeManager>();
  EXPECT_EQ(snake->GetTotalPathLength(), 0);
  EXPECT_EQ(snake->GetPositionOnPath(0.5f), Vector3(0, 0, 0));
  snake->SetMovePath({{2, 3, 1}});
  EXPECT_EQ(snake->GetTotalPathLength(), 0);
  EXPECT_EQ(snake->GetPositionOnPath(-4), Vector3(2, 3, 1));
  EXPECT_EQ(snake->GetPositionOnPath(7), Vector3(2, 3, 1));
  EXPECT_EQ(snake->GetClosestDistanceOnPath({5, 5, 0}), 0);

  // An L: (0,0) -> (2,0) -> (2,2); the caller's later changes do not reach the snake.
  std::vector<Vector3> path{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  snake->SetMovePath(path);
  path.push_back({9, 9, 0});
  EXPECT_EQ(snake->GetMovePath().size(), 3u);
  EXPECT_FLOAT_EQ(snake->GetTotalPathLength(), 4);
  EXPECT_EQ(snake->GetPositionOnPath(-1), Vector3(0, 0, 0));
  EXPECT_EQ(snake->GetPositionOnPath(2), Vector3(2, 2, 0));
  EXPECT_EQ(snake->GetPositionOnPath(0.75f), Vector3(2, 1, 0));
  EXPECT_FLOAT_EQ(snake->GetClosestDistanceOnPath({-3, 0, 0}), 0);  // before the start
  EXPECT_FLOAT_EQ(snake->GetClosestDistanceOnPath({2, 7, 0}), 4);   // beyond the end
  EXPECT_FLOAT_EQ(snake->GetClosestDistanceOnPath({1, -0.5f, 0}), 1);
  // (3, -1) is equally near both legs' shared corner: the earlier leg's distance wins.
  EXPECT_FLOAT_EQ(snake->GetClosestDistanceOnPath({3, -1, 0}), 2);
}

// ---------------------------------------------------------------- the run

TEST_F(SnakeTest, RunFollowsAtSpacingAndEndsWithTheBodyInLockstep) {
  // Three cells in a row, head on the right: the worked example of a 6.1-long path.
  MakeBoard(9, 1);
  SnakeManager* snake = Spawn({{0, 0}, {1, 0}, {2, 0}}, 0);
  ASSERT_EQ(snake->GetSegmentCount(), 7);
  EXPECT_FLOAT_EQ(snake->GetTotalPathLength(), 6.1f);
  const std::vector<float> spawn = Distances(*snake);
  const float expectedSpawn[] = {2, 1.7f, 1.4f, 1.1f, 0.8f, 0.5f, 0};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(spawn[i], expectedSpawn[i], 1e-4f) << i;

  snake->Run();
  EXPECT_TRUE(log_.Has(Level::Info, "Snake started moving forward!"));
  EXPECT_TRUE(snake->IsMoving());
  Step(30);  // half a second at 5 units per second
  EXPECT_NEAR(snake->currentDistance, 4.5f, 1e-3f);
  const std::vector<float> mid = Distances(*snake);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(mid[i], spawn[i] + 2.5f, 1e-3f) << i;  // everyone moved alike
  EXPECT_EQ(snake->GetHead()->GetDirection(), Direction::RIGHT);
  EXPECT_EQ(snake->GetHead()->transform()->rotation(), 270);

  ASSERT_TRUE(engine().StepUntil([&] { return !snake->IsMoving(); }, 120));
  EXPECT_EQ(LogCount("Snake reached end of path!"), 1);
  EXPECT_FLOAT_EQ(snake->currentDistance, 6.1f);
  const std::vector<float> end = Distances(*snake);
  EXPECT_NEAR(end[0], 6.1f, 1e-4f);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(end[i], 6.1f - 0.3f * i, 1e-3f) << i;
  EXPECT_GE(end[6], 4.1f - 1e-3f);
  EXPECT_LE(end[6], 4.3f + 1e-3f);

  // A new run from the end only rebuilds the distances and the start position.
  log_.Clear();
  snake->Run();
  EXPECT_TRUE(log_.Has(Level::Info, "Already at the end of path!"));
  EXPECT_FALSE(snake->IsMoving());
  EXPECT_EQ(snake->startPosition, snake->GetHead()->transform()->position());
}

// One long frame that carries the head past the end: it stops exactly on the move-out point in that frame,
// and each follower ends at the nearer of its own step and its spacing behind the end.
TEST_F(SnakeTest, AFrameOvershootingTheEndClampsHeadAndFollowers) {
  MakeBoard(9, 1);
  SnakeManager* snake = Spawn({{0, 0}, {1, 0}, {2, 0}}, 0);
  snake->Run();
  Step(36);  // head at 2 + 3 = 5
  ASSERT_NEAR(snake->currentDistance, 5.0f, 1e-3f);
  const std::vector<float> before = snake->segmentDistances;
  engine().StepFrames(1, 0.24f);  // a step of 1.2: 0.1 past the end at 6.1
  EXPECT_FALSE(snake->IsMoving());
  EXPECT_EQ(LogCount("Snake reached end of path!"), 1);
  EXPECT_NEAR(Vector3::Distance(snake->GetHead()->transform()->position(), snake->GetMoveOutPosition()), 0, 1e-4f);
  const float step = 1.2f;
  ASSERT_EQ(snake->segmentDistances.size(), before.size());
  for (size_t i = 1; i < before.size(); ++i)
    EXPECT_NEAR(snake->segmentDistances[i], std::min(before[i] + step, 6.1f - 0.3f * i), 1e-3f) << i;
  // The body segments are held at their spacing; the tail, which trails by its wider spawn gap, by its step.
  EXPECT_NEAR(snake->segmentDistances[1], 5.8f, 1e-3f);
  EXPECT_NEAR(snake->segmentDistances.back(), 4.2f, 1e-3f);
}

TEST_F(SnakeTest, SegmentsTurnAroundCornersThroughTheDiagonal) {
  MakeBoard(5, 5);
  // Up two cells, then right: the head faces RIGHT, the body passes the corner.
  SnakeManager* snake = Spawn({{0, 0}, {0, 1}, {0, 2}, {1, 2}}, 0);
  SnakeBodySegment* first = snake->segments[1].get();
  EXPECT_EQ(first->GetDirection(), Direction::RIGHT);
  // Slowly, so that the few hundredths of a unit where the tail looks round the corner span frames.
  snake->SetMoveSpeed(1);
  snake->Run();
  std::vector<Direction> seen;
  for (int i = 0; i < 180 && snake->IsMoving(); ++i) {
    Step();
    SnakeBodySegment* tail = snake->GetTail();
    if (seen.empty() || seen.back() != tail->GetDirection()) seen.push_back(tail->GetDirection());
    EXPECT_EQ(tail->transform()->rotation(), SnakeManager::GetRotationFromDirection(tail->GetDirection()));
  }
  // The tail went up, turned through the diagonal for a few frames, and left to the right.
  const std::vector<Direction> expected{Direction::UP, Direction::UP_RIGHT, Direction::RIGHT};
  EXPECT_EQ(seen, expected);
}

// Placing the segments again with their distances unchanged puts back whatever else moved, turned or
// refaced a segment, and follows a path edited in place and a parent that moved: nothing placed before
// is taken as still standing when any of that changed.
TEST_F(SnakeTest, PlacingAgainRestoresEditedSegmentsAndFollowsPathAndParent) {
  MakeBoard(5, 5);
  SnakeManager* snake = Spawn({{0, 0}, {0, 1}, {0, 2}, {1, 2}}, 0);
  snake->Run();
  Step(10);
  snake->Stop();
  ASSERT_GE(snake->GetSegmentCount(), 4);
  eng::Transform* t = snake->segments[2]->transform();
  const Vector3 world = t->position();
  const float rotation = t->rotation();
  const Direction facing = snake->segments[2]->GetDirection();

  // Each edit on its own, so that none of them is put back only because another one was seen.
  t->SetPosition(world + Vector3{3, 3, 0});
  snake->UpdateAllSegments();
  EXPECT_EQ(t->position(), world);
  t->SetRotation(rotation + 45);
  snake->UpdateAllSegments();
  EXPECT_EQ(t->rotation(), rotation);
  snake->segments[2]->SetDirection(Direction::DOWN_LEFT);
  snake->UpdateAllSegments();
  EXPECT_EQ(snake->segments[2]->GetDirection(), facing);

  for (Vector3& p : snake->movePath) p.y += 1;
  snake->UpdateAllSegments();
  EXPECT_NEAR(t->position().x, world.x, 1e-4f);
  EXPECT_NEAR(t->position().y, world.y + 1, 1e-4f);

  eng::Transform* parent = snake->rendererContainer->transform();
  parent->SetPosition(parent->position() + Vector3{2, 0, 0});
  snake->UpdateAllSegments();
  EXPECT_NEAR(t->position().x, world.x, 1e-4f) << "the segment keeps its place on the path, not in its parent";
  EXPECT_NEAR(t->position().y, world.y + 1, 1e-4f);
  // So it does when a transform further up moves or turns (the snake's own, above the container).
  eng::Transform* root = snake->transform();
  root->SetPosition(root->position() + Vector3{0, -3, 0});
  snake->UpdateAllSegments();
  EXPECT_NEAR(t->position().x, world.x, 1e-4f);
  EXPECT_NEAR(t->position().y, world.y + 1, 1e-4f);
  root->SetRotation(90);
  snake->UpdateAllSegments();
  EXPECT_NEAR(t->position().x, world.x, 1e-4f);
  EXPECT_NEAR(t->position().y, world.y + 1, 1e-4f);
  EXPECT_NEAR(t->rotation(), rotation, 1e-3f);
}

// A segment takes its facing from the point a little further along the path; on a leg that settles it
// that is the leg's own facing. Whatever the legs (straight, diagonal, steep, next to a bound between
// facings, far off the board), every segment faces as the point ahead says.
TEST_F(SnakeTest, SegmentsFaceTheWayThePointAheadOfThemLies) {
  MakeBoard(5, 5);
  SnakeManager* snake = Spawn({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0);
  const size_t n = snake->segments.size();
  ASSERT_GE(n, 10u);
  const std::vector<std::vector<Vector3>> paths = {
      {{0, 0, 0}, {5, 0, 0}, {8, 3, 0}, {9, 6, 0}, {9, 5.99f, 0}, {-2, 5.99f, 0}},
      // Just either side of the 0.38 bound, and of |x| = |y| between straight facings.
      {{0, 0, 0}, {0.38f, 0.9249f, 0}, {0.76f + 0.001f, 1.85f, 0}, {1.5f, 2.5f, 0}, {2.2f, 3.201f, 0}},
      // A long way out, as the move-out leg runs, and back.
      {{1, 1, 0}, {1, 2, 0}, {1, 900, 0}, {-700, 900, 0}},
  };
  for (size_t p = 0; p < paths.size(); ++p) {
    snake->movePath = paths[p];
    const float total = path_geometry::TotalLength(paths[p]);
    for (int pass = 0; pass < 4; ++pass) {
      snake->segmentDistances.assign(n, 0);
      for (size_t i = 0; i < n; ++i)
        snake->segmentDistances[i] = total * static_cast<float>(n - 1 - i) / static_cast<float>(n - 1) *
                                     (pass == 0 ? 1.0f : 1.0f - 0.013f * static_cast<float>(pass));
      for (const auto& seg : snake->segments) seg->SetDirection(Direction::DOWN_LEFT);
      snake->UpdateAllSegments();
      for (size_t i = 0; i < n; ++i) {
        const float d = snake->segmentDistances[i];
        const Vector3 here = path_geometry::PointAtFraction(paths[p], d / total);
        const Vector3 ahead = path_geometry::PointAtFraction(paths[p], std::min((d + 0.1f) / total, 1.0f));
        const Vector3 v = (ahead - here).Normalized();
        const Direction expected = v == Vector3{0, 0, 0} ? Direction::DOWN_LEFT : direction::FromVector(v);
        EXPECT_EQ(snake->segments[i]->GetDirection(), expected) << "path " << p << " pass " << pass << " segment " << i;
      }
    }
  }
}

TEST_F(SnakeTest, ASpawnedSegmentFacesAlongTheStretchItsDistanceFallsOn) {
  BoardManager* board = MakeBoard(5, 5);
  // Right two nodes, a repeated node (a stretch of no length), then up three.
  const std::vector<GridPosition> nodes = {{0, 0}, {2, 0}, {2, 0}, {2, 3}};
  const float s = board->GetNodeSpacing();
  const std::vector<float> ends = board->StretchEnds(nodes);
  ASSERT_EQ(ends.size(), 3u);
  const struct {
    float distance;
    Direction facing;
  } cases[] = {{0, Direction::RIGHT},       {s, Direction::RIGHT},
               {ends[0], Direction::RIGHT}, {ends[0] + 0.01f * s, Direction::UP},
               {ends[2], Direction::UP},    {10 * s, Direction::UP},
               {-1, Direction::RIGHT},      {std::nanf(""), Direction::UP}};
  for (const auto& c : cases) {
    EXPECT_EQ(board->GetDirectionAtDistance(nodes, ends, c.distance), c.facing) << c.distance;
    EXPECT_EQ(board->GetDirectionAtDistance(nodes, c.distance), c.facing) << c.distance;
  }
  EXPECT_EQ(board->GetDirectionAtDistance({{1, 1}}, 0.5f), Direction::RIGHT);  // one node: no stretch at all
}

TEST_F(SnakeTest, RefusalsAreLoggedAndChangeNothing) {
  eng::GameObject* go = engine().tree().Instantiate(*templates_.snake, Vector3{0, 0, 0}, 0);
  auto* snake = go->GetComponent<SnakeManager>();
  snake->Run();
  snake->Return();
  EXPECT_TRUE(log_.Has(Level::Warning, "Cannot run: snake has no segments!"));
  EXPECT_TRUE(log_.Has(Level::Warning, "Cannot return: snake has no segments!"));

  MakeBoard(5, 5);
  SnakeManager* laid = Spawn({{0, 0}, {1, 0}}, 1);
  const std::vector<Vector3> path = laid->GetMovePath();
  laid->SetMovePath({path.front()});
  laid->Run();
  laid->Return();
  EXPECT_TRUE(log_.Has(Level::Warning, "Cannot run: movePath is not set or too short!"));
  EXPECT_TRUE(log_.Has(Level::Warning, "Cannot return: movePath is not set or too short!"));
  EXPECT_FALSE(laid->IsMoving());

  // A return before the head has gone anywhere stays put.
  laid->SetMovePath(path);
  laid->Run();
  laid->Stop();
  laid->Return();
  EXPECT_TRUE(log_.Has(Level::Info, "Snake stopped!"));
  EXPECT_TRUE(log_.Has(Level::Info, "Already at the start position!"));
  EXPECT_FALSE(laid->IsMoving());
  EXPECT_TRUE(laid->IsMovingForward());

  // Init fills unset containers from the direct children of those names only; a set one is kept.
  eng::GameObject* bare = engine().tree().CreateGameObject("Bare");
  auto* looked = bare->AddComponent<SnakeManager>();
  eng::GameObject* renderer = engine().tree().CreateGameObject("Renderer", bare->transform());
  eng::GameObject* deep = engine().tree().CreateGameObject("Deep", bare->transform());
  engine().tree().CreateGameObject("Tracer", deep->transform());
  looked->Init();
  EXPECT_EQ(looked->rendererContainer.get(), renderer);
  EXPECT_FALSE(looked->tracerContainer);
  eng::GameObject* tracer = engine().tree().CreateGameObject("Tracer", bare->transform());
  looked->rendererContainer = deep;
  looked->Init();
  EXPECT_EQ(looked->rendererContainer.get(), deep);
  EXPECT_EQ(looked->tracerContainer.get(), tracer);

  // ClearSnake forgets everything and removes the segments.
  eng::Ref<SnakeBodySegment> head = laid->GetHead();
  laid->ClearSnake();
  Step();
  EXPECT_FALSE(head);
  EXPECT_EQ(laid->GetSegmentCount(), 0);
  EXPECT_EQ(laid->GetHead(), nullptr);
  EXPECT_EQ(laid->GetTail(), nullptr);
  EXPECT_TRUE(laid->GetMovePath().empty());
  EXPECT_EQ(laid->GetMoveOutPosition(), Vector3(0, 0, 0));
}

// ---------------------------------------------------------------- escape and removal

TEST(GridBorderTest, DistanceOutsideAFiveByFiveGrid) {
  const GridBounds bounds{{0, 0, 0}, {4, 4, 0}};  // node centres from -2 to 2
  struct Case {
    Vector3 p;
    float expected;
  };
  const Case cases[] = {
      {{2.5f, 1, 0}, 0.5f}, {{2.49f, -1, 0}, 0.49f}, {{0, 0, 0}, -2},       {{2, 0, 0}, 0},
      {{-1, -3, 0}, 1},     {{3, -3.5f, 7}, 1.5f},   {{1.5f, 1, 0}, -0.5f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(SnakeManager::GetDistanceToGridBorder(c.p, bounds), c.expected, 1e-6f)
        << c.p.x << "," << c.p.y;
}

class SnakeSoundTest : public SnakeTest {
 protected:
  void SetUp() override {
    SnakeTest::SetUp();
    engine().tree().BeginBuild();
    sound_ = engine().tree().CreateGameObject("SoundManager")->AddComponent<SoundManager>();
    sound_->snakeEscapeClip = {Clip("escape_a"), Clip("escape_b")};
    sound_->snakeCollisionClip = {Clip("hit_a"), Clip("hit_b"), Clip("hit_c")};
    engine().tree().EndBuild();
    Step();  // the sound manager makes its sources on its first frame
  }
  static eng::AudioClipPtr Clip(const std::string& name) {
    return std::make_shared<eng::AudioClip>(name, 44100, 1, std::vector<int16_t>(441, 0));
  }
  // One-shots played whose clip name starts with prefix.
  int Played(std::string_view prefix) {
    int n = 0;
    for (const auto& r : engine().services().Get<eng::AudioService>().playLog())
      if (r.oneShot && r.clip.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  int HeavyPulses() { return engine().services().Get<eng::HapticsService>().Count(eng::HapticPreset::HeavyImpact); }

  SoundManager* sound_ = nullptr;
};

TEST_F(SnakeSoundTest, EscapeReleasesTellsTheBoardAndRemovesTheSnakeTwoSecondsLater) {
  BoardManager* board = MakeBoard(5, 5);
  SnakeManager* snake = Spawn({{3, 2}, {4, 2}}, 0, board);
  board->snakes.push_back(snake);
  board->totalSnakeCount = 2;  // another snake is still on the board: no level clear here
  eng::Ref<SnakeManager> alive(snake);
  std::vector<eng::Ref<SnakeBodySegment>> segments = snake->segments;
  EXPECT_EQ(eng::Physics2D::OverlapPoint(snake->GetHead()->transform()->position()),
            snake->GetHead()->GetComponent<eng::Collider2D>());

  snake->Run();
  float lastOutside = -100;
  while (!snake->hasMovedOut && snake->IsMoving()) {
    lastOutside = SnakeManager::GetDistanceToGridBorder(snake->GetTail()->transform()->position(),
                                                        board->GetGridBounds());
    Step();
  }
  ASSERT_TRUE(snake->hasMovedOut);
  const double escapedAt = eng::Time::timeAsDouble();
  // It fired in the first frame the tail was half a node spacing past the border line.
  const float outside = SnakeManager::GetDistanceToGridBorder(snake->GetTail()->transform()->position(),
                                                              board->GetGridBounds());
  EXPECT_GE(outside, 0.5f);
  EXPECT_LT(lastOutside, 0.5f);
  EXPECT_EQ(board->escapedSnakeCount, 1);
  EXPECT_TRUE(board->snakes.empty());
  EXPECT_EQ(LogCount("Snake Snake_0 released - all colliders disabled"), 1);
  EXPECT_EQ(Played("escape_"), 1);
  EXPECT_EQ(Played("hit_"), 0);
  for (auto& seg : segments)
    for (eng::Collider2D* c : seg->gameObject()->GetComponents<eng::Collider2D>()) EXPECT_FALSE(c->enabled());
  // Nothing left to tap: the point test that finds snakes finds none of its segments.
  Step();
  for (auto& seg : segments) EXPECT_EQ(eng::Physics2D::OverlapPoint(seg->transform()->position()), nullptr);

  // It slides on, is never reported twice, and is gone two seconds after the escape.
  ASSERT_TRUE(engine().StepUntil([&] { return eng::Time::timeAsDouble() >= escapedAt + 1.95; }, 200));
  EXPECT_TRUE(alive);
  EXPECT_FALSE(snake->IsMoving());  // its head reached the move-out point meanwhile
  EXPECT_EQ(LogCount("Snake reached end of path!"), 1);
  Step(4);
  EXPECT_FALSE(alive);
  for (auto& seg : segments) EXPECT_FALSE(seg);
  EXPECT_EQ(board->escapedSnakeCount, 1);
  EXPECT_EQ(Played("escape_"), 1);
}

TEST_F(SnakeSoundTest, NoBoardOrNoTailMeansNoEscape) {
  MakeBoard(5, 5);
  SnakeManager* loose = Spawn({{3, 2}, {4, 2}}, 0, nullptr);
  loose->Run();
  ASSERT_TRUE(engine().StepUntil([&] { return !loose->IsMoving(); }, 120));
  EXPECT_FALSE(loose->hasMovedOut);
  EXPECT_EQ(Played("escape_"), 0);

  // Released by hand and reset: colliders come back and the snake counts as not moved out.
  loose->hasMovedOut = true;
  loose->ReleaseSnake();
  loose->ResetMoveOutState();
  EXPECT_FALSE(loose->hasMovedOut);
  for (auto& seg : loose->segments) EXPECT_TRUE(seg->GetComponent<eng::Collider2D>()->enabled());
}

// ---------------------------------------------------------------- contacts, bump-back

// The head hook called directly, as the physics layer would: only a running head meeting a standing
// snake reacts, once; a collision contact adds the heavy pulse, a trigger contact does not.
TEST_F(SnakeSoundTest, HeadReactsOnlyToStandingSnakesAndOnlyOnce) {
  MakeBoard(7, 7);
  SnakeManager* runner = Spawn({{0, 3}, {1, 3}}, 1);
  SnakeManager* stander = Spawn({{4, 2}, {4, 3}, {4, 4}}, 2);
  SnakeBodySegment* head = runner->GetHead();
  SnakeBodySegment* body = runner->segments[1].get();
  SnakeBodySegment* target = stander->segments[2].get();
  auto collide = [&](SnakeBodySegment* self, SnakeBodySegment* other) {
    eng::Collision2D c;
    c.gameObject = other->gameObject();
    c.collider = other->GetComponent<eng::Collider2D>();
    c.otherCollider = self->GetComponent<eng::Collider2D>();
    self->OnCollisionEnter2D(c);
  };
  const std::string hitLine = "Snake Snake_1 collided with Snake_2! Stopping and returning...";

  collide(head, target);  // standing still: nothing
  runner->Run();
  collide(body, target);             // not the head: nothing
  collide(head, runner->GetTail());  // its own body: nothing
  EXPECT_EQ(LogCount(hitLine), 0);
  EXPECT_TRUE(runner->IsMoving());

  stander->Run();  // the other snake moving: passes through
  collide(head, target);
  EXPECT_EQ(LogCount(hitLine), 0);
  stander->Stop();

  Step(6);
  collide(head, target);
  collide(head, stander->GetHead());  // a second contact of the same bump
  EXPECT_EQ(LogCount(hitLine), 1);
  EXPECT_EQ(Played("hit_"), 1);
  EXPECT_EQ(HeavyPulses(), 1);
  EXPECT_FALSE(runner->IsMovingForward());
  EXPECT_TRUE(runner->IsMoving());
  EXPECT_TRUE(head->collisionVfx->isPlaying());
  EXPECT_TRUE(log_.Has(Level::Info, "Snake stopped!"));
  EXPECT_TRUE(log_.Has(Level::Info, "Snake started moving backward!"));

  // A trigger contact reacts the same way but without a pulse.
  ASSERT_TRUE(engine().StepUntil([&] { return !runner->IsMoving(); }, 60));
  runner->Run();
  Step(6);
  head->OnTriggerEnter2D(*target->GetComponent<eng::Collider2D>());
  EXPECT_EQ(LogCount(hitLine), 2);
  EXPECT_EQ(Played("hit_"), 2);
  EXPECT_EQ(HeavyPulses(), 1);

  // With vibration off there is no pulse either.
  ASSERT_TRUE(engine().StepUntil([&] { return !runner->IsMoving(); }, 60));
  sound_->SetVibrationEnabled(false);
  runner->Run();
  Step(6);
  collide(head, target);
  EXPECT_EQ(LogCount(hitLine), 3);
  EXPECT_EQ(HeavyPulses(), 1);
}

// Through the physics layer: the runner's head meets the standing snake's body, costs one reaction,
// slides back at five times its run speed and rests where it started; the standing snake is untouched.
TEST_F(SnakeSoundTest, BumpAgainstAStandingSnakeSlidesBackAtBoostSpeed) {
  BoardManager* board = MakeBoard(7, 7);
  SnakeManager* runner = Spawn({{0, 3}, {1, 3}}, 1, board);
  SnakeManager* stander = Spawn({{4, 2}, {4, 3}, {4, 4}}, 2, board);
  std::vector<Vector3> standing;
  for (auto& s : stander->segments) standing.push_back(s->transform()->position());
  const Vector3 start = runner->GetHead()->transform()->position();
  const std::vector<float> spawn = Distances(*runner);
  Step();

  runner->Run();
  ASSERT_TRUE(engine().StepUntil([&] { return !runner->IsMovingForward(); }, 120));
  EXPECT_EQ(LogCount("Snake Snake_1 collided with Snake_2! Stopping and returning..."), 1);
  EXPECT_EQ(HeavyPulses(), 1);  // a collision contact, not a trigger
  // The head got as far as the other snake's collider and no farther than one frame's step past it.
  const float reached = runner->GetHead()->transform()->position().x;
  EXPECT_GE(reached, 1 - 0.48f - 0.01f);
  EXPECT_LE(reached, 1 - 0.48f + 5 * kFrame + 0.01f);

  const float before = runner->currentDistance;
  Step();
  EXPECT_NEAR(before - runner->currentDistance, 25 * kFrame, 1e-4f);  // boostSpeed x moveSpeed
  ASSERT_TRUE(engine().StepUntil([&] { return !runner->IsMoving(); }, 60));
  EXPECT_EQ(LogCount("Snake reached start position!"), 1);
  EXPECT_NEAR(Vector3::Distance(runner->GetHead()->transform()->position(), start), 0, 1e-4f);
  // The tail spawned further back than the follow spacing and is pulled up to it on the way back.
  const std::vector<float> back = Distances(*runner);
  EXPECT_NEAR(back[0], spawn[0], 1e-4f);
  EXPECT_NEAR(back.back(), spawn[0] - 0.3f * (back.size() - 1), 1e-3f);

  EXPECT_EQ(LogCount("Snake Snake_1 collided with Snake_2! Stopping and returning..."), 1);
  EXPECT_EQ(Played("hit_"), 1);
  EXPECT_FALSE(stander->IsMoving());
  for (size_t i = 0; i < standing.size(); ++i)
    EXPECT_EQ(stander->segments[i]->transform()->position(), standing[i]);
  EXPECT_EQ(board->escapedSnakeCount, 0);
  EXPECT_FALSE(runner->hasMovedOut);
}

TEST_F(SnakeSoundTest, RunningSnakesPassThroughEachOther) {
  BoardManager* board = MakeBoard(7, 7);
  SnakeManager* across = Spawn({{0, 3}, {1, 3}}, 1, board, 8);
  SnakeManager* up = Spawn({{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}, 2, board, 8);
  board->snakes = {across, up};
  board->totalSnakeCount = 3;
  up->Run();
  across->Run();
  ASSERT_TRUE(engine().StepUntil([&] { return board->escapedSnakeCount == 2; }, 300));
  EXPECT_EQ(log_.Count("Snake Snake_1 collided with Snake_2! Stopping and returning..."), 0);
  EXPECT_EQ(log_.Count("Snake Snake_2 collided with Snake_1! Stopping and returning..."), 0);
  EXPECT_EQ(Played("hit_"), 0);
  EXPECT_EQ(Played("escape_"), 2);
}

// ---------------------------------------------------------------- looks and templates

TEST_F(SnakeTest, TemplatesCopyWithTheirOwnPartsAndSizedColliders) {
  // Oversized colliders on the templates are resized on every copy; a circle gets the matching radius.
  templates_.body->GetComponent<eng::BoxCollider2D>()->size = {1, 1};
  eng::GameObject* round = engine().tree().CreateTemplate("Round");
  round->AddComponent<eng::CircleCollider2D>()->radius = 3;
  round->AddComponent<SnakeBodySegment>();

  eng::GameObject* head = engine().tree().Instantiate(*templates_.head, Vector3{0, 0, 0}, 0);
  eng::GameObject* body = engine().tree().Instantiate(*templates_.body, Vector3{2, 0, 0}, 0);
  eng::GameObject* tail = engine().tree().Instantiate(*templates_.tail, Vector3{4, 0, 0}, 0);
  eng::GameObject* circle = engine().tree().Instantiate(*round, Vector3{6, 0, 0}, 0);
  EXPECT_EQ(body->GetComponent<eng::BoxCollider2D>()->size, eng::Vector2(0.48f, 0.48f));
  EXPECT_FLOAT_EQ(circle->GetComponent<eng::CircleCollider2D>()->radius, 0.24f);

  auto* h = head->GetComponent<SnakeBodySegment>();
  auto* b = body->GetComponent<SnakeBodySegment>();
  auto* t = tail->GetComponent<SnakeBodySegment>();
  auto* c = circle->GetComponent<SnakeBodySegment>();
  // References point into the copy, not the template.
  EXPECT_EQ(h->spriteRenderer.get(), head->GetComponent<eng::SpriteRenderer>());
  ASSERT_TRUE(h->collisionVfx);
  EXPECT_TRUE(h->collisionVfx->transform()->IsChildOf(head->transform()));
  ASSERT_TRUE(t->tailSpriteRenderer);
  EXPECT_TRUE(t->tailSpriteRenderer->transform()->IsChildOf(tail->transform()));
  for (auto* seg : {h, b, t}) {
    ASSERT_TRUE(seg->hintLineObject);
    EXPECT_TRUE(seg->hintLineObject->transform()->IsChildOf(seg->transform()));
    EXPECT_FALSE(seg->hintLineObject->activeSelf());
    ASSERT_NE(seg->spriteRenderer->sprite, nullptr);  // the shipped art loads
  }

  // Renderers and draw orders.
  EXPECT_EQ(h->GetSpriteRenderers().size(), 1u);
  EXPECT_EQ(b->GetSpriteRenderers().size(), 1u);
  t->SetType(SegmentType::TAIL);
  ASSERT_EQ(t->GetSpriteRenderers().size(), 2u);
  t->SetSorting("Snakes", 10);
  EXPECT_EQ(t->GetSortingOrder(), 10);
  EXPECT_EQ(t->GetTailSecondRenderer()->sortingOrder, 11);
  EXPECT_EQ(t->GetSortingLayer(), "Snakes");
  EXPECT_EQ(t->GetTailSecondRenderer()->sortingLayer, eng::SortingLayers::Id("Snakes"));
  b->SetTailSecondSortingOrder(3);  // not a tail: no second renderer to set
  EXPECT_EQ(c->GetSpriteRenderers().size(), 1u);
  EXPECT_EQ(c->GetSpriteRenderers()[0], nullptr);
  EXPECT_EQ(c->GetSortingOrder(), 0);
  EXPECT_EQ(c->GetSortingLayer(), "Default");

  // Hint markers follow ShowHintLine.
  h->ShowHintLine(true);
  EXPECT_TRUE(h->IsHintVisible());
  EXPECT_TRUE(h->hintLineObject->activeSelf());
  h->ShowHintLine(false);
  EXPECT_FALSE(h->hintLineObject->activeSelf());
}

TEST_F(SnakeTest, ColourTypesSwapSpritesAndMissingPiecesKeepTheOldLook) {
  MakeBoard(5, 5);
  SnakeManager* snake = Spawn({{0, 0}, {1, 0}}, 4);
  auto sprite = [] { return std::make_shared<eng::Sprite>(); };
  SnakeTypeSO full;
  full.headSprite = sprite();
  full.bodySprite = sprite();
  full.tailSprite = {sprite(), sprite(), sprite()};
  snake->ApplyColor(&full);
  SnakeBodySegment* tail = snake->GetTail();
  EXPECT_EQ(snake->GetHead()->spriteRenderer->sprite, full.headSprite);
  EXPECT_EQ(snake->segments[1]->spriteRenderer->sprite, full.bodySprite);
  EXPECT_EQ(tail->spriteRenderer->sprite, full.tailSprite[0]);
  EXPECT_EQ(tail->GetTailSecondRenderer()->sprite, full.tailSprite[1]);

  // One tail sprite sets only the main one; none, or a missing head sprite, change nothing.
  SnakeTypeSO partial;
  partial.bodySprite = sprite();
  partial.tailSprite = {sprite()};
  snake->ApplyColor(&partial);
  EXPECT_EQ(snake->GetHead()->spriteRenderer->sprite, full.headSprite);
  EXPECT_EQ(tail->spriteRenderer->sprite, partial.tailSprite[0]);
  EXPECT_EQ(tail->GetTailSecondRenderer()->sprite, full.tailSprite[1]);
  const auto tailBefore = tail->spriteRenderer->sprite;
  partial.tailSprite.clear();
  snake->ApplyColor(&partial);
  EXPECT_EQ(tail->spriteRenderer->sprite, tailBefore);

  snake->ApplyColor(nullptr);
  EXPECT_TRUE(log_.Has(Level::Warning, "SnakeTypeSO is null for Snake_4, cannot apply color!"));
  snake->GetHead()->ApplySprites(nullptr);
  EXPECT_TRUE(log_.Has(Level::Warning, "SnakeTypeSO is null, cannot apply sprites!"));
  EXPECT_EQ(snake->GetHead()->spriteRenderer->sprite, full.headSprite);

  SnakeManager::ApplyRotationToSegment(snake->GetHead()->gameObject(), Direction::RIGHT);
  EXPECT_EQ(snake->GetHead()->transform()->rotation(), 270);
  SnakeManager::ApplyRotationToSegment(snake->GetHead()->gameObject(), static_cast<Direction>(12));
  EXPECT_EQ(snake->GetHead()->transform()->rotation(), 0);
}

// ---------------------------------------------------------------- move-out reach

// Where the tail ends a completed run, at the least: the path distance of the move-out leg's length,
// which for a snake of node length L lies (leg - L) past the head's node along its facing.
Vector3 TailEnd(Vector3 headNode, Direction facing, float moveOutDistance, float nodeLength,
                int segmentCount) {
  const float leg = std::max(moveOutDistance, 0.3f * segmentCount + 2);
  return headNode + SnakeManager::GetVectorFromDirection(facing) * (leg - nodeLength);
}

TEST_F(SnakeTest, TemplateMoveOutLegTakesEveryTailOutOfTheLargestGrid) {
  const int w = serpentine::kLargestGridWidth, h = serpentine::kLargestGridHeight;
  const SnakeManager* tmpl = templates_.snake->GetComponent<SnakeManager>();
  EXPECT_GE(tmpl->moveOutDistance, serpentine::RequiredMoveOutDistance(w, h, tmpl->moveOutDelta));
  EXPECT_FLOAT_EQ(tmpl->moveOutDelta, 0.5f);

  const GridBounds bounds{{0, 0, 0}, {float(w - 1), float(h - 1), 0}};
  // The shortest snake, and the longest one a level may hold (its stretches span every cell).
  const float lengths[] = {1.0f, float(w * h) * std::sqrt(2.0f)};
  float tightest = 1e9f;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      for (int d = 0; d < 8; ++d)
        for (float length : lengths) {
          const Vector3 node{x - (w - 1) / 2.0f, y - (h - 1) / 2.0f, 0};
          const int segments = static_cast<int>(std::floor(length / 0.3f)) + 1;
          const Vector3 end =
              TailEnd(node, static_cast<Direction>(d), tmpl->moveOutDistance, length, segments);
          tightest = std::min(tightest, SnakeManager::GetDistanceToGridBorder(end, bounds));
        }
  EXPECT_GE(tightest, tmpl->moveOutDelta);
  // And the bound is not loose by more than the rounding up to a whole node spacing.
  EXPECT_LT(tightest, tmpl->moveOutDelta + 1.0f);
}

TEST_F(SnakeSoundTest, TemplateSnakesEscapeFromDeepInsideTheLargestGrid) {
  const int w = serpentine::kLargestGridWidth, h = serpentine::kLargestGridHeight;
  BoardManager* board = MakeBoard(w, h);
  // A short snake near one corner facing the far corner, and a long one winding over the bottom rows
  // with its head facing across the whole grid.
  std::vector<GridPosition> winding;
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < w; ++i) winding.push_back({row % 2 == 0 ? w - 1 - i : i, row});
  winding.push_back({w - 1, 4});
  winding.push_back({w - 1, 5});  // head facing up, across the rest of the grid
  const std::vector<std::vector<GridPosition>> shapes{{{0, 0}, {1, 1}}, winding};
  int index = 0;
  for (const auto& cells : shapes) {
    SnakeManager* snake = Spawn(cells, index++, board, 0);  // the template's move-out distance
    snake->SetMoveSpeed(60);
    board->snakes.push_back(snake);
    board->totalSnakeCount = 10;
    snake->Run();
    ASSERT_TRUE(engine().StepUntil([&] { return snake->hasMovedOut; }, 3000)) << index;
  }
  EXPECT_EQ(board->escapedSnakeCount, 2);
}

// ---------------------------------------------------------------- the art on screen

// Every colour type drawn by the real renderer: each snake shows its own colour, and the hint marker
// lights a ring around the hinted snake only. Set SERPENTINE_SNAKE_ART_PNG to keep the picture.
TEST_F(SnakeTest, ColourTypesRenderInTheirOwnColoursAndTheHintRingShows) {
  eng::EngineConfig config;
  config.screenWidth = 720;
  config.screenHeight = 560;
  MakeEngine(config);
  templates_ = serpentine::CreateSnakeTemplates(engine());
  eng::GameObject* cam = engine().tree().CreateGameObject("Main Camera");
  cam->AddComponent<eng::Camera>()->orthographicSize = 3.5f;  // 80 pixels per node
  std::shared_ptr<SnakeTypeDatabase> types = SnakeTypeDatabase::Load();
  ASSERT_NE(types, nullptr);
  MakeBoard(9, 7);
  const unsigned colours[] = {0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2,
                              0xD55E00, 0xCC79A7, 0xD9D9D9, 0xFFFFFF};
  std::vector<SnakeManager*> snakes;
  for (int id = 1; id <= 9; ++id) {
    const int x = id - 1;
    // Up the column, then a step to the side for every other snake so that corners show as well.
    std::vector<GridPosition> cells{{x, 0}, {x, 1}, {x, 2}, {x, 3}};
    if (id % 2 == 1 && x + 1 < 9) cells.push_back({x + 1, 4});
    SnakeManager* snake = Spawn(cells, id, nullptr);
    const SnakeTypeSO* type = types->GetSnakeTypeByColorID(id);
    ASSERT_NE(type, nullptr) << id;
    snake->ApplyColor(type);
    // Draw orders as the board gives them: head on top, each segment above the next toward the tail.
    int order = 2 * snake->GetSegmentCount();
    for (auto& seg : snake->segments) {
      auto renderers = seg->GetSpriteRenderers();
      renderers[0]->sortingOrder = order;
      if (renderers.size() > 1) renderers[1]->sortingOrder = order - 1;
      order -= static_cast<int>(renderers.size());
    }
    snakes.push_back(snake);
  }
  snakes[3]->ShowHintLines();
  Step();
  eng::platform::HeadlessTarget target(engine());
  ASSERT_TRUE(target.ok()) << target.error();
  ASSERT_TRUE(target.Render());
  testsupport::TempDir dir;
  const char* keep = std::getenv("SERPENTINE_SNAKE_ART_PNG");
  const std::string png = keep ? keep : (dir.path() / "snakes.png").string();
  ASSERT_TRUE(target.SavePNG(png));

  auto* camera = cam->GetComponent<eng::Camera>();
  auto pixelAt = [&](Vector3 world) {
    const Vector3 sp = camera->WorldToScreenPoint(world);
    return target.Pixel(static_cast<int>(sp.x), static_cast<int>(sp.y));
  };
  auto distance = [](eng::Color a, eng::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
  };
  for (int i = 0; i < 9; ++i) {
    // A body segment's exposed rear, just off its centre, in the snake's colour (shading allowed).
    SnakeBodySegment* seg = snakes[static_cast<size_t>(i)]->segments[4].get();
    const eng::Color px = pixelAt(seg->transform()->position() + Vector3{0.1f, -0.08f, 0});
    const eng::Color own = eng::Color::Hex(colours[i]);
    int nearest = 0;
    for (int j = 1; j < 9; ++j)
      if (distance(px, eng::Color::Hex(colours[j])) < distance(px, eng::Color::Hex(colours[nearest])))
        nearest = j;
    EXPECT_EQ(nearest, i) << "snake " << i + 1 << " pixel " << px.r << "," << px.g << "," << px.b;
    EXPECT_LT(distance(px, own), 0.45f) << i + 1;
    // Beside the body: the hint ring on the hinted snake, the dark background elsewhere.
    const eng::Color side = pixelAt(seg->transform()->position() + Vector3{0.28f, 0, 0});
    if (i == 3)
      EXPECT_GT(side.r + side.g + side.b, 2.2f);
    else
      EXPECT_LT(side.r + side.g + side.b, 0.8f) << i + 1;
  }
}
}  // namespace

TEST(PathSampler, AnswersExactlyAsThePlainPathFunctions) {
  using V = eng::Vector3;
  const std::vector<std::vector<V>> paths = {
      {},
      {{2, 3, 0}},
      {{0, 0, 0}, {1, 0, 0}},
      {{0, 0, 0}, {0.3f, 0, 0}, {0.3f, 0, 0}, {0.3f, 0.7f, 0}, {-1.1f, 0.7f, 0}, {-1.1f, 5.3f, 0}},
      {{1, 1, 0}, {1, 1, 0}},  // no length at all
  };
  const float fractions[] = {-0.5f, 0, 1e-7f, 0.1f, 0.2999f, 0.3f, 0.5f, 0.77f, 0.999999f, 1, 1.5f};
  for (size_t p = 0; p < paths.size(); ++p) {
    const path_geometry::PathSampler sampler(paths[p]);
    EXPECT_EQ(sampler.total(), path_geometry::TotalLength(paths[p])) << "path " << p;
    for (float t : fractions) {
      const V a = sampler.PointAtFraction(t), b = path_geometry::PointAtFraction(paths[p], t);
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "path " << p << " at " << t;
    }
    // Searches that start from the leg of the answer before, whatever order the fractions come in
    // (down the path as a snake's segments do, up it, and back and forth), answer the same.
    const size_t count = std::size(fractions);
    for (int order = 0; order < 3; ++order) {
      size_t leg = order == 2 ? 99 : 0;  // a cursor past the end starts over
      for (size_t k = 0; k < count; ++k) {
        const size_t at = order == 0 ? count - 1 - k : order == 1 ? k : (k * 7) % count;
        const float t = fractions[at];
        const V a = sampler.PointAtFraction(t, leg), b = path_geometry::PointAtFraction(paths[p], t);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "path " << p << " at " << t << " order " << order;
      }
    }
  }
  // A path with an endless leg: the search walks from its start, as the plain function does.
  const std::vector<V> endless = {{0, 0, 0}, {1, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}, {0, 0, 0}};
  const path_geometry::PathSampler sampler(endless);
  size_t leg = 2;
  for (float t : {0.0f, 0.5f, 1.0f}) {
    const V a = sampler.PointAtFraction(t, leg), b = path_geometry::PointAtFraction(endless, t);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "endless path at " << t;  // NaNs too, bit for bit
  }
}
