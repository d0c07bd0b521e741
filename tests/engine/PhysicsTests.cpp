// 2D physics: point and ray queries, contact reporting rules, exact shapes, and hooks that change the
// scene while contacts are being delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsService.h"
#include "engine/physics/Rigidbody2D.h"

using namespace eng;
using testsupport::EngineTest;

namespace {

// Writes "Self.trigger(Other)" / "Self.collision(Other)" for every contact hook it receives.
class ContactLog : public Behaviour<ContactLog> {
 public:
  std::vector<std::string>* out = nullptr;
  void OnTriggerEnter2D(Collider2D& other) override {
    if (out) out->push_back(name() + ".trigger(" + other.name() + ")");
  }
  void OnCollisionEnter2D(const Collision2D& c) override {
    if (out) out->push_back(name() + ".collision(" + c.gameObject->name() + ")");
    lastCollision = c;
  }
  Collision2D lastCollision;
};

class PhysicsTest : public EngineTest {
 protected:
  PhysicsService& physics() { return engine().services().Get<PhysicsService>(); }

  BoxCollider2D* Box(const std::string& name, Vector2 pos, bool trigger = true, Transform* parent = nullptr,
                     Vector2 size = {0.48f, 0.48f}) {
    GameObject* go = engine().tree().CreateGameObject(name, parent);
    go->transform()->SetPosition(pos);
    auto* box = go->AddComponent<BoxCollider2D>();
    box->size = size;
    box->isTrigger = trigger;
    Listen(go);
    return box;
  }
  template <class T>
  T* Shape(const std::string& name, Vector2 pos, float rotation = 0) {
    GameObject* go = engine().tree().CreateGameObject(name);
    go->transform()->SetPosition(pos);
    go->transform()->SetRotation(rotation);
    auto* c = go->AddComponent<T>();
    c->isTrigger = true;
    Listen(go);
    return c;
  }
  ContactLog* Listen(GameObject* go) {
    auto* l = go->AddComponent<ContactLog>();
    l->out = &events;
    return l;
  }
  int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

  std::vector<std::string> events;
};

}  // namespace

// ---------------------------------------------------------------- point queries

TEST_F(PhysicsTest, PointQueryFindsTriggersSkipsDisabledAndPrefersTheLastRegistered) {
  BoxCollider2D* solid = Box("Solid", {0, 0}, false, nullptr, {2, 2});
  BoxCollider2D* trigger = Box("Trigger", {0.5f, 0}, true, nullptr, {1, 1});
  BoxCollider2D* off = Box("Off", {3, 0}, true);
  off->SetEnabled(false);
  BoxCollider2D* hidden = Box("Hidden", {-3, 0}, true);
  hidden->gameObject()->SetActive(false);
  Physics2D::SyncTransforms();  // the sizes were set after the colliders registered

  EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0}), trigger);  // both contain it; the trigger came later
  EXPECT_EQ(Physics2D::OverlapPoint({-0.8f, 0}), solid);
  EXPECT_EQ(Physics2D::OverlapPoint({1.0f, 1.0f}), solid);  // a corner counts as inside
  EXPECT_EQ(Physics2D::OverlapPoint({3, 0}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({-3, 0}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({1.01f, 0}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 1.01f}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPointAll({0.5f, 0}), (std::vector<Collider2D*>{trigger, solid}));

  // Re-enabling makes it the latest registration, so it is on top now.
  solid->SetEnabled(false);
  EXPECT_EQ(Physics2D::OverlapPoint({-0.8f, 0}), nullptr);
  solid->SetEnabled(true);
  EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0}), solid);
  off->SetEnabled(true);
  EXPECT_EQ(Physics2D::OverlapPoint({3, 0}), off);
  hidden->gameObject()->SetActive(true);
  EXPECT_EQ(Physics2D::OverlapPoint({-3, 0}), hidden);
  EXPECT_EQ(physics().colliderCount(), 4);
}

TEST_F(PhysicsTest, PointQueryUsesRotatedScaledAndOffsetShapes) {
  // A 2 x 0.2 bar turned 45 degrees: the point (0.5, 0.5) lies on it, (0.5, -0.5) does not although
  // both are inside its bounds.
  auto* bar = Shape<BoxCollider2D>("Bar", {0, 0}, 45);
  bar->size = {2, 0.2f};
  Physics2D::SyncTransforms();
  EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f}), bar);
  EXPECT_EQ(Physics2D::OverlapPoint({0.5f, -0.5f}), nullptr);

  // A circle under a parent scaled (2, 3): the radius grows by the larger factor; the offset moves
  // with the scale too.
  GameObject* parent = engine().tree().CreateGameObject("Parent");
  parent->transform()->SetPosition(Vector3(10, 0));
  parent->transform()->SetLocalScale({2, 3, 1});
  GameObject* child = engine().tree().CreateGameObject("Child", parent->transform());
  auto* circle = child->AddComponent<CircleCollider2D>();
  circle->radius = 0.5f;
  circle->offset = {1, 0};
  EXPECT_EQ(Physics2D::OverlapPoint({13.4f, 0}), nullptr);  // queries see the last sync...
  EXPECT_TRUE(circle->OverlapPoint({13.4f, 0}));            // ...the collider itself the present
  Physics2D::SyncTransforms();
  EXPECT_EQ(Physics2D::OverlapPoint({13.4f, 0}), circle);  // centre (12, 0), radius 1.5
  EXPECT_EQ(Physics2D::OverlapPoint({10.4f, 0}), nullptr);
  Rect b = circle->bounds();
  EXPECT_NEAR(b.x, 10.5f, 1e-5f);
  EXPECT_NEAR(b.width, 3.0f, 1e-5f);
  EXPECT_TRUE(circle->OverlapPoint({12, 1.4f}));
}

