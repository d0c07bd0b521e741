// The level generator: level bands, the shape of every generated snake over many seeded runs, the
// order it draws from the shared random source, its single steps, and its single instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "../TestSupport.h"
#include "Scripts/LevelGenerator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

// Reaches the generator's private steps so tests can set up the occupancy they need.
struct LevelGeneratorProbe {
  using Occupancy = LevelGenerator::Occupancy;
  static Occupancy Free(int w, int h) { return Occupancy(w, std::vector<bool>(h, false)); }
  static std::optional<Arrow> Single(LevelGenerator& g, int w, int h, Occupancy& occupied) {
    return g.GenerateSingleSnake(w, h, occupied);
  }
  static std::vector<GridPosition> Edges(int w, int h, const Occupancy& occupied) {
    return LevelGenerator::GetUnoccupiedEdgeUnder(w, h, occupied);
  }
  static std::vector<GridPosition> Neighbours(GridPosition p, int w, int h, const Occupancy& occupied) {
    return LevelGenerator::GetUnoccupiedNeighbors(p, w, h, occupied);
  }
};

namespace {

using Probe = LevelGeneratorProbe;

struct BandCase {
  int level;
  int baseWidth;  // the width is this or one more
  int height;
  int attempts;
};

const BandCase kBands[] = {
    {1, 5, 6, 3},       {12, 5, 6, 3},      {850, 5, 6, 3},     {851, 5, 6, 3},    {900, 5, 6, 3},
    {901, 6, 7, 4},     {1000, 6, 7, 4},    {1001, 6, 8, 5},    {1500, 6, 8, 5},   {1501, 7, 9, 6},
    {2000, 7, 9, 6},    {2001, 8, 10, 7},   {50000, 8, 10, 7},
};

bool OnBorder(GridPosition p, int w, int h) { return p.x == 0 || p.y == 0 || p.x == w - 1 || p.y == h - 1; }

// Draws a generation of `level` takes when every attempt yields a snake: r, then per snake its start,
// its step count, one per step taken and its colour.
int DrawsFor(const LevelData& level) {
  int draws = 1;
  for (const Arrow& a : level.arrows) draws += 3 + static_cast<int>(a.nodes.size()) - 1;
  return draws;
}

}  // namespace

TEST(LevelGenerator, EveryBandMakesWellFormedLevelsOverManySeeds) {
  LevelGenerator generator;
  for (const BandCase& band : kBands) {
    SCOPED_TRACE("level " + std::to_string(band.level));
    std::set<int> widths;
    size_t snakesSeen = 0;
    for (uint32_t seed = 0; seed < 300; ++seed) {
      eng::Random::InitState(seed * 7919u + static_cast<uint32_t>(band.level));
      const LevelData level = generator.GenerateLevel(band.level);
      ASSERT_TRUE(level.size);
      const int w = level.size->x, h = level.size->y;
      EXPECT_TRUE(w == band.baseWidth || w == band.baseWidth + 1) << w;
      EXPECT_EQ(h, band.height);
      widths.insert(w);
      EXPECT_EQ(level.name, "Level " + std::to_string(band.level));
      EXPECT_EQ(level.timeLimit, 300);
      EXPECT_TRUE(level.wayBlockers.empty());
      EXPECT_TRUE(level.blackHoles.empty());
      EXPECT_TRUE(level.portals.empty());
      ASSERT_LE(level.arrows.size(), static_cast<size_t>(band.attempts));
      snakesSeen += level.arrows.size();

      std::set<std::pair<int, int>> taken;
      for (const Arrow& arrow : level.arrows) {
        ASSERT_GE(arrow.nodes.size(), 2u);
        ASSERT_LE(arrow.nodes.size(), 7u);
        EXPECT_GE(arrow.color, 1);
        EXPECT_LE(arrow.color, 5);
        for (size_t i = 0; i < arrow.nodes.size(); ++i) {
          const GridPosition& n = arrow.nodes[i];
          EXPECT_TRUE(n.x >= 0 && n.x < w && n.y >= 0 && n.y < h) << n.x << "," << n.y;
          EXPECT_TRUE(taken.insert({n.x, n.y}).second) << "cell used twice: " << n.x << "," << n.y;
          if (i > 0) {
            const GridPosition& prev = arrow.nodes[i - 1];
            EXPECT_EQ(std::abs(n.x - prev.x) + std::abs(n.y - prev.y), 1) << "not orthogonal neighbours";
          }
        }
        EXPECT_TRUE(OnBorder(arrow.nodes.back(), w, h)) << "head off the border";
        std::string why;
        EXPECT_TRUE(ValidateArrow(arrow, *level.size, &why)) << why;
      }
      std::string why;
      EXPECT_TRUE(ValidateLevel(level, &why)) << why;
    }
    EXPECT_EQ(widths.size(), 2u) << "both widths of the band occur";
    EXPECT_GT(snakesSeen, 300u * band.attempts * 9 / 10) << "almost every attempt yields a snake";
  }
}

