// The waypoint follower on its own: run and return speeds and the follow rule, the frame before the
// distances exist, waypoint lookups, random placement (also of a chain longer than the path), a waypoint
// moved under a running chain, reset, refusals, the overlay; and its demo scene with dragging and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Scripts/SnakeMovementLib/DemoPath.h"
#include "Scripts/SnakeMovementLib/DemoPathController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/RenderService.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/storage/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIService.h"
#include "scenes/DemoPathScene.h"
#include "scenes/GameScenes.h"
#include "tests/RenderSupport.h"
#include "tests/TestSupport.h"

using eng::Vector3;
using eng::Log::Level;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kTol = 1e-4f;

#define EXPECT_VEC_NEAR(actual, expected, tol)                                      \
  do {                                                                               \
    const Vector3 a_ = (actual), e_ = (expected);                                    \
    EXPECT_NEAR(a_.x, e_.x, tol) << "x";                                             \
    EXPECT_NEAR(a_.y, e_.y, tol) << "y";                                             \
    EXPECT_NEAR(a_.z, e_.z, tol) << "z";                                             \
  } while (0)

class DemoPathTest : public testsupport::EngineTest {
 protected:
  ~DemoPathTest() override { eng::DebugDraw::SetEnabled(false); }

  // A follower over waypoints at points with a head, one body object per entry of bodies (false: an
  // empty entry) and optionally a tail; all objects start at the origin.
  DemoPath* Make(const std::vector<Vector3>& points, const std::vector<bool>& bodies, bool withTail = true) {
    engine().tree().BeginBuild();
    eng::GameObject* go = engine().tree().CreateGameObject("DemoPath");
    demo_ = go->AddComponent<DemoPath>();
    for (size_t i = 0; i < points.size(); ++i) {
      eng::GameObject* w = engine().tree().CreateGameObject("Waypoint_" + std::to_string(i));
      w->transform()->SetPosition(points[i]);
      demo_->AddWaypoint(w);
    }
    head_ = engine().tree().CreateGameObject("Head");
    demo_->headObject = head_;
    chain_ = {head_};
    for (size_t i = 0; i < bodies.size(); ++i) {
      eng::GameObject* b = bodies[i] ? engine().tree().CreateGameObject("Body_" + std::to_string(i)) : nullptr;
      demo_->bodyObjects.emplace_back(b);
      if (b) chain_.push_back(b);
    }
    if (withTail) {
      tail_ = engine().tree().CreateGameObject("Tail");
      demo_->tailObject = tail_;
      chain_.push_back(tail_);
    }
    engine().tree().EndBuild();
    return demo_;
  }

  // Lays the present objects on the path, the head at headDistance and each one spacing further back.
  void Lay(float headDistance) {
    const float total = demo_->GetTotalPathLength();
    for (size_t k = 0; k < chain_.size(); ++k)
      demo_->SetObjectPosition(chain_[k], (headDistance - demo_->segmentSpacing * static_cast<float>(k)) / total);
  }

  std::vector<Vector3> Positions() const {
    std::vector<Vector3> out;
    for (eng::GameObject* o : chain_) out.push_back(o->transform()->position());
    return out;
  }

  DemoPath* demo_ = nullptr;
  eng::GameObject* head_ = nullptr;
  eng::GameObject* tail_ = nullptr;
  std::vector<eng::GameObject*> chain_;  // present objects, head first
};

// An L: 4 along +x, then 4 up.
const std::vector<Vector3> kL = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};

