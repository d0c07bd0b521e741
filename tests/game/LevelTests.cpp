// Level records: reading the JSON form (keys by name, unknown ignored, missing keep defaults, wrong
// types named), malformed and hostile files, and what a board may build.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "../TestSupport.h"
#include "Scripts/LevelData.h"
#include "engine/storage/Resources.h"

namespace {

// Nested(2) gives "[[]]": the brackets balance, so the text is well formed and only its depth can
// make the reader refuse it.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// n arrows of two neighbouring cells each, all on row 0.
std::string ManyArrows(int n) {
  // The fixed head declares a 30 x 30 grid and a time limit, so the text has all the required keys
  // and the number of arrows is the only unusual thing about it.
  std::string text = R"({"size":{"x":30,"y":30},"timeLimit":60,"arrows":[)";
  for (int i = 0; i < n; ++i) {
    // The comma goes before each arrow but the first, because JSON allows none after the last
    // element.
    if (i) text += ',';
    text += R"({"nodes":[{"x":0,"y":0},{"x":1,"y":0}],"color":1})";
  }
  return text + "]}";
}

// A braced list of nodes picks this overload over the vector one, since an initializer_list
// parameter is the closer match. It is also the only one that takes a colour.
Arrow MakeArrow(std::initializer_list<GridPosition> nodes, int color = 1) {
  Arrow a;
  a.nodes = nodes;
  a.color = color;
  return a;
}
// Takes node lists that are computed or sized at run time, as ZigZag and the 1801-node case need.
// The list is moved into the arrow, and the colour is fixed at 1.
Arrow MakeArrow(std::vector<GridPosition> nodes) {
  Arrow a;
  a.nodes = std::move(nodes);
  a.color = 1;
  return a;
}
// An arrow of `stretches` stretches of 89 cells each, from one side of the allowed range to the other.
Arrow ZigZag(int stretches) {
  // One node more than there are stretches, alternating between the farthest allowed x on the left
  // and on the right of a 30-wide grid. With a bound of 30 that is x = -30 and x = 59, 89 cells
  // apart. Each node is within the bound by itself, so a level made of this arrow can only be
  // refused for its total span.
  std::vector<GridPosition> nodes;
  for (int i = 0; i <= stretches; ++i) nodes.push_back({i % 2 == 0 ? -kMaxOffGrid : 29 + kMaxOffGrid, 0});
  return MakeArrow(std::move(nodes));
}

}  // namespace

// The portals cover both forms of an optional position: the first has entrance and exit, the
// second only an exit. The two arrows differ in length and colour, so mixing up their records
// would show.
TEST(LevelData, ReadsEveryFieldByName) {
  const char* text = R"({
    "size": {"x": 5, "y": 6}, "timeLimit": 120, "name": "First",
    "arrows": [ {"nodes": [{"x": 2, "y": 0}, {"x": 2, "y": 3}], "color": 4},
                {"nodes": [{"x": 0, "y": 0}, {"x": 1, "y": 1}, {"x": 1, "y": 2}], "color": 7} ],
    "wayBlockers": [{"x": 3, "y": 3}], "blackHoles": [{"x": 4, "y": 5}, {"x": 0, "y": 5}],
    "portals": [{"entrance": {"x": 1, "y": 4}, "exit": {"x": 3, "y": 1}}, {"exit": {"x": 2, "y": 2}}]
  })";
  LevelData level;
  // ReadLevelData returns the error message, so an empty optional means success. ASSERT stops here
  // on a failed read, before fields that were never filled are compared.
  ASSERT_EQ(ReadLevelData(text, level), std::nullopt);
  // Must hold before the next line dereferences the optional.
  ASSERT_TRUE(level.size);
  EXPECT_EQ(*level.size, (GridSize{5, 6}));
  EXPECT_EQ(level.timeLimit, 120);
  EXPECT_EQ(level.name, "First");
  ASSERT_EQ(level.arrows.size(), 2u);
  EXPECT_EQ(level.arrows[0], MakeArrow({{2, 0}, {2, 3}}, 4));
  // Tail first, head last, in file order.
  EXPECT_EQ(level.arrows[1], MakeArrow({{0, 0}, {1, 1}, {1, 2}}, 7));
  EXPECT_EQ(level.wayBlockers, (std::vector<GridPosition>{{3, 3}}));
  EXPECT_EQ(level.blackHoles, (std::vector<GridPosition>{{4, 5}, {0, 5}}));
  ASSERT_EQ(level.portals.size(), 2u);
  EXPECT_EQ(level.portals[0].entrance, (GridPosition{1, 4}));
  EXPECT_EQ(level.portals[0].exit, (GridPosition{3, 1}));
  EXPECT_FALSE(level.portals[1].entrance) << "a missing object stays absent";
  EXPECT_EQ(level.portals[1].exit, (GridPosition{2, 2}));
}

