/*
 * Builds a level as a grid size plus a list of snakes that share no cell. GenerateLevel picks the
 * band and passes one occupancy grid through a fixed number of attempts; each snake marks the
 * cells it takes, so later ones walk around it. A failed attempt is not retried, so a level can
 * hold fewer snakes than its band has attempts. Reordering the random draws changes what a given
 * seed yields.
 */
#include "LevelGenerator.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

eng::Ref<LevelGenerator> LevelGenerator::instance;

LevelGenerator* LevelGenerator::Instance() {
  if (instance) return instance.get();
  if (!eng::Engine::HasCurrent()) return nullptr;
  if (LevelGenerator* found = eng::FindObjectOfType<LevelGenerator>()) {
    instance = found;
    return found;
  }
  eng::GameObject* go = eng::CreateGameObject("LevelGenerator");
  LevelGenerator* created = go->AddComponent<LevelGenerator>();
  eng::DontDestroyOnLoad(go);
  instance = created;
  return created;
}

// The first matching limit wins, so 900 is in the first band and 901 in the second. Level 950 with
// r = 1 gives a grid 7 wide and 7 high with 4 attempts.
LevelGenerator::Band LevelGenerator::BandFor(int levelIndex, int r) {
  if (levelIndex <= 900) return {5 + r, 6, 3};
  if (levelIndex <= 1000) return {6 + r, 7, 4};
  if (levelIndex <= 1500) return {6 + r, 8, 5};
  if (levelIndex <= 2000) return {7 + r, 9, 6};
  return {8 + r, 10, 7};
}

LevelData LevelGenerator::GenerateLevel(int levelIndex) {
  LevelData level;
  level.name = "Level " + std::to_string(levelIndex);
  level.timeLimit = 300;

  const int r = eng::Random::Range(0, 2);
  const Band band = BandFor(levelIndex, r);
  level.size = GridSize{band.width, band.height};
  // arrows, wayBlockers, blackHoles and portals start as empty lists.

  Occupancy occupied(band.width, std::vector<bool>(band.height, false));
  for (int attempt = 0; attempt < band.snakeAttempts; ++attempt) {
    if (auto arrow = GenerateSingleSnake(band.width, band.height, occupied)) level.arrows.push_back(std::move(*arrow));
  }
  return level;
}

std::optional<Arrow> LevelGenerator::GenerateSingleSnake(int gridWidth, int gridHeight, Occupancy& occupied) {
  std::vector<GridPosition> path;
  const std::vector<GridPosition> edges = GetUnoccupiedEdgeUnder(gridWidth, gridHeight, occupied);
  if (edges.empty()) return std::nullopt;

  GridPosition current = edges[eng::Random::Range(0, static_cast<int>(edges.size()))];
  path.push_back(current);
  occupied[current.x][current.y] = true;

  // The upper bound is excluded, so 3 to 6 steps are tried and a snake has at most 7 cells. A walk
  // that boxes itself in stops early and is still kept if it has two cells or more.
  const int steps = eng::Random::Range(3, 7);
  for (int i = 0; i < steps; ++i) {
    const std::vector<GridPosition> neighbours = GetUnoccupiedNeighbors(current, gridWidth, gridHeight, occupied);
    if (neighbours.empty()) break;
    current = neighbours[eng::Random::Range(0, static_cast<int>(neighbours.size()))];
    path.push_back(current);
    occupied[current.x][current.y] = true;
  }

  if (path.size() > 1) {
    // The walk began on the border; reversed, that start cell is the last node, the head.
    std::reverse(path.begin(), path.end());
    Arrow arrow;
    arrow.nodes = std::move(path);
    arrow.color = eng::Random::Range(1, 6);
    return arrow;
  }
  // Reached when the very first step found no free neighbour, so path holds just the start cell.
  for (const GridPosition& cell : path) occupied[cell.x][cell.y] = false;
  return std::nullopt;
}

std::vector<GridPosition> LevelGenerator::GetUnoccupiedEdgeUnder(int w, int h, const Occupancy& occupied) {
  std::vector<GridPosition> edges;
  for (int x = 0; x < w; ++x) {
    if (!occupied[x][0]) edges.push_back({x, 0});
    if (!occupied[x][h - 1]) edges.push_back({x, h - 1});
  }
  // The rows above already cover the corners; listing them again would double their chance of
  // being drawn. An empty 5 by 6 grid gives 10 row cells and 8 side cells.
  if (h >= 3) {
    for (int y = 1; y <= h - 2; ++y) {
      if (!occupied[0][y]) edges.push_back({0, y});
      if (!occupied[w - 1][y]) edges.push_back({w - 1, y});
    }
  }
  return edges;
}

std::vector<GridPosition> LevelGenerator::GetUnoccupiedNeighbors(GridPosition pos, int w, int h,
                                                                 const Occupancy& occupied) {
  std::vector<GridPosition> neighbours;
  const GridPosition candidates[] = {
      {pos.x, pos.y + 1}, {pos.x, pos.y - 1}, {pos.x + 1, pos.y}, {pos.x - 1, pos.y}};
  for (const GridPosition& c : candidates) {
    // The bounds are tested first because the lookup itself does not check its indices.
    if (c.x >= 0 && c.x < w && c.y >= 0 && c.y < h && !occupied[c.x][c.y]) neighbours.push_back(c);
  }
  return neighbours;
}