TEST_F(DemoPathTest, RunAndReturnMoveTheChainTogetherAtFiveAndTwentyFive) {
  Make(kL, {true, true, true});
  Lay(2);
  Step(1);  // first frame: the start and the distances are taken where the objects lie
  ASSERT_EQ(demo_->segmentDistances.size(), 5u);
  EXPECT_NEAR(demo_->segmentDistances[0], 2, kTol);
  EXPECT_NEAR(demo_->segmentDistances[4], 0, kTol);
  EXPECT_VEC_NEAR(demo_->startPosition, Vector3(2, 0, 0), kTol);

  demo_->StartMoving();
  ASSERT_TRUE(demo_->IsMoving());
  ASSERT_TRUE(demo_->IsMovingForward());
  EXPECT_VEC_NEAR(demo_->lastPosition, Vector3(2, 0, 0), kTol);
  const std::vector<Vector3> before = Positions();
  Step(1);
  const std::vector<Vector3> after = Positions();
  for (size_t k = 0; k < after.size(); ++k) {
    SCOPED_TRACE("object " + std::to_string(k));
    EXPECT_NEAR(after[k].x - before[k].x, 5 * kFrame, kTol);  // every object moves by the head's step
    EXPECT_NEAR(after[k].y, 0, kTol);
    EXPECT_NEAR(chain_[k]->transform()->rotation(), 90, 1e-3);  // art facing -y turned toward +x
  }

  // Six units to go at 5 per second: 1.2 s.
  int frames = 1;
  while (demo_->IsMoving() && frames < 200) {
    Step(1);
    ++frames;
  }
  EXPECT_NEAR(frames * kFrame, 1.2f, 2 * kFrame);
  EXPECT_TRUE(log_.Has(Level::Info, "Reached end of path!"));
  EXPECT_VEC_NEAR(head_->transform()->position(), Vector3(4, 4, 0), kTol);
  EXPECT_EQ(head_->transform()->rotation(), 0) << "at the very end the head gets the identity rotation";
  EXPECT_VEC_NEAR(tail_->transform()->position(), Vector3(4, 2, 0), kTol);
  EXPECT_NEAR(tail_->transform()->rotation(), 180, 1e-3);  // moving +y

  demo_->StartMovingBackward();
  ASSERT_TRUE(demo_->IsMoving());
  EXPECT_FALSE(demo_->IsMovingForward());
  EXPECT_NEAR(demo_->targetDistance, 2, kTol);
  const float headBefore = demo_->currentDistance;
  Step(1);
  EXPECT_NEAR(headBefore - demo_->currentDistance, 25 * kFrame, kTol);
  frames = 1;
  while (demo_->IsMoving() && frames < 200) {
    Step(1);
    ++frames;
  }
  EXPECT_NEAR(frames * kFrame, 6.0f / 25.0f, 2 * kFrame);
  EXPECT_TRUE(log_.Has(Level::Info, "Reached start position!"));
  EXPECT_VEC_NEAR(head_->transform()->position(), Vector3(2, 0, 0), kTol);
  EXPECT_VEC_NEAR(tail_->transform()->position(), Vector3(0, 0, 0), kTol);
}

TEST_F(DemoPathTest, BeforeTheDistancesExistOnlyTheHeadDistanceMoves) {
  // Called before the component's first frame: nothing is measured yet.
  Make(kL, {true, true});
  Lay(2);
  const std::vector<Vector3> laid = Positions();
  demo_->StartMoving();
  ASSERT_TRUE(demo_->IsMoving());
  engine().time().deltaTime = 0.1f;
  demo_->MoveAlongPath();
  EXPECT_NEAR(demo_->currentDistance, 2.5f, kTol);
  EXPECT_TRUE(demo_->segmentDistances.empty());
  EXPECT_EQ(Positions(), laid);

  // The same in frames: a chain handed over after the first frame has no distances until it is reset
  // or placed; the run still ends at the end of the path, with nothing moved.
  MakeEngine();
  Make(kL, {true, true});
  demo_->headObject = nullptr;
  Step(1);
  demo_->headObject = head_;
  Lay(2);
  const std::vector<Vector3> handed = Positions();
  demo_->StartMoving();
  Step(12);
  EXPECT_NEAR(demo_->currentDistance, 3, kTol);
  EXPECT_EQ(Positions(), handed);
  Step(60);
  EXPECT_FALSE(demo_->IsMoving());
  EXPECT_NEAR(demo_->currentDistance, 8, kTol);
  EXPECT_TRUE(log_.Has(Level::Info, "Reached end of path!"));
  EXPECT_EQ(Positions(), handed);
}

