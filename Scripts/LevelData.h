#pragma once
// The level records and their JSON form. A level file is one LevelData; every key is the field name
// below, letter for letter. Reading follows the JSON layer's rules: unknown keys are ignored, a missing
// (or null) optional key keeps the field's default, and a wrong type is an error naming the key path.
// Required keys, whose default would quietly build a different level, are an error naming the key when
// missing: a level's "timeLimit", a size's and a cell's "x" and "y", an arrow's "nodes" and "color".
// "size" is required too, reported by ValidateLevel.
//
// The records themselves do no validation (authored content is kept as written). What a board can
// safely build is a separate question, answered by ValidateLevel and ValidateArrow below.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/Json.h"

// Grid width (x, node columns) and height (y, node rows).
struct GridSize {
  int x = 0;
  int y = 0;

  void FromJson(const eng::json::Json& j);
  bool operator==(const GridSize&) const = default;
};

// One grid cell: column x (to the right) and row y (upward), (0, 0) at the bottom left.
struct GridPosition {
  int x = 0;
  int y = 0;

  void FromJson(const eng::json::Json& j);
  bool operator==(const GridPosition&) const = default;
};

// One snake: its cells from the tail (first) to the head (last), and its colour type's ColorID.
struct Arrow {
  std::vector<GridPosition> nodes;
  int color = 0;

  void FromJson(const eng::json::Json& j);
  bool operator==(const Arrow&) const = default;
};

// Kept as read; no behaviour uses portals.
struct Portal {
  std::optional<GridPosition> entrance;
  std::optional<GridPosition> exit;

  void FromJson(const eng::json::Json& j);
  bool operator==(const Portal&) const = default;
};

struct LevelData {
  std::optional<GridSize> size;  // absent when the file has no "size": such a level cannot be built
  int timeLimit = 0;             // seconds on the countdown; 0 or less runs out at once
  std::string name;
  std::vector<Arrow> arrows;     // spawn order; a missing list reads the same as an empty one
  std::vector<GridPosition> wayBlockers;
  std::vector<GridPosition> blackHoles;
  std::vector<Portal> portals;

  void FromJson(const eng::json::Json& j);
  bool operator==(const LevelData&) const = default;
};

// Reads a level record from JSON text. On success returns none and out holds the record; on failure
// returns the reader's message (e.g. "'arrows': [2]: 'color': type must be number, but is string",
// "'arrows': [0]: 'nodes': [1]: 'y' is missing") and out is reset to an empty record. A record without
// "size" reads successfully; ValidateLevel reports it.
std::optional<std::string> ReadLevelData(std::string_view text, LevelData& out);

// --- What a board may build -------------------------------------------------------------------------
// The file format accepts anything and nothing checks that arrows lie inside the grid or keep clear of
// each other: a node outside the grid is placed by the same cell formula, and overlapping arrows are
// built as written. But a board turns every cell into an object and every stretch of an arrow into
// segment objects, so the work itself is bounded, and content past the bounds is refused with a clear
// message rather than allocated:
//  - a grid larger than kMaxGridSize in either direction (a 100000 x 100000 size would mean ten billion
//    node objects), or a negative size; a size of 0 builds an empty grid and is allowed. kMaxGridSize is
//    the largest grid the game is tuned for: the camera still frames it on a phone and the snake
//    template's move-out leg carries a tail out of it from any head node;
//  - more than kMaxArrows arrows;
//  - a node further than kMaxOffGrid cells outside the grid (a node a million cells away would mean
//    millions of segments); such an arrow is skipped;
//  - arrows whose stretches together span more than kMaxTotalSpan cells (counting a diagonal step as
//    one cell), or that have more than kMaxTotalNodes nodes together: the level's whole segment count.
// Arrows with fewer than 2 nodes pass here: the board skips them with its own warning. But a level in
// which not one arrow can be spawned (none at all, or every one skipped) is refused: it could never be
// cleared.
inline constexpr int kMaxGridSize = 30;
inline constexpr int kMaxArrows = kMaxGridSize * kMaxGridSize;
inline constexpr int kMaxOffGrid = kMaxGridSize;
inline constexpr long long kMaxTotalSpan = 4LL * kMaxGridSize * kMaxGridSize;
inline constexpr long long kMaxTotalNodes = 4LL * kMaxGridSize * kMaxGridSize;

// Whether a level can be built at all; why gets the reason when it cannot ("'size' is missing",
// "grid size 0x-3 is out of range 0..30", ...). Arrows that fail ValidateArrow do not count toward the
// budgets, since the board skips them.
bool ValidateLevel(const LevelData& level, std::string* why = nullptr);

// Whether one arrow can be spawned on a grid of the given size; why gets the reason when it cannot.
bool ValidateArrow(const Arrow& arrow, const GridSize& size, std::string* why = nullptr);

// Number of cells an arrow's stretches span: the sum over consecutive nodes of max(|dx|, |dy|).
// Wide enough that far-out nodes cannot overflow.
long long ArrowSpan(const Arrow& arrow);