// ---------------------------------------------------------------- ray casts

TEST_F(PhysicsTest, RaycastReturnsEveryHitNearestFirst) {
  // Created far to near, and the near one tall enough to be kept apart from the small ones, so neither
  // creation order nor the order the broad phase finds them in is the answer.
  BoxCollider2D* far = Box("Far", {6, 0}, false, nullptr, {1, 1});
  BoxCollider2D* mid = Box("Mid", {4, 0}, true, nullptr, {1, 1});
  BoxCollider2D* near = Box("Near", {2, 0}, false, nullptr, {1, 6});
  Physics2D::SyncTransforms();
  Box("Aside", {4, 3}, false, nullptr, {1, 1});

  auto hits = Physics2D::RaycastAll({0, 0}, {2, 0}, 10);  // the direction need not be unit length
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, near);
  EXPECT_EQ(hits[1].collider, mid);
  EXPECT_EQ(hits[2].collider, far);
  float expected[3] = {1.5f, 3.5f, 5.5f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(hits[i].distance, expected[i], 1e-4f);
    EXPECT_NEAR(hits[i].fraction, expected[i] / 10, 1e-5f);
    EXPECT_NEAR(hits[i].point.x, expected[i], 1e-4f);
    EXPECT_NEAR(hits[i].point.y, 0, 1e-5f);
  }

  // Short of the far box; an infinite ray reaches everything; a disabled box is not hit.
  EXPECT_EQ(Physics2D::RaycastAll({0, 0}, {1, 0}, 5).size(), 2u);
  mid->SetEnabled(false);
  auto all = Physics2D::RaycastAll({0, 0}, {1, 0}, std::numeric_limits<float>::infinity());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].collider, far);
  EXPECT_NEAR(all[1].distance, 5.5f, 1e-4f);

  // A ray that starts inside a shape hits it at distance 0 (the hint probe starts inside its own head).
  auto inside = Physics2D::RaycastAll({2, 0}, {1, 0}, 10);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0].collider, near);
  EXPECT_EQ(inside[0].distance, 0);
  EXPECT_EQ(Physics2D::RaycastAll({2, 0}, {1, 0}, 0).size(), 1u);
}

TEST_F(PhysicsTest, RaycastHitsCirclesAndCapsulesOnTheirCurvedEnds) {
  auto* circle = Shape<CircleCollider2D>("Circle", {5, 0});
  circle->radius = 1;
  auto* capsule = Shape<CapsuleCollider2D>("Capsule", {0, 5});
  capsule->size = {1, 3};  // vertical: straight part from y 4 to 6, round ends reach 3.5 and 6.5
  Physics2D::SyncTransforms();

  auto up = Physics2D::RaycastAll({0, 0}, {0, 1}, 20);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].collider, capsule);
  EXPECT_NEAR(up[0].distance, 3.5f, 1e-4f);
  // Off the axis the ray meets the round end later: at x 0.3 the end's surface is at y 4 - 0.4.
  auto offAxis = Physics2D::RaycastAll({0.3f, 0}, {0, 1}, 20);
  ASSERT_EQ(offAxis.size(), 1u);
  EXPECT_NEAR(offAxis[0].distance, 3.6f, 1e-4f);
  // Just beside the capsule's corner box: a box would be hit, the capsule is not.
  EXPECT_TRUE(Physics2D::RaycastAll({0.49f, 3.4f}, {1, 0}, 0.2f).empty());

  auto right = Physics2D::RaycastAll({0, 0}, {1, 0}, 20);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].collider, circle);
  EXPECT_NEAR(right[0].distance, 4.0f, 1e-4f);

  // Rays starting inside a round shape hit it at once.
  for (Vector2 inside : {Vector2(5, 0.5f), Vector2(0, 6.3f)}) {
    auto hits = Physics2D::RaycastAll(inside, {1, 1}, 5);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].distance, 0);
    EXPECT_EQ(hits[0].point, inside);
  }
}