TEST_F(DemoPathTest, PositionByIndexClampsTheIndexAndTheInterpolation) {
  Make({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {});
  struct Case {
    int index;
    float interpolation;
    Vector3 expected;
  };
  const Case cases[] = {
      {-3, 0.5f, {1, 0, 0}},   // index clamped to 0, halfway to waypoint 1
      {2, 0.5f, {2, 2, 0}},    // the last index has nowhere to go
      {99, 0.5f, {2, 2, 0}},   // clamped to the last
      {0, 2.0f, {2, 0, 0}},    // an interpolation of 2 behaves as 1
      {1, 0.25f, {2, 0.5f, 0}},
      {1, 0.0f, {2, 0, 0}},
      {1, -1.0f, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index) + " interpolation " + std::to_string(c.interpolation));
    EXPECT_VEC_NEAR(demo_->GetPositionByIndex(c.index, c.interpolation), c.expected, kTol);
  }
  EXPECT_FALSE(log_.HasContaining(Level::Warning, ""));

  // An empty entry is no point of the path: indices count the present waypoints.
  eng::GameObject* end = demo_->waypoints.back().get();
  demo_->waypoints.insert(demo_->waypoints.begin() + 1, eng::Ref<eng::GameObject>());
  EXPECT_VEC_NEAR(demo_->GetPositionByIndex(1, 0.5f), Vector3(2, 1, 0), kTol);
  EXPECT_NEAR(demo_->GetTotalPathLength(), 4, kTol);
  eng::Destroy(end);
  Step(1);  // destroyed objects read as empty entries too
  EXPECT_VEC_NEAR(demo_->GetPositionByIndex(5, 0), Vector3(2, 0, 0), kTol);
}

TEST_F(DemoPathTest, RandomPlacementSpacesTheChainAndATooLongOneStillLies) {
  struct Case {
    const char* name;
    float pathLength;
    std::vector<bool> bodies;
    bool tooLong;
  };
  const Case cases[] = {
      {"fits", 10, {true, true, true}, false},
      {"empty body entry keeps its place", 10, {true, false, true}, false},
      {"longer than the path", 1, {true, true, true}, true},
  };
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 7u, 42u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      MakeEngine();
      log_.Clear();
      Make({{0, 0, 0}, {c.pathLength, 0, 0}}, c.bodies);
      Step(1);
      eng::Random::InitState(seed);
      demo_->SetRandomPosition();

      const float spacing = demo_->segmentSpacing;
      const int n = static_cast<int>(c.bodies.size()) + 2;
      const float minimum = spacing * static_cast<float>(n - 1);
      EXPECT_EQ(log_.Has(Level::Warning, "Snake is too long for the path!"), c.tooLong);
      const float h = demo_->currentDistance;
      // Between the chain's length and the path's (either way round when the chain is too long).
      EXPECT_GE(h, std::min(minimum, c.pathLength));
      EXPECT_LE(h, std::max(minimum, c.pathLength));
      ASSERT_FALSE(demo_->segmentDistances.empty());
      EXPECT_EQ(demo_->segmentDistances[0], h);

      // Every present object at its own spacing behind the head, never before the path's start; the
      // empty entry is skipped but still counted.
      std::vector<float> expected = {h};
      for (size_t i = 0; i < c.bodies.size(); ++i)
        if (c.bodies[i]) expected.push_back(std::max(h - spacing * static_cast<float>(i + 1), 0.0f));
      expected.push_back(std::max(h - spacing * static_cast<float>(c.bodies.size() + 1), 0.0f));
      ASSERT_EQ(demo_->segmentDistances.size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(demo_->segmentDistances[k], expected[k], kTol) << "entry " << k;
        EXPECT_NEAR(chain_[k]->transform()->position().x, std::min(expected[k], c.pathLength), kTol) << "entry " << k;
      }
      if (c.tooLong) EXPECT_VEC_NEAR(tail_->transform()->position(), Vector3(0, 0, 0), kTol);

      EXPECT_VEC_NEAR(demo_->startPosition, head_->transform()->position(), kTol);
      EXPECT_EQ(demo_->startRotation, head_->transform()->rotation());
      EXPECT_VEC_NEAR(demo_->lastPosition, head_->transform()->position(), kTol);
      const std::string line = eng::Log::Format(
          "Snake set to random position: {0:.2f} with {1} segments (new start position)", h / c.pathLength, n);
      EXPECT_TRUE(log_.Has(Level::Info, line)) << line;
    }
  }
}