// Both texts describe the same level, one with unknown keys at several depths and with empty lists
// spelled out. Comparing the whole structs catches an extra key that leaks into any compared
// field, and shows that an empty list equals an absent one.
TEST(LevelData, ExtraAndMissingKeysReadAsAbsent) {
  const char* plain = R"({"size":{"x":4,"y":5},"timeLimit":60,"name":"A",
                          "arrows":[{"nodes":[{"x":0,"y":0},{"x":0,"y":1}],"color":2}]})";
  const char* withExtras = R"({"size":{"x":4,"y":5,"z":9},"timeLimit":60,"name":"A","difficulty":"hard",
                          "arrows":[{"nodes":[{"x":0,"y":0,"w":1},{"x":0,"y":1}],"color":2,"speed":3.5}],
                          "wayBlockers":[],"blackHoles":[],"portals":[],"meta":{"a":[1,2,{"b":null}]}})";
  LevelData a, b;
  ASSERT_EQ(ReadLevelData(plain, a), std::nullopt);
  ASSERT_EQ(ReadLevelData(withExtras, b), std::nullopt);
  EXPECT_EQ(a, b);

  // Missing optional keys (and nulls) keep the defaults: empty text, empty lists, absent size.
  struct Case {
    const char* text;
    LevelData expected;
  };
  // A default LevelData is the expected result for the first two cases, which therefore also pin
  // the default time limit to 0. Their texts still have to write timeLimit, because that key is
  // required.
  LevelData empty;
  LevelData sizeOnly;
  // A width of 0 is read as written: judging the size is left to ValidateLevel.
  sizeOnly.size = GridSize{0, 7};
  sizeOnly.timeLimit = 30;
  LevelData oneArrow;
  // An arrow with a single node also reads without error, although no snake can be spawned from
  // it.
  oneArrow.arrows = {MakeArrow({{0, 0}}, 0)};
  for (const Case& c : {Case{R"({"timeLimit":0})", empty},
                        Case{R"({"size":null,"name":null,"arrows":null,"timeLimit":0,"portals":null})", empty},
                        Case{R"({"size":{"x":0,"y":7},"timeLimit":30})", sizeOnly},
                        Case{R"({"timeLimit":0,"arrows":[{"nodes":[{"x":0,"y":0}],"color":0}]})", oneArrow}}) {
    SCOPED_TRACE(c.text);
    LevelData level;
    ASSERT_EQ(ReadLevelData(c.text, level), std::nullopt);
    EXPECT_EQ(level, c.expected);
  }
}