TEST_F(PhysicsTest, RaycastRejectsBadInputWithAWarning) {
  Box("A", {1, 0});
  EXPECT_TRUE(Physics2D::RaycastAll({0, 0}, {0, 0}, 5).empty());
  EXPECT_TRUE(Physics2D::RaycastAll({0, 0}, {NAN, 1}, 5).empty());
  EXPECT_TRUE(Physics2D::RaycastAll({INFINITY, 0}, {1, 0}, 5).empty());
  EXPECT_TRUE(Physics2D::RaycastAll({0, 0}, {1, 0}, -1).empty());
  EXPECT_TRUE(Physics2D::RaycastAll({0, 0}, {1, 0}, NAN).empty());
  int warnings = 0;
  for (auto& l : log_.lines())
    if (l.level == Log::Level::Warning && l.text.rfind("Ray cast ignored", 0) == 0) ++warnings;
  EXPECT_EQ(warnings, 5);
  EXPECT_EQ(Physics2D::RaycastAll({0, 0}, {1, 0}, 5).size(), 1u);
}

// ---------------------------------------------------------------- contacts

TEST_F(PhysicsTest, MovedTriggerReportsOncePerEntry) {
  BoxCollider2D* mover = Box("Mover", {-2, 0});
  Box("Wall", {0, 0});
  Step();
  EXPECT_TRUE(events.empty());

  mover->transform()->SetPosition(Vector3(-0.3f, 0));
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"Mover.trigger(Wall)", "Wall.trigger(Mover)"}));
  // Still overlapping while it keeps moving, and while it stands: no repeats.
  for (float x : {-0.2f, -0.1f, 0.0f, 0.1f, 0.1f}) {
    mover->transform()->SetPosition(Vector3(x, 0));
    Step();
  }
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(physics().contactCount(), 1u);

  mover->transform()->SetPosition(Vector3(2, 0));
  Step();
  EXPECT_EQ(physics().contactCount(), 0u);
  mover->transform()->SetPosition(Vector3(0.2f, 0));
  Step(3);
  EXPECT_EQ(Count("Mover.trigger(Wall)"), 2);
  EXPECT_EQ(Count("Wall.trigger(Mover)"), 2);
}

TEST_F(PhysicsTest, PiecesMovingInTheSameFrameSettleTheirPairOnce) {
  // Two pieces of one running snake, overlapping, and a standing piece they pass over. Every frame
  // both move, so each pair of movers is looked at from one side only.
  BoxCollider2D* a = Box("A", {-3, 0});
  BoxCollider2D* b = Box("B", {-2.7f, 0});
  BoxCollider2D* wall = Box("Wall", {0, 0});
  Step();
  ASSERT_EQ(events, (std::vector<std::string>{"A.trigger(B)", "B.trigger(A)"}));
  auto move = [&](float ax, float bx) {
    a->transform()->SetPosition(Vector3(ax, 0));
    b->transform()->SetPosition(Vector3(bx, 0));
    Step();
  };
  // Together across the wall: the pair keeps touching, the wall is met once by each.
  for (float x : {-2.0f, -1.0f, -0.4f, -0.1f, 0.2f, 0.6f}) move(x, x + 0.3f);
  EXPECT_EQ(Count("A.trigger(B)"), 1);
  EXPECT_EQ(Count("A.trigger(Wall)"), 1);
  EXPECT_EQ(Count("B.trigger(Wall)"), 1);
  EXPECT_TRUE(physics().IsTouching(*a, *b));
  EXPECT_TRUE(physics().IsTouching(*b, *a));
  // Apart in one frame, both moving: the pair ends on both sides; together again: it begins again.
  move(-3, 3);
  EXPECT_FALSE(physics().IsTouching(*a, *b));
  EXPECT_FALSE(physics().IsTouching(*b, *a));
  EXPECT_FALSE(physics().IsTouching(*a, *wall));
  EXPECT_EQ(physics().contactCount(), 0u);
  move(2.9f, 3.1f);
  EXPECT_EQ(Count("A.trigger(B)"), 2);
  EXPECT_EQ(Count("B.trigger(A)"), 2);
  EXPECT_EQ(physics().contactCount(), 1u);
}

TEST_F(PhysicsTest, NeighbouringCellsDoNotTouchButOverlappingOnesDo) {
  // 0.48 boxes on a 0.5 grid, turned a quarter like a snake's segments turning a corner, and a
  // capsule and a circle of the same size.
  Box("A", {0, 0});
  Box("Right", {0.5f, 0});
  auto* up = Box("Up", {0, 0.5f});
  up->transform()->SetRotation(90);
  Box("Diagonal", {0.5f, 0.5f});
  auto* cap = Shape<CapsuleCollider2D>("Cap", {-0.5f, 0});
  cap->size = {0.48f, 0.48f};
  auto* circle = Shape<CircleCollider2D>("Circle", {0, -0.5f});
  circle->radius = 0.24f;
  Step();
  EXPECT_TRUE(events.empty()) << events.front();
  EXPECT_EQ(physics().contactCount(), 0u);

  // Segments of one snake lie 0.3 apart and do overlap.
  Box("Close", {0.8f, 0});
  Step();
  EXPECT_EQ(Count("Close.trigger(Right)"), 1);
  EXPECT_EQ(physics().contactCount(), 1u);
}