TEST_F(DemoPathTest, MovingAWaypointBendsThePathFromTheNextFrame) {
  Make({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}, {true, true});
  Lay(2);
  Step(1);
  demo_->StartMoving();
  Step(6);  // head at 2.5
  ASSERT_NEAR(demo_->currentDistance, 2.5f, kTol);

  demo_->waypoints[1]->transform()->SetPosition({4, 3, 0});
  EXPECT_NEAR(head_->transform()->position().y, 0, kTol) << "nothing moves before the next frame";
  Step(1);
  // Legs of 5 now: the head lies on the new first leg, turned along it.
  const float d = 2.5f + 5 * kFrame;
  EXPECT_VEC_NEAR(head_->transform()->position(), Vector3(0.8f * d, 0.6f * d, 0), kTol);
  EXPECT_NEAR(head_->transform()->rotation(), std::atan2(0.6f, 0.8f) * eng::Mathf::Rad2Deg + 90, 1e-3);
  EXPECT_NEAR(tail_->transform()->position().y, 0.6f * (d - 1.5f), kTol);

  float highest = 0;
  while (demo_->IsMoving()) {
    Step(1);
    highest = std::max(highest, head_->transform()->position().y);
  }
  EXPECT_NEAR(highest, 3, 0.1f) << "the head runs over the moved waypoint";
  EXPECT_NEAR(demo_->currentDistance, 10, kTol);
  EXPECT_VEC_NEAR(head_->transform()->position(), Vector3(8, 0, 0), kTol);
}

TEST_F(DemoPathTest, ResetPutsOnlyTheHeadBack) {
  for (bool rotate : {true, false}) {
    SCOPED_TRACE(rotate ? "turning" : "not turning");
    MakeEngine();
    Make(kL, {true, true, true});
    demo_->rotateToDirection = rotate;
    Lay(2);
    head_->transform()->SetRotation(33);
    Step(1);
    EXPECT_EQ(demo_->startRotation, 33);
    demo_->StartMoving();
    Step(30);  // head at 4.5, round the corner
    demo_->StopMoving();
    EXPECT_FALSE(demo_->IsMoving());
    const std::vector<Vector3> stopped = Positions();

    demo_->ResetToStart();
    EXPECT_FALSE(demo_->IsMoving());
    EXPECT_VEC_NEAR(head_->transform()->position(), Vector3(2, 0, 0), kTol);
    EXPECT_NEAR(demo_->currentDistance, 2, kTol);
    EXPECT_VEC_NEAR(demo_->lastPosition, Vector3(2, 0, 0), kTol);
    // The path's turn replaces the restored rotation when turning is on.
    EXPECT_NEAR(head_->transform()->rotation(), rotate ? 90.0f : 33.0f, 1e-3);
    const std::vector<Vector3> now = Positions();
    for (size_t k = 1; k < now.size(); ++k) EXPECT_VEC_NEAR(now[k], stopped[k], kTol);
    ASSERT_EQ(demo_->segmentDistances.size(), 5u);
    EXPECT_NEAR(demo_->segmentDistances[0], 2, kTol);
    EXPECT_NEAR(demo_->segmentDistances[1], 4.5f - 0.5f, kTol);  // re-measured where it stands

    // A run from here starts with the head behind its own body: in the first frame every follower is
    // pulled back to its spacing behind the head.
    demo_->StartMoving();
    Step(1);
    const float h = 2 + 5 * kFrame;
    for (size_t k = 1; k < chain_.size(); ++k)
      EXPECT_VEC_NEAR(chain_[k]->transform()->position(), Vector3(h - 0.5f * static_cast<float>(k), 0, 0), kTol);
  }
}

TEST_F(DemoPathTest, EmptyBodyEntriesUseNoDistance) {
  Make({{0, 0, 0}, {10, 0, 0}}, {true, false, true});
  Lay(3);  // the present objects one spacing apart: 3, 2.5, 2, 1.5
  Step(1);
  ASSERT_EQ(demo_->segmentDistances.size(), 4u);
  EXPECT_NEAR(demo_->segmentDistances[2], 2, kTol);
  demo_->StartMoving();
  Step(1);
  EXPECT_NEAR(chain_[2]->transform()->position().x, 2 + 5 * kFrame, kTol);
  EXPECT_NEAR(tail_->transform()->position().x, 1.5f + 5 * kFrame, kTol);
}