// A message leads to the fault from the outermost key inwards, with list positions counted from 0:
// 'arrows': [1]: 'color' is the colour of the second arrow.
TEST(LevelData, BadFilesGiveAMessageNamingTheKey) {
  struct Case {
    std::string text;
    // An empty fragment is found in any text, so those cases only require that some message is
    // given, whatever its wording.
    std::string fragment;  // part of the message the reader must give
  };
  const Case cases[] = {
      {"", ""},
      {"{", ""},
      {R"({"size":{"x":5,"y":6}} trailing)", ""},
      {"[1, 2]", "expected an object"},
      {"42", "expected an object"},
      {R"({"size":"5x6"})", "'size'"},
      {R"({"size":{"x":"5","y":6}})", "'size': 'x'"},
      {R"({"size":{"x":5,"y":true}})", "'size': 'y'"},
      {R"({"size":{"x":1e20,"y":6}})", "'size': 'x': number out of range"},
      {R"({"size":{"x":-99999999999,"y":6}})", "'size': 'x': number out of range"},
      {R"({"timeLimit":"300"})", "'timeLimit'"},
      {R"({"timeLimit":1,"name":17})", "'name'"},
      {R"({"timeLimit":1,"arrows":{"nodes":[]}})", "'arrows'"},
      {R"({"arrows":[{"nodes":[],"color":1},{"nodes":[],"color":"red"}],"timeLimit":1})", "'arrows': [1]: 'color'"},
      {R"({"timeLimit":1,"arrows":[{"nodes":[{"x":0,"y":0},null]}]})", "'arrows': [0]: 'nodes': [1]: expected an object"},
      {R"({"timeLimit":1,"arrows":[{"nodes":[[0,0],[0,1]]}]})", "'arrows': [0]: 'nodes': [0]"},
      {R"({"timeLimit":1,"portals":[{"entrance":[1,2]}]})", "'portals': [0]: 'entrance'"},
      {R"({"timeLimit":1,"blackHoles":[{"x":1.5e300}]})", "'blackHoles': [0]: 'x'"},
      {R"({"size":)" + Nested(200) + "}", "nesting deeper than"},
      // Required keys: a default of 0 would build another level (a node on row 0, no time at all).
      {R"({"size":{"x":5,"y":6}})", "'timeLimit' is missing"},
      {R"({"size":{"x":5,"y":6},"timeLimit":null})", "'timeLimit' is missing"},
      {R"({"size":{"x":5},"timeLimit":60})", "'size': 'y' is missing"},
      {R"({"size":{"y":5},"timeLimit":60})", "'size': 'x' is missing"},
      {R"({"timeLimit":60,"arrows":[{"nodes":[{"x":0,"y":0},{"x":0}],"color":1}]})",
       "'arrows': [0]: 'nodes': [1]: 'y' is missing"},
      {R"({"timeLimit":60,"arrows":[{"nodes":[{"y":0},{"x":0,"y":1}],"color":1}]})",
       "'arrows': [0]: 'nodes': [0]: 'x' is missing"},
      {R"({"timeLimit":60,"arrows":[{"color":1}]})", "'arrows': [0]: 'nodes' is missing"},
      {R"({"timeLimit":60,"arrows":[{"nodes":[]}]})", "'arrows': [0]: 'color' is missing"},
      {R"({"timeLimit":60,"wayBlockers":[{"x":1}]})", "'wayBlockers': [0]: 'y' is missing"},
      {R"({"timeLimit":60,"timeLimit":90})", "the key 'timeLimit' appears twice"},
      {Nested(100000), "nesting deeper than"},
  };
  for (const Case& c : cases) {
    // Cut short because the deepest case is 200000 characters long and would flood the trace.
    SCOPED_TRACE(c.text.substr(0, 120));
    LevelData level;
    // The level starts out dirty on purpose. Only a reader that resets its output on failure can
    // pass the comparison with a default LevelData at the end of the loop.
    level.name = "left over";
    level.size = GridSize{3, 3};
    auto error = ReadLevelData(c.text, level);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_NE(error->find(c.fragment), std::string::npos) << *error;
    // Nothing half-read is left behind.
    EXPECT_EQ(level, LevelData{});
  }
}

// Reading and validating are separate steps: the reader accepts all 5000 arrows, and ValidateLevel
// is what refuses to build them, giving the count in its reason.
TEST(LevelData, ThousandsOfArrowsReadAndAreRefusedForBuilding) {
  LevelData level;
  ASSERT_EQ(ReadLevelData(ManyArrows(5000), level), std::nullopt);
  EXPECT_EQ(level.arrows.size(), 5000u);
  std::string why;
  EXPECT_FALSE(ValidateLevel(level, &why));
  EXPECT_NE(why.find("5000 arrows"), std::string::npos) << why;
}