// A collider wider than three cells is kept out of the cell grid; when it moves, the pieces near it are
// found by walking the few cells that hold anything and keeping those inside its bounds. Every cell of
// the bounds counts, the last column and the last row included.
TEST_F(PhysicsTest, AWideColliderMovedOntoStandingPiecesTouchesThemInEveryCellOfItsBounds) {
  // The wide box at the origin reaches from -4 to 4 (cells -9 to 7 of the 0.5 grid, more cells than
  // the pieces fill). Each unit piece overlaps it by 0.2 from one side or corner and lies in the outer
  // cells only: 4.3 is in cells 7 to 9, the wide box's last column or row.
  const float e = 4.3f;
  const std::pair<const char*, Vector2> standing[] = {
      {"LastColumn", {e, 0}},      {"LastRow", {0, e}},        {"TopRight", {e, e}},     {"FirstColumn", {-e, 0}},
      {"FirstRow", {0, -e}},       {"BottomLeft", {-e, -e}},   {"BottomRight", {e, -e}}, {"TopLeft", {-e, e}},
  };
  for (const auto& [name, at] : standing) Box(name, at, true, nullptr, {1, 1});
  // Just out of reach beyond the right side: no contact.
  Box("Beyond", {4.6f, 2}, true, nullptr, {1, 1});
  BoxCollider2D* wide = Box("Wide", {40, 40}, true, nullptr, {8, 8});
  Step();
  EXPECT_TRUE(events.empty());
  wide->transform()->SetPosition({0, 0});
  Step();
  for (const auto& [name, at] : standing) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Count(std::string("Wide.trigger(") + name + ")"), 1);
  }
  EXPECT_EQ(Count("Wide.trigger(Beyond)"), 0);
}

// The cells of a board are looked up by their place in a window over the occupied ones, cells far from it
// by their key; a mover that leaves the board, leaves behind more empty cells than the grid keeps and
// comes back is found alike everywhere.
TEST_F(PhysicsTest, PiecesOnTheBoardAndFarFromItAreFoundAlike) {
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y) Box("B" + std::to_string(x) + "_" + std::to_string(y), {x * 0.5f, y * 0.5f}, false);
  Box("Far", {3000.5f, 3}, false);
  BoxCollider2D* mover = Box("Mover", {-1, 3});
  Step();
  EXPECT_TRUE(events.empty());
  // A ray along row 6 meets its twelve pieces, then the far one.
  std::vector<RaycastHit2D> hits = Physics2D::RaycastAll({-2, 3}, {1, 0}, 4000);
  ASSERT_EQ(hits.size(), 14u);  // the mover, where the ray starts, included
  EXPECT_EQ(hits[0].collider, mover);
  for (int x = 0; x < 12; ++x)
    EXPECT_EQ(hits[static_cast<size_t>(x + 1)].collider->name(), "B" + std::to_string(x) + "_6");
  EXPECT_EQ(hits[13].collider->name(), "Far");
  EXPECT_EQ(Physics2D::OverlapPoint({2.5f, 2.5f})->name(), "B5_5");
  EXPECT_EQ(Physics2D::OverlapPoint({3000.5f, 3})->name(), "Far");

  // Along the row: each piece of it once, none of the rows beside it (0.02 apart).
  for (float x = -1; x <= 6.5f; x += 0.25f) {
    mover->transform()->SetPosition({x, 3});
    Step();
  }
  for (int x = 0; x < 12; ++x) EXPECT_EQ(Count("Mover.trigger(B" + std::to_string(x) + "_6)"), 1) << x;
  EXPECT_EQ(static_cast<int>(events.size()), 2 * 12);
  // Off to the far piece, on past it cell after cell (more cells than there are colliders are left
  // empty behind, and the grid drops them), and back onto the board.
  mover->transform()->SetPosition({3000.5f, 3});
  Step();
  EXPECT_EQ(Count("Mover.trigger(Far)"), 1);
  for (int k = 1; k <= 1200; ++k) {
    mover->transform()->SetPosition({3000.5f + static_cast<float>(k), 3});
    Step();
  }
  mover->transform()->SetPosition({0, 3});
  Step();
  EXPECT_EQ(Count("Mover.trigger(B0_6)"), 2);
  EXPECT_EQ(Count("Mover.trigger(Far)"), 1);
  EXPECT_EQ(physics().contactCount(), 1u);
  EXPECT_EQ(Physics2D::OverlapPoint({2.5f, 2.5f})->name(), "B5_5");
  EXPECT_EQ(Physics2D::RaycastAll({-2, 3}, {1, 0}, 4000).size(), 14u);
}