// Waypoints on one spot give a path without length: everything is placed on that spot instead of at a
// fraction of nothing (which would put the objects nowhere).
TEST_F(DemoPathTest, APathWithoutLengthKeepsTheChainOnItsPoint) {
  Make({{1, 2, 0}, {1, 2, 0}}, {true, true});
  Step(1);
  demo_->SetRandomPosition();
  EXPECT_TRUE(log_.Has(Level::Warning, "Snake is too long for the path!"));
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Snake set to random position: 0.00 with 4 segments"));
  for (eng::GameObject* o : chain_) EXPECT_EQ(o->transform()->position(), Vector3(1, 2, 0)) << o->name();

  // Waypoints dragged together under a running chain: the run ends in the next frame, on the spot.
  MakeEngine();
  Make(kL, {true, true});
  Lay(2);
  Step(1);
  demo_->StartMoving();
  Step(2);
  for (const auto& w : demo_->waypoints) w->transform()->SetPosition({3, 3, 0});
  Step(1);
  EXPECT_FALSE(demo_->IsMoving());
  EXPECT_TRUE(log_.Has(Level::Info, "Reached end of path!"));
  for (eng::GameObject* o : chain_) EXPECT_EQ(o->transform()->position(), Vector3(3, 3, 0)) << o->name();
}

TEST_F(DemoPathTest, GetRotation2DTurnsArtFacingDown) {
  struct Case {
    Vector3 direction;
    bool flip;
    float degrees;
  };
  const Case cases[] = {
      {{1, 0, 0}, false, 90},  {{0, 1, 0}, false, 180}, {{-1, 0, 0}, false, 270},
      {{0, -1, 0}, false, 0},  {{1, 1, 0}, false, 135}, {{1, 0, 0}, true, 270},
      {{0, 0, 0}, false, 0},   {{1e-6f, 0, 0}, false, 0},  // shorter than 1e-5: no direction
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DemoPath::GetRotation2D(c.direction, c.flip), c.degrees, 1e-3)
        << c.direction.x << ", " << c.direction.y << (c.flip ? " flipped" : "");
}