TEST(LevelGenerator, SameSeedSameLevelAndDrawsInTheListedOrder) {
  LevelGenerator generator;
  int checked = 0;
  std::set<std::string> layouts;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    eng::Random::InitState(seed);
    const int r = eng::Random::Range(0, 2);  // the first draw decides the width
    eng::Random::InitState(seed);
    const LevelData a = generator.GenerateLevel(2001);
    const int after = eng::Random::Range(0, 1 << 30);
    eng::Random::InitState(seed);
    const LevelData b = generator.GenerateLevel(2001);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size->x, 8 + r);

    std::string layout;
    for (const Arrow& arrow : a.arrows)
      for (const GridPosition& n : arrow.nodes) layout += std::to_string(n.x) + "," + std::to_string(n.y) + ";";
    layouts.insert(layout);

    // With every attempt successful, the draw count follows from the level alone: skipping that many
    // draws from the same seed must land on the same next value.
    if (a.arrows.size() != 7) continue;
    eng::Random::InitState(seed);
    for (int i = 0; i < DrawsFor(a); ++i) eng::Random::Range(0, 2);
    EXPECT_EQ(eng::Random::Range(0, 1 << 30), after) << "seed " << seed;
    ++checked;
  }
  EXPECT_GT(checked, 50);
  EXPECT_GT(layouts.size(), 190u) << "different seeds give different layouts";
}

TEST(LevelGenerator, BorderCellsAndNeighboursInTheirOrder) {
  auto occupied = Probe::Free(5, 6);
  auto edges = Probe::Edges(5, 6, occupied);
  ASSERT_EQ(edges.size(), 18u) << "each border cell of 5 x 6 once";
  const std::vector<GridPosition> head = {{0, 0}, {0, 5}, {1, 0}, {1, 5}};
  EXPECT_EQ(std::vector<GridPosition>(edges.begin(), edges.begin() + 4), head);
  EXPECT_EQ(edges[10], (GridPosition{0, 1}));
  EXPECT_EQ(edges[11], (GridPosition{4, 1}));
  EXPECT_EQ(edges.back(), (GridPosition{4, 4}));
  std::set<std::pair<int, int>> distinct;
  for (auto e : edges) {
    EXPECT_TRUE(OnBorder(e, 5, 6));
    distinct.insert({e.x, e.y});
  }
  EXPECT_EQ(distinct.size(), edges.size());

  occupied[0][0] = occupied[4][3] = true;
  edges = Probe::Edges(5, 6, occupied);
  EXPECT_EQ(edges.size(), 16u);
  EXPECT_EQ(edges[0], (GridPosition{0, 5}));

  // Above, below, right, left; off-grid and taken cells left out.
  occupied = Probe::Free(5, 6);
  EXPECT_EQ(Probe::Neighbours({2, 2}, 5, 6, occupied),
            (std::vector<GridPosition>{{2, 3}, {2, 1}, {3, 2}, {1, 2}}));
  EXPECT_EQ(Probe::Neighbours({0, 0}, 5, 6, occupied), (std::vector<GridPosition>{{0, 1}, {1, 0}}));
  EXPECT_EQ(Probe::Neighbours({4, 5}, 5, 6, occupied), (std::vector<GridPosition>{{4, 4}, {3, 5}}));
  occupied[2][3] = true;
  EXPECT_EQ(Probe::Neighbours({2, 2}, 5, 6, occupied), (std::vector<GridPosition>{{2, 1}, {3, 2}, {1, 2}}));
}