TEST_F(PhysicsTest, RotatedBoxesAndCapsulesOverlapByTheirRealShapes) {
  struct Case {
    const char* what;
    bool capsule;  // else a box of the same size
    Vector2 pos;
    float rotation;
    bool touch;
  };
  // The first shape is a unit box at the origin turned 45 degrees (corners at 0.707 on the axes, its
  // upper right edge on x + y = 0.707); the second is 0.4 wide and 2 tall, a capsule (round ends of
  // radius 0.2) or a box.
  const Case cases[] = {
      {"box corner into capsule side", true, {0.85f, 0}, 0, true},
      {"box corner short of capsule side", true, {0.95f, 0}, 0, false},
      {"bounds overlap, capsule apart", true, {0.8f, 1.2f}, 0, false},
      {"box's corner reaches where the capsule's end is rounded off", false, {0.7f, 1.2f}, 0, true},
      {"the capsule's rounded end misses there", true, {0.7f, 1.2f}, 0, false},
      {"capsule end reaches the corner above", true, {0, 1.65f}, 0, true},
      {"capsule end misses the corner above", true, {0, 1.75f}, 0, false},
      {"capsule lying along the edge, apart", true, {0.55f, 0.55f}, 45, false},
      {"capsule lying across the edge", true, {0.45f, 0.45f}, 45, true},
      {"turned boxes side by side, bounds overlap, apart", false, {1.1f, 0}, 45, false},
      {"turned boxes side by side, overlapping", false, {0.9f, 0}, 45, true},
      {"turned boxes 0.01 apart: no skin makes them touch", false, {0.50205f, 0.50205f}, 45, false},
  };
  for (const Case& c : cases) {
    MakeEngine();
    events.clear();
    Shape<BoxCollider2D>("Box", {0, 0}, 45);
    if (c.capsule)
      Shape<CapsuleCollider2D>("Other", c.pos, c.rotation)->size = {0.4f, 2};
    else
      Shape<BoxCollider2D>("Other", c.pos, c.rotation)->size = {0.4f, 2};
    Step();
    EXPECT_EQ(Count("Box.trigger(Other)"), c.touch ? 1 : 0) << c.what;
  }
}

TEST_F(PhysicsTest, PairRulesDecideTriggerOrCollisionOrNothing) {
  enum Body { None, Static, Kinematic, KinematicFull, Dynamic };
  struct Case {
    Body a;
    bool aTrigger;
    Body b;
    bool bTrigger;
    const char* expect;  // "trigger", "collision" or ""
  };
  const Case cases[] = {
      {None, false, None, false, ""},
      {None, true, None, false, "trigger"},
      {Static, false, Static, true, "trigger"},
      {Kinematic, false, Kinematic, false, ""},
      {Kinematic, false, Static, false, ""},
      {Kinematic, false, None, false, ""},
      {KinematicFull, false, None, false, "collision"},
      {KinematicFull, false, Kinematic, false, "collision"},
      {Dynamic, false, None, false, "collision"},
      {Static, false, Dynamic, false, "collision"},
      {Kinematic, true, Kinematic, false, "trigger"},
      {Dynamic, true, Dynamic, true, "trigger"},
  };
  auto addBody = [](GameObject* go, Body body) {
    if (body == None) return;
    auto* rb = go->AddComponent<Rigidbody2D>();
    rb->bodyType = body == Dynamic ? RigidbodyType2D::Dynamic
                   : body == Static ? RigidbodyType2D::Static
                                    : RigidbodyType2D::Kinematic;
    rb->useFullKinematicContacts = body == KinematicFull;
  };
  int row = 0;
  for (const Case& c : cases) {
    MakeEngine();
    events.clear();
    auto* a = Box("A", {0, 0}, c.aTrigger);
    auto* b = Box("B", {0.3f, 0}, c.bTrigger);
    addBody(a->gameObject(), c.a);
    addBody(b->gameObject(), c.b);
    Step();
    std::string kind = c.expect;
    std::vector<std::string> want;
    if (!kind.empty()) want = {"A." + kind + "(B)", "B." + kind + "(A)"};
    EXPECT_EQ(events, want) << "row " << row;
    ++row;
  }
}

