// Physics cost on a full board: 6,000 segment boxes of 0.48 x 0.48 on a 0.5 grid (300 snakes of 20
// segments under one board object), of which 200 (ten snakes) move every frame; plus 1,000 point
// queries and 1,000 ray casts against the same board. The same moving board also runs in a plain
// Box2D b2World (sensor boxes without skin; standing pieces on static bodies, moving ones on dynamic
// bodies placed with SetTransform) so the two can be compared side by side; BM_SameWorkload checks
// that both see the same contact begins over the same frames.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsService.h"

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 60;
constexpr int kSegments = 20;
constexpr float kSpacing = 0.5f;

struct Board {
  eng::Engine engine;
  std::vector<eng::Transform*> segments;  // snake by snake
  std::vector<eng::Transform*> movers;
  std::vector<eng::Vector3> moverHome;

  explicit Board(int movingSnakes) {
    eng::Log::SetConsoleEnabled(false);
    eng::GameObject* board = engine.tree().CreateGameObject("Board");
    int snakes = kColumns * kRows / kSegments;
    for (int s = 0; s < snakes; ++s) {
      int row = s / (kColumns / kSegments);
      int col0 = (s % (kColumns / kSegments)) * kSegments;
      eng::GameObject* snake = engine.tree().CreateGameObject("Snake_" + std::to_string(s), board->transform());
      for (int i = 0; i < kSegments; ++i) {
        eng::GameObject* seg = engine.tree().CreateGameObject("Segment", snake->transform());
        seg->transform()->SetLocalPosition({(col0 + i) * kSpacing, row * kSpacing, 0});
        auto* box = seg->AddComponent<eng::BoxCollider2D>();
        box->size = {0.48f, 0.48f};
        box->isTrigger = true;
        segments.push_back(seg->transform());
      }
    }
    // Moving snakes spread over the board, every 30th one.
    for (int m = 0; m < movingSnakes; ++m)
      for (int i = 0; i < kSegments; ++i) {
        eng::Transform* t = segments[static_cast<size_t>((m * 30 % snakes) * kSegments + i)];
        movers.push_back(t);
        moverHome.push_back(t->localPosition());
      }
    physics().OnPhysics();  // first sync and contact pass outside the timing
  }
  eng::PhysicsService& physics() { return engine.services().Get<eng::PhysicsService>(); }

  // Running snakes sway across their neighbours' rows, so contacts begin and end all the time.
  void MoveFrame(long frame) {
    float dy = 0.3f * std::sin(static_cast<float>(frame) * 0.2f);
    float dx = 0.05f * static_cast<float>(frame % 7);
    for (size_t i = 0; i < movers.size(); ++i)
      movers[i]->SetLocalPosition({moverHome[i].x + dx, moverHome[i].y + dy, 0});
  }
};

void BM_PhysicsFrame(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)));
  long frame = 0;
  size_t contacts = 0;
  for (auto _ : state) {
    board.MoveFrame(++frame);
    board.physics().OnPhysics();
    contacts += board.physics().contactCount();
  }
  state.counters["colliders"] = static_cast<double>(board.physics().colliderCount());
  state.counters["moving"] = static_cast<double>(board.movers.size());
  state.counters["touching_pairs_avg"] = static_cast<double>(contacts) / static_cast<double>(frame);
}
BENCHMARK(BM_PhysicsFrame)->Arg(10)->Arg(0)->ArgName("moving_snakes")->Unit(benchmark::kMicrosecond);

// The board above in a b2World.
struct Box2DBoard : b2ContactListener {
  b2World world{b2Vec2(0, 0)};
  std::vector<b2Body*> movers;
  std::vector<b2Vec2> moverHome;
  long begins = 0;