TEST_F(DemoPathTest, RefusalsAreLoggedAndLeaveTheChainAlone) {
  struct Case {
    const char* name;
    int waypoints;  // 0, 1 or 3 (the L)
    bool head;
    float headDistance;
    void (*action)(DemoPath&);
    Level level;
    const char* message;
  };
  const Case cases[] = {
      {"start without head", 3, false, 2, [](DemoPath& d) { d.StartMoving(); }, Level::Warning, "Head object is null!"},
      {"start on one waypoint", 1, true, 0, [](DemoPath& d) { d.StartMoving(); }, Level::Warning,
       "Need at least 2 waypoints to move!"},
      {"back without head", 3, false, 2, [](DemoPath& d) { d.StartMovingBackward(); }, Level::Warning,
       "Head object is null!"},
      {"back on one waypoint", 1, true, 0, [](DemoPath& d) { d.StartMovingBackward(); }, Level::Warning,
       "Need at least 2 waypoints to move!"},
      {"start at the end", 3, true, 8, [](DemoPath& d) { d.StartMoving(); }, Level::Info, "Already at the end of path!"},
      {"back at the start", 3, true, 2, [](DemoPath& d) { d.StartMovingBackward(); }, Level::Info,
       "Already at the start position!"},
      {"random without head", 3, false, 2, [](DemoPath& d) { d.SetRandomPosition(); }, Level::Warning,
       "Head object is null!"},
      {"random on one waypoint", 1, true, 0, [](DemoPath& d) { d.SetRandomPosition(); }, Level::Warning,
       "Need at least 2 waypoints!"},
      {"point without waypoints", 0, true, 0, [](DemoPath& d) { EXPECT_EQ(d.GetPositionOnPath(0.5f), Vector3()); },
       Level::Warning, "No waypoints defined!"},
      {"index without waypoints", 0, true, 0, [](DemoPath& d) { EXPECT_EQ(d.GetPositionByIndex(1, 0), Vector3()); },
       Level::Warning, "No waypoints defined!"},
      {"place nothing", 3, true, 2, [](DemoPath& d) { d.SetObjectPosition(nullptr, 0.5f); }, Level::Warning,
       "Object is null!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEngine();
    log_.Clear();
    std::vector<Vector3> points(kL.begin(), kL.begin() + c.waypoints);
    Make(points, {true});
    if (c.waypoints > 1) Lay(c.headDistance);
    if (!c.head) demo_->headObject = nullptr;
    Step(1);
    const std::vector<Vector3> laid = Positions();
    c.action(*demo_);
    EXPECT_TRUE(log_.Has(c.level, c.message)) << c.message;
    EXPECT_FALSE(demo_->IsMoving());
    Step(3);
    EXPECT_EQ(Positions(), laid);
  }

  // Quiet no-ops: a null waypoint is not added, a reset without head does nothing.
  MakeEngine();
  log_.Clear();
  Make(kL, {});
  demo_->AddWaypoint(nullptr);
  EXPECT_EQ(demo_->GetWaypoints().size(), 3u);
  demo_->headObject = nullptr;
  demo_->currentDistance = 1.5f;
  demo_->ResetToStart();
  EXPECT_EQ(demo_->currentDistance, 1.5f);
  demo_->ClearWaypoints();
  EXPECT_TRUE(demo_->GetWaypoints().empty());
  EXPECT_EQ(demo_->GetTotalPathLength(), 0);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(DemoPathTest, OverlayShowsTheLegsAndColouredWaypoints) {
  const eng::Color background = eng::Color::Black();
  engine().tree().BeginBuild();
  eng::GameObject* camObject = engine().tree().CreateGameObject("Camera");
  camObject->transform()->SetPosition({0, 0, -10});
  auto* cam = camObject->AddComponent<eng::Camera>();
  cam->orthographicSize = 5;
  cam->backgroundColor = background;
  engine().tree().EndBuild();
  // Four waypoints with the third gone: no leg across the gap.
  Make({{-2, -3, 0}, {2, -3, 0}, {2, 3, 0}, {-2, 3, 0}}, {});
  demo_->pathColor = eng::Color(1, 0, 1, 1);
  demo_->waypoints[2] = nullptr;
  testsupport::RenderProbe probe(engine());
  eng::DebugDraw::SetEnabled(true);
  Step(1);

  const eng::Color yellow(1, 0.92156863f, 0.015686275f, 1);
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({-2, -3}), eng::Color(0, 1, 0, 1), 0.05f));
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({2, -3}), yellow, 0.05f));
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({-2, 3}), eng::Color(1, 0, 0, 1), 0.05f));
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({-2 + demo_->gizmoSphereSize * 0.8f, -3}),
                                     eng::Color(0, 1, 0, 1), 0.05f))
      << "the disc is solid out to its radius";
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({0, -3}), demo_->pathColor, 0.05f));
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({2, 0}), background, 0.05f)) << "no leg to the gap";
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({0, 3}), background, 0.05f)) << "none from it";
  if (const char* dir = std::getenv("DEMOPATH_TEST_PNG")) probe.SavePNG(std::string(dir) + "/overlay.png");

  demo_->showGizmos = false;
  Step(1);
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({-2, -3}), background, 0.05f));
  EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({0, -3}), background, 0.05f));

  // The selected path: 50 sampled pieces.
  demo_->showGizmos = true;
  auto& render = engine().services().Get<eng::RenderService>();
  const size_t shapes = render.debugShapeCount();
  demo_->DrawSelectedGizmos();
  EXPECT_EQ(render.debugShapeCount() - shapes, 50u);
}

// ---------------------------------------------------------------- the demo scene

class DemoPathSceneTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    eng::DebugDraw::SetEnabled(false);
    eng::Resources::SetRoot(testsupport::SourceDir() + "/Resources");
    serpentine::RegisterGameScenes(engine());
    ASSERT_TRUE(engine().scenes().LoadSceneImmediate("DemoPath"));
    demo_ = engine().tree().FindObjectOfType<DemoPath>();
    controller_ = engine().tree().FindObjectOfType<DemoPathController>();
    ASSERT_NE(demo_, nullptr);
    ASSERT_NE(controller_, nullptr);
    Step(1);
  }
  void TearDown() override {
    engine_.reset();
    EXPECT_FALSE(eng::DebugDraw::enabled()) << "the demo leaves the overlay as it found it";
  }
  eng::Vector2 Screen(Vector3 world) const {
    const Vector3 s = eng::Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  void Press(Vector3 world) {
    engine().input().QueuePointerMove(Screen(world));
    engine().input().QueuePointerDown(Screen(world));
    Step(1);
  }
  void MoveTo(Vector3 world) {
    engine().input().QueuePointerMove(Screen(world));
    Step(1);
  }
  void Release() {
    engine().input().QueuePointerUp(eng::Inputs::mousePosition());
    Step(1);
  }
  void Key(eng::KeyCode k) {
    engine().input().QueueKeyPress(k);
    Step(1);
  }
  // The screen rectangle of an interface object of the scene, after a layout.
  eng::Rect ScreenRectOf(const std::string& path) {
    eng::Transform* t = eng::Engine::Current().tree().Find("Canvas")->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    if (!t) return {};
    eng::UIService::Get().Layout();
    return t->gameObject()->GetComponent<eng::RectTransform>()->screenRect();
  }
  void TapScreen(eng::Vector2 p) {
    engine().input().QueuePointerMove(p);
    engine().input().QueuePointerDown(p);
    Step(1);
    engine().input().QueuePointerUp(p);
    Step(1);
  }
  void TapButton(const std::string& name) { TapScreen(ScreenRectOf("ButtonBar/" + name).center()); }
  DemoPath* demo_ = nullptr;
  DemoPathController* controller_ = nullptr;
};