TEST_F(PhysicsTest, SameObjectAndSameBodyNeverReport) {
  // Two overlapping colliders on one object.
  BoxCollider2D* first = Box("Twin", {0, 0});
  first->gameObject()->AddComponent<CircleCollider2D>()->isTrigger = true;
  // Two parts of one dynamic body, and an outsider overlapping both.
  GameObject* body = engine().tree().CreateGameObject("Body");
  body->AddComponent<Rigidbody2D>();
  body->transform()->SetPosition(Vector3(10, 0));
  Box("PartA", {10, 0}, false, body->transform());
  Box("PartB", {10.3f, 0}, false, body->transform());
  Step();
  EXPECT_TRUE(events.empty());

  Box("Outsider", {10.15f, 0.3f}, false);
  Step();
  EXPECT_EQ(Count("Outsider.collision(PartA)"), 1);
  EXPECT_EQ(Count("Outsider.collision(PartB)"), 1);
  EXPECT_EQ(Count("PartA.collision(Outsider)"), 1);
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(PhysicsTest, CollisionRecordNamesTheOtherSide) {
  BoxCollider2D* head = Box("Head", {0, 0}, false);
  head->gameObject()->AddComponent<Rigidbody2D>();
  BoxCollider2D* body = Box("Body", {0.4f, 0}, false);
  Step();
  const Collision2D& seen = head->GetComponent<ContactLog>()->lastCollision;
  EXPECT_EQ(seen.gameObject, body->gameObject());
  EXPECT_EQ(seen.collider, body);
  EXPECT_EQ(seen.otherCollider, head);
  EXPECT_NEAR(seen.point.x, 0.2f, 1e-5f);  // middle of the overlap
  EXPECT_EQ(body->GetComponent<ContactLog>()->lastCollision.collider, head);
}

TEST_F(PhysicsTest, BodyAddedLaterTurnsSolidsIntoCollisions) {
  Box("A", {0, 0}, false);
  BoxCollider2D* b = Box("B", {5, 0}, false);
  Step();
  GameObject* holder = engine().tree().CreateGameObject("Holder");
  holder->AddComponent<Rigidbody2D>();
  b->transform()->SetParent(holder->transform());
  b->transform()->SetPosition(Vector3(0.3f, 0));
  Step();
  EXPECT_EQ(Count("A.collision(B)"), 1);
}

TEST_F(PhysicsTest, ChildColliderFollowsItsParent) {
  GameObject* snake = engine().tree().CreateGameObject("Snake");
  snake->transform()->SetPosition(Vector3(-5, 0));
  BoxCollider2D* seg = Box("Segment", {-5, 1}, true, snake->transform());
  Box("Target", {0, 1});
  Step();
  EXPECT_EQ(Physics2D::OverlapPoint({-5, 1}), seg);

  snake->transform()->SetPosition(Vector3(0.1f, 0));  // only the parent moves
  Step();
  EXPECT_EQ(Count("Segment.trigger(Target)"), 1);
  EXPECT_NE(Physics2D::OverlapPoint({0.3f, 1}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({-5, 1}), nullptr);

  // A turn of the parent swings the child around it.
  snake->transform()->SetPosition(Vector3(0, 0));
  snake->transform()->SetRotation(90);
  Step();
  EXPECT_EQ(Physics2D::OverlapPoint({-1, 0}), seg);

  // The parent moves under another board (keeping its local place) and the old board is destroyed,
  // both after this frame's physics step (from the main-thread queue), so the next step meets a parent
  // that is gone: the segment follows the new board and nothing reads the old one.
  GameObject* oldBoard = engine().tree().CreateGameObject("OldBoard");
  GameObject* newBoard = engine().tree().CreateGameObject("NewBoard");
  newBoard->transform()->SetPosition(Vector3(20, 0));
  snake->transform()->SetParent(oldBoard->transform());
  Step();
  EXPECT_EQ(Physics2D::OverlapPoint({-1, 0}), seg);
  engine().PostToMainThread([&] {
    snake->transform()->SetParent(newBoard->transform(), false);
    engine().tree().Destroy(oldBoard);
  });
  Step(2);
  EXPECT_EQ(Physics2D::OverlapPoint({19, 0}), seg);
  EXPECT_EQ(Physics2D::OverlapPoint({-1, 0}), nullptr);
  // A move two levels up reaches it too.
  newBoard->transform()->SetPosition(Vector3(30, 0));
  Step();
  EXPECT_EQ(Physics2D::OverlapPoint({29, 0}), seg);
}

TEST_F(PhysicsTest, DisablingEndsContactsAtOnceAndReenablingReportsAgain) {
  BoxCollider2D* a = Box("A", {0, 0});
  BoxCollider2D* b = Box("B", {0.3f, 0});
  Step();
  EXPECT_TRUE(physics().IsTouching(*a, *b));
  a->SetEnabled(false);
  EXPECT_FALSE(physics().IsTouching(*a, *b));
  EXPECT_EQ(physics().contactCount(), 0u);
  EXPECT_EQ(a->proxyId, -1);
  Step();
  a->SetEnabled(true);
  Step();
  EXPECT_EQ(Count("A.trigger(B)"), 2);
  // Same through deactivating the object.
  b->gameObject()->SetActive(false);
  EXPECT_EQ(physics().contactCount(), 0u);
  b->gameObject()->SetActive(true);
  Step();
  EXPECT_EQ(Count("B.trigger(A)"), 3);
}

TEST_F(PhysicsTest, ShapeChangesWithoutMovingAreNoticed) {
  BoxCollider2D* grow = Box("Grow", {0, 0}, true, nullptr, {0.1f, 0.1f});
  Box("Near", {0.5f, 0});
  Step();
  EXPECT_TRUE(events.empty());
  grow->size = {1, 1};
  Step();
  EXPECT_EQ(Count("Grow.trigger(Near)"), 1);
  grow->offset = {-2, 0};
  Step();
  EXPECT_EQ(physics().contactCount(), 0u);
  EXPECT_EQ(Physics2D::OverlapPoint({-2, 0}), grow);
}

namespace {

// On contact: destroys the other object, or disables its own collider, or deactivates its object.
class Reaction : public Behaviour<Reaction> {
 public:
  enum What { DestroyOther, DisableSelf, DeactivateSelf } what = DestroyOther;
  int calls = 0;
  void OnTriggerEnter2D(Collider2D& other) override {
    ++calls;
    if (what == DestroyOther) Destroy(other.gameObject());
    if (what == DisableSelf) GetComponent<Collider2D>()->SetEnabled(false);
    if (what == DeactivateSelf) gameObject()->SetActive(false);
  }
};

}  // namespace

TEST_F(PhysicsTest, HookThatDestroysTheOtherStopsFurtherCalls) {
  // Victim overlaps both hunters; the first hunter's hook destroys it.
  BoxCollider2D* hunter = Box("Hunter", {0, 0});
  auto* reaction = hunter->gameObject()->AddComponent<Reaction>();
  BoxCollider2D* victim = Box("Victim", {0.3f, 0});
  Box("Hunter2", {0.6f, 0});
  Ref<GameObject> victimRef(victim->gameObject());
  Step();
  EXPECT_EQ(reaction->calls, 1);
  EXPECT_FALSE(victimRef);
  EXPECT_EQ(Count("Victim.trigger(Hunter)"), 0);
  EXPECT_EQ(Count("Victim.trigger(Hunter2)"), 0);
  EXPECT_EQ(Count("Hunter2.trigger(Victim)"), 0);
  EXPECT_EQ(physics().colliderCount(), 2);
  EXPECT_EQ(physics().contactCount(), 0u);
  Step(2);
  EXPECT_EQ(reaction->calls, 1);
  EXPECT_EQ(Count("Hunter.trigger(Victim)"), 1);  // its log component came before the reaction
  EXPECT_EQ(Physics2D::OverlapPoint({0.3f, 0}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), hunter);
}

TEST_F(PhysicsTest, HooksThatDisableOrDeactivateThemselvesEndTheirContacts) {
  for (auto what : {Reaction::DisableSelf, Reaction::DeactivateSelf}) {
    MakeEngine();
    events.clear();
    // The reaction comes before the object's log, so the log must not hear of the contact at all.
    GameObject* self = engine().tree().CreateGameObject("Self");
    self->AddComponent<BoxCollider2D>()->size = {0.48f, 0.48f};
    self->GetComponent<BoxCollider2D>()->isTrigger = true;
    auto* reaction = self->AddComponent<Reaction>();
    reaction->what = what;
    Listen(self);
    Box("Left", {-0.3f, 0});
    Box("Right", {0.3f, 0});
    Step(2);
    // The first contact's hook switched it off: no second contact, no call to the later components of
    // the object, and the others are not told about a collider that is gone.
    EXPECT_EQ(reaction->calls, 1);
    EXPECT_EQ(Count("Self.trigger(Left)") + Count("Self.trigger(Right)"), 0);
    EXPECT_EQ(Count("Left.trigger(Self)") + Count("Right.trigger(Self)"), 0);
    EXPECT_EQ(physics().contactCount(), 0u);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  }
}

TEST_F(PhysicsTest, CopiesRegisterOnTheirOwnAndDestroyingLeavesNoTrace) {
  BoxCollider2D* original = Box("Original", {0, 0});
  GameObject* copy = engine().tree().Instantiate(*original->gameObject(), Vector3(5, 0), 0);
  auto* copied = copy->GetComponent<BoxCollider2D>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->proxyId, -1);
  EXPECT_NE(copied->proxyId, original->proxyId);
  EXPECT_EQ(Physics2D::OverlapPoint({5, 0}), copied);

  // From a template: inactive outside the scene until copied into it.
  GameObject* tmpl = engine().tree().CreateTemplate("Segment");
  tmpl->AddComponent<CircleCollider2D>()->radius = 0.24f;
  EXPECT_EQ(tmpl->GetComponent<Collider2D>()->proxyId, -1);
  GameObject* seg = engine().tree().Instantiate(*tmpl, Vector3(-5, 0), 0);
  EXPECT_EQ(Physics2D::OverlapPoint({-5, 0}), seg->GetComponent<Collider2D>());

  engine().tree().Destroy(original->gameObject());
  Step();
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({5, 0}), copied);
  EXPECT_EQ(physics().colliderCount(), 2);
  engine().tree().Destroy(copied);
  Step();
  EXPECT_EQ(Physics2D::OverlapPoint({5, 0}), nullptr);
  EXPECT_EQ(physics().colliderCount(), 1);
}