  explicit Box2DBoard(int movingSnakes) {
    world.SetContactListener(this);
    int snakes = kColumns * kRows / kSegments;
    std::vector<bool> moving(static_cast<size_t>(snakes), false);
    for (int m = 0; m < movingSnakes; ++m) moving[static_cast<size_t>(m * 30 % snakes)] = true;
    for (int s = 0; s < snakes; ++s) {
      int row = s / (kColumns / kSegments);
      int col0 = (s % (kColumns / kSegments)) * kSegments;
      for (int i = 0; i < kSegments; ++i) {
        b2BodyDef def;
        def.type = moving[static_cast<size_t>(s)] ? b2_dynamicBody : b2_staticBody;
        def.gravityScale = 0;
        def.allowSleep = false;  // a sleeping body placed by SetTransform would stop updating its contacts
        def.position.Set((col0 + i) * kSpacing, row * kSpacing);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.24f, 0.24f);
        box.m_radius = 0;  // no skin, like ours: boxes 0.02 apart do not touch
        b2FixtureDef fd;
        fd.shape = &box;
        fd.isSensor = true;
        body->CreateFixture(&fd);
        if (moving[static_cast<size_t>(s)]) {
          movers.push_back(body);
          moverHome.push_back(def.position);
        }
      }
    }
    world.Step(1.0f / 60.0f, 8, 3);  // first pass outside the timing
  }
  void BeginContact(b2Contact*) override { ++begins; }
  // The same sway as Board::MoveFrame.
  void Frame(long frame) {
    float dy = 0.3f * std::sin(static_cast<float>(frame) * 0.2f);
    float dx = 0.05f * static_cast<float>(frame % 7);
    for (size_t i = 0; i < movers.size(); ++i)
      movers[i]->SetTransform(b2Vec2(moverHome[i].x + dx, moverHome[i].y + dy), 0);
    world.Step(1.0f / 60.0f, 8, 3);
  }
};

void BM_Box2DWorldFrame(benchmark::State& state) {
  Box2DBoard board(static_cast<int>(state.range(0)));
  long frame = 0;
  for (auto _ : state) board.Frame(++frame);
  state.counters["bodies"] = static_cast<double>(board.world.GetBodyCount());
  state.counters["moving"] = static_cast<double>(board.movers.size());
}
BENCHMARK(BM_Box2DWorldFrame)->Arg(10)->Arg(0)->ArgName("moving_snakes")->Unit(benchmark::kMicrosecond);

// Both boards over the same 600 frames: the contact begins must agree, or the comparison is void.
void BM_SameWorkload(benchmark::State& state) {
  long ours = 0, theirs = 0;
  for (auto _ : state) {
    Board board(10);
    Box2DBoard b2(10);
    long before = board.physics().contactBegins(), b2Before = b2.begins;
    for (long frame = 1; frame <= 600; ++frame) {
      board.MoveFrame(frame);
      board.physics().OnPhysics();
      b2.Frame(frame);
    }
    ours = board.physics().contactBegins() - before;
    theirs = b2.begins - b2Before;
  }
  state.counters["begins_ours"] = static_cast<double>(ours);
  state.counters["begins_b2world"] = static_cast<double>(theirs);
  if (ours != theirs || ours == 0)
    std::fprintf(stderr, "contact begins: ours %ld, b2World %ld\n", ours, theirs);
  if (ours != theirs || ours == 0) state.SkipWithError("the two workloads saw different contact begins");
}
BENCHMARK(BM_SameWorkload)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_1000PointQueries(benchmark::State& state) {
  Board board(0);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-0.5f, kColumns * kSpacing), y(-0.5f, kRows * kSpacing);
  std::vector<eng::Vector2> points(1000);
  for (auto& p : points) p = {x(rng), y(rng)};
  long found = 0;
  for (auto _ : state)
    for (const auto& p : points) found += board.physics().OverlapPoint(p) != nullptr;
  state.counters["hit_ratio"] = static_cast<double>(found) / (1000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_1000PointQueries)->Unit(benchmark::kMicrosecond);

void BM_1000RayCasts(benchmark::State& state) {
  Board board(0);
  float length = static_cast<float>(state.range(0));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> x(0, kColumns * kSpacing), y(0, kRows * kSpacing);
  std::uniform_int_distribution<int> dir(0, 7);
  // The eight directions a snake's head can face.
  const eng::Vector2 dirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7071f, 0.7071f}, {-0.7071f, 0.7071f},
                                {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}};
  struct Ray {
    eng::Vector2 origin, direction;
  };
  std::vector<Ray> rays(1000);
  for (auto& r : rays) r = {{x(rng), y(rng)}, dirs[dir(rng)]};
  std::vector<eng::RaycastHit2D> hits;
  long total = 0;
  for (auto _ : state)
    for (const auto& r : rays) {
      board.physics().RaycastAll(r.origin, r.direction, length, hits);
      total += static_cast<long>(hits.size());
    }
  state.counters["hits_per_ray"] = static_cast<double>(total) / (1000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_1000RayCasts)->Arg(3)->Arg(10)->Arg(40)->ArgName("length")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
