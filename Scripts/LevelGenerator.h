#pragma once
// Makes level records for the levels that have no file: a small grid that grows with the level
// number, filled with a few short disjoint snakes, each a random walk from a free border cell whose
// start becomes the head. Draws only from the engine's shared random source (eng::Random), in a fixed
// order, so seeding that source reproduces a level.
#include <vector>

#include "LevelData.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class LevelGenerator : public eng::Behaviour<LevelGenerator> {
 public:
  // The single generator: the stored one, else the one in the loaded scene, else a new kept-alive
  // "LevelGenerator" object. Null only when no engine is running.
  static LevelGenerator* Instance();

  // A new level record for levelIndex: name "Level <n>", time limit 300, the grid and number of snake
  // attempts of the level's band, empty wayBlockers/blackHoles/portals.
  LevelData GenerateLevel(int levelIndex);

  // Grid size and snake attempts of a level band (r is the level's 0-or-1 width draw).
  struct Band {
    int width;
    int height;
    int snakeAttempts;
  };
  static Band BandFor(int levelIndex, int r);

 private:
  friend struct LevelGeneratorProbe;  // lets tests drive the single steps
  using Occupancy = std::vector<std::vector<bool>>;  // [x][y], true where a snake lies

  // One snake, or none when no free border cell exists or the start cell has no free neighbour (the
  // start cell is then given back).
  std::optional<Arrow> GenerateSingleSnake(int gridWidth, int gridHeight, Occupancy& occupied);
  // Free border cells: bottom and top row column by column, then the left and right column inside.
  static std::vector<GridPosition> GetUnoccupiedEdgeUnder(int w, int h, const Occupancy& occupied);
  // Free orthogonal neighbours inside the grid, in the order above, below, right, left.
  static std::vector<GridPosition> GetUnoccupiedNeighbors(GridPosition pos, int w, int h, const Occupancy& occupied);

  static eng::Ref<LevelGenerator> instance;
};