TEST_F(PhysicsTest, NonFinitePositionIsReportedOnceAndIgnored) {
  BoxCollider2D* bad = Box("Bad", {0, 0});
  Box("Other", {0.3f, 0});
  Step();
  EXPECT_EQ(physics().contactCount(), 1u);
  bad->transform()->SetPosition(Vector3(NAN, 0));
  Step(3);
  EXPECT_EQ(physics().contactCount(), 0u);
  int warnings = 0;
  for (auto& l : log_.lines())
    if (l.level == Log::Level::Warning && l.text.find("Collider on Bad") == 0) ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(Physics2D::RaycastAll({-5, 0}, {1, 0}, 10).size() == 1);
  bad->transform()->SetPosition(Vector3(0, 0));
  Step();
  EXPECT_EQ(Count("Bad.trigger(Other)"), 2);
}

TEST_F(PhysicsTest, BodiesStartingAsleepStackedOnOneCellNeverPairUntilOneMoves) {
  // Forty kinematic snakes with full contacts, all on the same spot: standing, none of them pairs.
  std::vector<BoxCollider2D*> stack;
  for (int i = 0; i < 40; ++i) {
    GameObject* snake = engine().tree().CreateGameObject("Snake" + std::to_string(i));
    auto* body = snake->AddComponent<Rigidbody2D>();
    body->bodyType = RigidbodyType2D::Kinematic;
    body->useFullKinematicContacts = true;
    body->sleepMode = RigidbodySleepMode2D::StartAsleep;
    stack.push_back(Box("Seg" + std::to_string(i), {0, 0}, false, snake->transform()));
    // Placed after the collider registered, as a board build does: still where it appeared.
    stack.back()->transform()->SetPosition(Vector3(0.01f, 0));
  }
  Step(2);
  EXPECT_EQ(physics().contactCount(), 0u);
  EXPECT_TRUE(events.empty());

  // A collider without a body appearing on the stack pairs with every one of them.
  BoxCollider2D* probe = Box("Probe", {0, 0}, true);
  Step();
  EXPECT_EQ(physics().contactCount(), 40u);
  EXPECT_EQ(Count("Probe.trigger(Seg7)"), 1);
  probe->SetEnabled(false);

  // One snake moves a little: it pairs with the other 39, once each, and they with nothing else.
  events.clear();
  stack[5]->transform()->parent()->SetPosition(Vector3(0.05f, 0));
  Step();
  EXPECT_EQ(physics().contactCount(), 39u);
  EXPECT_EQ(Count("Seg5.collision(Seg6)"), 1);
  EXPECT_EQ(Count("Seg6.collision(Seg5)"), 1);
  EXPECT_EQ(events.size(), 78u);
  EXPECT_TRUE(physics().IsTouching(*stack[5], *stack[0]));
  EXPECT_FALSE(physics().IsTouching(*stack[1], *stack[0]));
  // It moves away: every pair ends, and moving back reports them again.
  stack[5]->transform()->parent()->SetPosition(Vector3(3, 0));
  Step();
  EXPECT_EQ(physics().contactCount(), 0u);
  stack[5]->transform()->parent()->SetPosition(Vector3(0, 0));
  Step();
  EXPECT_EQ(Count("Seg5.collision(Seg6)"), 2);
  // Moved and destroyed in the same frame: nothing of it stays behind.
  stack[5]->transform()->SetPosition(Vector3(0.2f, 0));
  engine().tree().Destroy(stack[5]->transform()->parent()->gameObject());
  Step();
  EXPECT_EQ(physics().contactCount(), 0u);
  EXPECT_EQ(physics().colliderCount(), 39 + 1 - 1);  // the disabled probe is not registered
}