TEST_F(DemoPathSceneTest, ChainStartsOnThePathWithTheOverlayOn) {
  EXPECT_TRUE(eng::DebugDraw::enabled());
  ASSERT_EQ(demo_->GetWaypoints().size(), std::size(serpentine::demo_path_layout::kWaypoints));
  ASSERT_EQ(static_cast<int>(demo_->bodyObjects.size()), serpentine::demo_path_layout::kBodyCount);
  ASSERT_TRUE(demo_->tailObject);
  const size_t n = demo_->bodyObjects.size() + 2;
  ASSERT_EQ(demo_->segmentDistances.size(), n);
  for (size_t k = 0; k < n; ++k)
    EXPECT_NEAR(demo_->segmentDistances[k], demo_->segmentSpacing * static_cast<float>(n - 1 - k), 1e-3) << k;
  EXPECT_VEC_NEAR(demo_->tailObject->transform()->position(), Vector3(demo_->GetWaypoints()[0]->transform()->position()),
                  kTol);
  // Every object shows the game's segment art.
  for (eng::GameObject* o : {demo_->headObject.get(), demo_->bodyObjects[0].get(), demo_->tailObject.get()}) {
    auto* sr = o->GetComponentInChildren<eng::SpriteRenderer>();
    ASSERT_NE(sr, nullptr) << o->name();
    EXPECT_NE(sr->sprite, nullptr) << o->name();
  }
  Key(DemoPathController::kOverlayKey);
  EXPECT_FALSE(eng::DebugDraw::enabled());
}

TEST_F(DemoPathSceneTest, PointerDragsTheWaypointUnderItAndTheChainFollowsTheNewPath) {
  eng::GameObject* w = demo_->GetWaypoints()[2].get();
  const Vector3 start = w->transform()->position();
  const Vector3 grab = start + Vector3(0.2f, -0.1f, 0);  // off centre: the waypoint keeps that offset
  Press(grab);
  EXPECT_TRUE(controller_->IsDragging());
  EXPECT_EQ(controller_->draggedWaypoint.get(), w);
  MoveTo(grab + Vector3(1, 1.5f, 0));
  EXPECT_VEC_NEAR(w->transform()->position(), start + Vector3(1, 1.5f, 0), 1e-3);
  // Out of the view: held just inside it.
  MoveTo({100, 100, 0});
  const eng::Camera* cam = eng::Camera::main();
  const float right = cam->orthographicSize * cam->aspect() - controller_->viewMargin;
  EXPECT_NEAR(w->transform()->position().x, right, 1e-3);
  EXPECT_NEAR(w->transform()->position().y, cam->orthographicSize - controller_->viewMargin, 1e-3);
  MoveTo(grab + Vector3(1, 1.5f, 0));
  Release();
  EXPECT_FALSE(controller_->IsDragging());
  const Vector3 dropped = w->transform()->position();
  EXPECT_VEC_NEAR(dropped, start + Vector3(1, 1.5f, 0), 1e-3);
  MoveTo({0, 0, 0});
  EXPECT_EQ(w->transform()->position(), dropped) << "a released waypoint stays";

  // A press away from every waypoint grabs nothing.
  Press({-2.5f, 5.5f, 0});
  EXPECT_FALSE(controller_->IsDragging());
  Release();

  // The chain runs over the moved waypoint to the end and comes back.
  Key(DemoPathController::kStartKey);
  EXPECT_TRUE(demo_->IsMoving());
  float nearest = 1e9f;
  while (demo_->IsMoving()) {
    Step(1);
    nearest = std::min(nearest, Vector3::Distance(demo_->headObject->transform()->position(), dropped));
  }
  EXPECT_LT(nearest, 0.1f);
  EXPECT_VEC_NEAR(demo_->headObject->transform()->position(),
                  Vector3(demo_->GetWaypoints().back()->transform()->position()), kTol);
  Key(DemoPathController::kBackKey);
  EXPECT_TRUE(demo_->IsMoving());
  EXPECT_FALSE(demo_->IsMovingForward());
  Key(DemoPathController::kStopKey);
  EXPECT_FALSE(demo_->IsMoving());
  Key(DemoPathController::kResetKey);
  // The start lay on the old path: the head goes to the nearest point of the path as it is now.
  const float back = demo_->GetClosestDistanceOnPath(demo_->startPosition);
  EXPECT_NEAR(demo_->currentDistance, back, kTol);
  EXPECT_VEC_NEAR(demo_->headObject->transform()->position(),
                  demo_->GetPositionOnPath(back / demo_->GetTotalPathLength()), kTol);
  log_.Clear();
  Key(DemoPathController::kRandomKey);
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Snake set to random position: "));
}