TEST(LevelGenerator, SingleSnakeWalksFromItsHeadAndGivesBackADeadStart) {
  LevelGenerator generator;
  // Everything taken but a corridor: (0, 0) and (1, 0) on the border, then (1, 1), (2, 1), (3, 1) inside.
  // A walk that starts at (0, 0) has one way to go at every step and ends at (3, 1) at the latest.
  auto occupied = Probe::Free(5, 6);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 6; ++y) occupied[x][y] = true;
  for (GridPosition p : {GridPosition{0, 0}, GridPosition{1, 0}, GridPosition{1, 1}, GridPosition{2, 1},
                         GridPosition{3, 1}})
    occupied[p.x][p.y] = false;
  int forced = 0;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    auto occ = occupied;
    eng::Random::InitState(seed);
    auto arrow = Probe::Single(generator, 5, 6, occ);
    ASSERT_TRUE(arrow);
    EXPECT_GE(arrow->color, 1);
    EXPECT_LE(arrow->color, 5);
    for (const GridPosition& n : arrow->nodes) EXPECT_TRUE(occ[n.x][n.y]) << "taken cells are marked";
    if (arrow->nodes.back() == GridPosition{0, 0}) {
      // Reversed: the walk's start is the head, so the nodes run back along the corridor.
      const std::vector<GridPosition> full = {{3, 1}, {2, 1}, {1, 1}, {1, 0}, {0, 0}};
      ASSERT_GE(arrow->nodes.size(), 4u) << "3 to 6 steps, at least 3 possible here";
      EXPECT_EQ(arrow->nodes, std::vector<GridPosition>(full.end() - arrow->nodes.size(), full.end()));
      ++forced;
    }
  }
  EXPECT_GT(forced, 5);

  // A start cell with no free neighbour yields no snake, draws no colour and is free again.
  auto dead = Probe::Free(5, 6);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 6; ++y) dead[x][y] = !(x == 0 && y == 0);
  eng::Random::InitState(99);
  EXPECT_FALSE(Probe::Single(generator, 5, 6, dead));
  EXPECT_FALSE(dead[0][0]);
  const int after = eng::Random::Range(0, 1 << 30);
  eng::Random::InitState(99);
  eng::Random::Range(0, 1);  // start index
  eng::Random::Range(3, 7);  // step count
  EXPECT_EQ(eng::Random::Range(0, 1 << 30), after) << "two draws, no colour";

  // No free border cell at all: nothing is drawn and nothing changes.
  auto full = Probe::Free(5, 6);
  for (auto e : Probe::Edges(5, 6, full)) full[e.x][e.y] = true;
  const auto before = full;
  eng::Random::InitState(5);
  EXPECT_FALSE(Probe::Single(generator, 5, 6, full));
  EXPECT_EQ(full, before);
  const int next = eng::Random::Range(0, 1 << 30);
  eng::Random::InitState(5);
  EXPECT_EQ(eng::Random::Range(0, 1 << 30), next);
}

class LevelGeneratorInstance : public testsupport::EngineTest {};

TEST_F(LevelGeneratorInstance, FindsOrCreatesOneKeptAliveGenerator) {
  engine();
  LevelGenerator* created = LevelGenerator::Instance();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->gameObject()->name(), "LevelGenerator");
  EXPECT_EQ(LevelGenerator::Instance(), created);
  EXPECT_EQ(engine().tree().FindObjectsOfType<LevelGenerator>().size(), 1u);

  // It survives a scene change; an ordinary object does not.
  eng::Ref<eng::GameObject> other = engine().tree().CreateGameObject("Other");
  engine().UnloadSceneObjects();
  Step(1);
  EXPECT_FALSE(other);
  EXPECT_EQ(LevelGenerator::Instance(), created);

  // A new engine (a new run) starts without one, and one placed in the scene is found, not duplicated.
  MakeEngine();
  eng::GameObject* go = engine().tree().CreateGameObject("SceneGenerator");
  LevelGenerator* placed = go->AddComponent<LevelGenerator>();
  EXPECT_EQ(LevelGenerator::Instance(), placed);
  EXPECT_EQ(engine().tree().FindObjectsOfType<LevelGenerator>().size(), 1u);
  eng::Random::InitState(3);
  LevelData level = LevelGenerator::Instance()->GenerateLevel(851);
  EXPECT_EQ(level.name, "Level 851");
}