TEST_F(PhysicsTest, OnlyWhatChangedIsSyncedAndEveryWayOfChangingIsSeen) {
  // Each row changes a transform one way between two steps and expects the query to follow.
  GameObject* parent = engine().tree().CreateGameObject("Parent");
  BoxCollider2D* child = Box("Child", {0, 0}, true, parent->transform());
  BoxCollider2D* other = Box("Other", {5, 5});
  Step();
  struct Case {
    const char* what;
    std::function<void()> change;
    Vector2 now;  // where the child's shape is afterwards
  };
  const Case cases[] = {
      {"local position", [&] { child->transform()->SetLocalPosition({1, 0, 0}); }, {1, 0}},
      {"parent position", [&] { parent->transform()->SetPosition({0, 2, 0}); }, {1, 2}},
      {"parent rotation", [&] { parent->transform()->SetRotation(90); }, {0, 3}},
      {"parent scale", [&] { parent->transform()->SetLocalScale({2, 2, 1}); }, {0, 4}},
      {"new parent", [&] { child->transform()->SetParent(nullptr, false); }, {1, 0}},
      {"offset", [&] { child->offset = {0, 1}; }, {1, 1}},
  };
  for (const Case& c : cases) {
    c.change();
    Step();
    EXPECT_EQ(Physics2D::OverlapPoint(c.now), child) << c.what;
  }
  // Setting the same value again is no change: the other collider's pair state is untouched.
  other->transform()->SetPosition(Vector3(1, 1));
  Step();
  EXPECT_TRUE(physics().IsTouching(*child, *other));
  child->transform()->SetPosition(child->transform()->position());
  Step();
  EXPECT_EQ(Count("Child.trigger(Other)"), 1);
}

// A shape setting assigned the value it holds, bit for bit, tells the physics layer nothing (no frame
// compares every collider for it); any other value does, a size going from 0 to -0 included, and a box
// that really grew meets what it now reaches.
TEST_F(PhysicsTest, ReassigningASettingsOwnValueIsNoEdit) {
  BoxCollider2D* a = Box("A", {0, 0});
  Box("B", {1, 0});
  Step();
  const uint64_t before = physics::shapeEdits.load();
  a->size = Vector2{0.48f, 0.48f};
  a->isTrigger = true;
  a->offset = Vector2{};
  EXPECT_EQ(physics::shapeEdits.load(), before);
  a->offset = Vector2{-0.0f, 0.0f};
  EXPECT_EQ(physics::shapeEdits.load(), before + 1);
  a->size = Vector2{1.6f, 0.48f};
  EXPECT_EQ(physics::shapeEdits.load(), before + 2);
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"A.trigger(B)", "B.trigger(A)"}));
}