TEST(LevelData, ValidateLevelBoundsWhatABoardBuilds) {
  struct Case {
    const char* name;
    // Optional, so that a case can leave the size out altogether, which is different from a 0 x 0
    // grid: the first is refused, the second builds.
    std::optional<GridSize> size;
    std::vector<Arrow> arrows;
    bool ok;
    const char* fragment;
  };
  // One arrow that can be spawned is enough for a level to pass, as in the 1x1 case, where the
  // one-node arrow beside it is skipped. Span and node count are bounded separately: 2 x 1801
  // identical nodes cover no distance, yet their total of 3602 is refused.
  const Case cases[] = {
      {"no size", std::nullopt, {}, false, "'size' is missing"},
      {"negative width", GridSize{-1, 5}, {}, false, "out of range"},
      {"negative height", GridSize{5, INT_MIN}, {}, false, "out of range"},
      {"too wide", GridSize{kMaxGridSize + 1, 5}, {}, false, "out of range"},
      {"absurd", GridSize{INT_MAX, INT_MAX}, {}, false, "out of range"},
      // Not one snake: the level could never be cleared.
      {"no arrows", GridSize{5, 6}, {}, false, "it has no arrows"},
      {"every arrow skipped", GridSize{5, 6}, {MakeArrow({{0, 0}}), MakeArrow({{0, 0}, {0, 99}})}, false,
       "none of its 2 arrows can be spawned"},
      {"empty grid", GridSize{0, 0}, {MakeArrow({{0, 0}, {1, 0}})}, true, ""},
      {"largest grid", GridSize{kMaxGridSize, kMaxGridSize}, {MakeArrow({{0, 0}, {kMaxGridSize - 1, 0}})}, true, ""},
      {"1x1", GridSize{1, 1}, {MakeArrow({{0, 0}}), MakeArrow({{0, 0}, {0, 1}})}, true, ""},
      // A node outside the grid is placed like any other, so the level builds.
      {"arrow outside", GridSize{5, 6}, {MakeArrow({{0, 0}, {0, 9}}), MakeArrow({{1, 0}, {1, 1}})}, true, ""},
      // Nothing checks overlap: two arrows over the same cells of a 2 x 2 grid are built as written.
      {"overlapping arrows",
       GridSize{2, 2},
       {MakeArrow({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), MakeArrow({{0, 0}, {0, 1}, {1, 1}, {1, 0}})},
       true,
       ""},
      {"900 snakes stacked on two cells", GridSize{30, 30},
       std::vector<Arrow>(900, MakeArrow({{0, 0}, {1, 0}})), true, ""},
      // The level's segments are bounded as a whole: 41 stretches of 89 cells are 3649 cells.
      {"too much snake", GridSize{30, 30}, {ZigZag(41)}, false, "span 3649 cells together, more than the 3600"},
      {"too many nodes", GridSize{30, 30}, std::vector<Arrow>(2, MakeArrow(std::vector<GridPosition>(1801))), false,
       "3602 nodes together"},
      {"snake fills grid", GridSize{2, 2}, {MakeArrow({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelData level;
    level.size = c.size;
    level.arrows = c.arrows;
    std::string why;
    // The reason is printed on a mismatch, so a level refused by surprise tells why.
    EXPECT_EQ(ValidateLevel(level, &why), c.ok) << why;
    if (!c.ok) {
      EXPECT_NE(why.find(c.fragment), std::string::npos) << why;
    }
  }
}

TEST(LevelData, ValidateArrowPlacesOffGridNodesWithinABound) {
  // With the bound of 30 cells, this grid allows x from -30 to 34 and y from -30 to 35. The cases
  // stand on both sides of those edges: x = 34 passes and x = 35 is refused, y = 35 passes and y =
  // 36 is refused.
  const GridSize grid{5, 6};
  struct Case {
    const char* name;
    Arrow arrow;
    bool ok;
    const char* fragment;
  };
  // Arrows with fewer than two nodes pass here, so a true result does not mean that a snake will
  // be spawned. ValidateLevel is where such arrows stop counting.
  const Case cases[] = {
      {"straight up a column", MakeArrow({{2, 0}, {2, 3}}), true, ""},
      {"diagonal step", MakeArrow({{0, 0}, {1, 1}}), true, ""},
      {"corners", MakeArrow({{0, 0}, {4, 0}, {4, 5}}), true, ""},
      // Fewer than two nodes is the board's own skip rule.
      {"no nodes", Arrow{}, true, ""},
      {"one node", MakeArrow({{3, 3}}), true, ""},
      // A node outside the grid is placed by the cell formula, as far as the off-grid bound.
      {"x = width", MakeArrow({{4, 0}, {5, 0}}), true, ""},
      {"negative", MakeArrow({{0, 0}, {-1, 0}}), true, ""},
      {"as far out as allowed", MakeArrow({{-kMaxOffGrid, 0}, {4 + kMaxOffGrid, 5 + kMaxOffGrid}}), true, ""},
      {"one cell further", MakeArrow({{0, 0}, {0, 6 + kMaxOffGrid}}), false,
       "node 1 at (0, 36) is more than 30 cells outside the 5x6 grid"},
      {"below", MakeArrow({{0, -kMaxOffGrid - 1}, {0, 0}}), false, "node 0 at (0, -31)"},
      // The bound holds on every side, x as well as y.
      {"left", MakeArrow({{0, 0}, {-kMaxOffGrid - 1, 0}}), false, "node 1 at (-31, 0)"},
      {"right", MakeArrow({{5 + kMaxOffGrid, 2}, {0, 2}}), false, "node 0 at (35, 2)"},
      {"right, as far as allowed", MakeArrow({{4 + kMaxOffGrid, 2}, {0, 2}}), true, ""},
      {"left, as far as allowed", MakeArrow({{-kMaxOffGrid, 2}, {0, 2}}), true, ""},
      {"a million cells away", MakeArrow({{0, 0}, {1000000, 0}}), false, "outside"},
      // Overlapping itself is allowed too; only the whole level's span is bounded.
      {"back and forth", MakeArrow({{0, 0}, {4, 5}, {0, 0}, {4, 5}, {0, 0}, {4, 5}, {0, 0}, {4, 5}}), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(ValidateArrow(c.arrow, grid, &why), c.ok) << why;
    if (!c.ok) {
      EXPECT_NE(why.find(c.fragment), std::string::npos) << why;
    }
  }
  // Spans are counted wide enough that the far ends of int cannot overflow.
  EXPECT_EQ(ArrowSpan(MakeArrow({{INT_MIN, INT_MIN}, {INT_MAX, 0}, {INT_MIN, 0}})),
            2 * (static_cast<long long>(INT_MAX) - INT_MIN));
  // The edge of this grid plus the off-grid allowance lies beyond the range of int, so the bound
  // has to be computed in a wider type too. The node at INT_MIN is far outside and must still be
  // refused. The reason argument is left out here, as it is optional.
  EXPECT_FALSE(ValidateArrow(MakeArrow({{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}), GridSize{INT_MAX, INT_MAX}));
}

// Runs the shipped files through the same reader and validators as the hand-written cases, so
// tightening a rule in either shows at once which levels it would lock out.
TEST(LevelData, ShippedLevelFilesReadAndCanBeBuilt) {
  eng::Resources::SetRoot(testsupport::SourceDir() + "/Resources");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::SourceDir() + "/Resources/JsonLevels")) {
    if (entry.path().extension() != ".json") continue;
    std::string stem = entry.path().stem().string();
    SCOPED_TRACE(stem);
    // Resources adds the extension itself, so the path is built from the stem.
    auto text = eng::Resources::LoadText("JsonLevels/" + stem);
    ASSERT_TRUE(text);
    LevelData level;
    ASSERT_EQ(ReadLevelData(*text, level), std::nullopt);
    std::string why;
    EXPECT_TRUE(ValidateLevel(level, &why)) << why;
    // ValidateLevel accepts a level in which some arrows are skipped. Shipped levels are held to
    // more: each arrow must be within the bound and have the two nodes a snake needs.
    for (const Arrow& arrow : level.arrows) {
      EXPECT_TRUE(ValidateArrow(arrow, *level.size, &why)) << why;
      EXPECT_GE(arrow.nodes.size(), 2u);
    }
    ++files;
  }
  // Without this, a folder holding no level files would pass with nothing checked.
  EXPECT_GT(files, 0);
  // The root is static state shared by the whole process, so it is set again here rather than left
  // on the shipped files for the tests that follow.
  eng::Resources::SetRoot("");
}