TEST_F(DemoPathSceneTest, ButtonsDriveTheChainAndKeepThePointerForThemselves) {
  // Every button on screen, side by side along the bottom.
  float lastRight = 0;
  for (const char* name : {"Start", "Back", "Stop", "Reset", "Random"}) {
    const eng::Rect r = ScreenRectOf(std::string("ButtonBar/") + name);
    EXPECT_GT(r.width, 0) << name;
    EXPECT_GE(r.x, lastRight) << name;
    EXPECT_GE(r.y, 0) << name;
    lastRight = r.x + r.width;
  }
  EXPECT_LE(lastRight, static_cast<float>(eng::Screen::width()));

  TapButton("Start");
  EXPECT_TRUE(demo_->IsMoving());
  EXPECT_TRUE(demo_->IsMovingForward());
  Step(30);
  TapButton("Stop");
  EXPECT_FALSE(demo_->IsMoving());
  const float stoppedAt = demo_->currentDistance;
  TapButton("Back");
  EXPECT_TRUE(demo_->IsMoving());
  EXPECT_FALSE(demo_->IsMovingForward());
  EXPECT_LT(demo_->currentDistance, stoppedAt);
  TapButton("Stop");
  TapButton("Start");
  Step(20);
  TapButton("Reset");
  EXPECT_FALSE(demo_->IsMoving());
  EXPECT_VEC_NEAR(demo_->headObject->transform()->position(), demo_->startPosition, kTol);
  log_.Clear();
  TapButton("Random");
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Snake set to random position: "));

  // A waypoint lying under a button: the press is the button's, nothing is grabbed.
  eng::GameObject* w = demo_->GetWaypoints()[0].get();
  const eng::Vector2 start = ScreenRectOf("ButtonBar/Stop").center();
  const Vector3 under = eng::Camera::main()->ScreenToWorldPoint({start.x, start.y, 0});
  w->transform()->SetPosition({under.x, under.y, 0});
  engine().input().QueuePointerMove(start);
  engine().input().QueuePointerDown(start);
  Step(1);
  EXPECT_FALSE(controller_->IsDragging());
  Release();

  // A dragged waypoint stops above the button bar, where it can be grabbed again.
  eng::GameObject* v = demo_->GetWaypoints()[1].get();
  Press(v->transform()->position());
  ASSERT_TRUE(controller_->IsDragging());
  MoveTo({0, -100, 0});
  Release();
  const eng::Rect bar = ScreenRectOf("ButtonBar");
  const float barTop = eng::Camera::main()->ScreenToWorldPoint({0, bar.y + bar.height, 0}).y;
  EXPECT_NEAR(v->transform()->position().y, barTop + controller_->viewMargin, 1e-3);
  Press(v->transform()->position());
  EXPECT_TRUE(controller_->IsDragging());
  Release();
}

}  // namespace
