// Board construction in the real Game scene: the level source, the node grid and grid area, the
// camera hand-off, the geometry queries, clearing, and level files the board must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../GameSupport.h"
#include "Scripts/GameUI.h"
#include "Scripts/LevelData.h"
#include "Scripts/ToastUI.h"
#include "engine/ui/Text.h"
#include "Scripts/UIManager.h"
#include "Scripts/GameUI.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/platform/HeadlessTarget.h"

using eng::Vector3;
using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

// Adds lookups by path to the scene fixture, so that a test can check which objects a build has
// left under the board. A path that leads nowhere gives null, which lets tests assert that
// something was not built; the parent itself must exist.
class BoardTest : public GameSceneTest {
 protected:
  eng::GameObject* Child(eng::GameObject* parent, const char* path) {
    eng::Transform* t = parent->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  // Starts from the current board, so the Game scene has to be running before this is called.
  eng::GameObject* BoardChild(const char* path) { return Child(board()->gameObject(), path); }
};

// Compares axis by axis with a small tolerance, since positions come out of float arithmetic. The
// checks are EXPECTs: a wrong x still lets y and z be reported, and the test goes on.
void ExpectNear3(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Odd in x and even in y on purpose for the arithmetic: the grid's centre falls on column 2 but
// halfway between rows 2 and 3, so both cases of the centring formula are covered. The name
// differs from the generator's "Level N", which tells the two sources apart.
constexpr const char* kGrid5x6 = R"({"size": {"x": 5, "y": 6}, "name": "Five by six", "timeLimit": 300,
  "arrows": [{"nodes": [{"x": 4, "y": 0}, {"x": 4, "y": 1}], "color": 1}]})";

// --- level source -------------------------------------------------------------------------------------

TEST_F(BoardTest, Level850IsReadFromItsFileAnd851IsGenerated) {
  StartGameScene();
  StartLevel(850);
  EXPECT_TRUE(log_.Has(Level::Info, "Loaded level 850: The Grand Tangle, Grid size: 19x30"));
  ASSERT_NE(board()->GetLevelData(), nullptr);
  EXPECT_EQ(board()->GetLevelData()->size, (GridSize{19, 30}));

  // Clearing the log along with the board makes the checks below speak for level 851 alone.
  board()->ClearBoard();
  log_.Clear();
  StartLevel(851);
  EXPECT_TRUE(log_.Has(Level::Info, "Generating Infinite Level: 851"));
  // The generator must be picked because of the level number. Trying the file first and falling
  // back, as level 12 does in the next test, would leave this error in the log.
  EXPECT_FALSE(log_.HasContaining(Level::Error, "Level file not found"));
  const LevelData* level = board()->GetLevelData();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->name, "Level 851");
  ASSERT_TRUE(level->size.has_value());
  // The generator may pick either width, so the last column is worked out from the size it
  // reports: a width of 5 makes the far corner Node_4_5, a width of 6 makes it Node_5_5.
  EXPECT_TRUE(level->size->x == 5 || level->size->x == 6);
  EXPECT_EQ(level->size->y, 6);
  EXPECT_EQ(board()->GetNodeAt(level->size->x - 1, 5)->name(),
            "Node_" + std::to_string(level->size->x - 1) + "_5");
}

TEST_F(BoardTest, MissingLevelFileFallsBackToTheGenerator) {
  WriteLevelFile(1, kGrid5x6);  // a resource root that holds only lv1
  StartGameScene();
  StartLevel(12);
  // Level 12 lies in the range that is read from files, so its absence is an error in the log, yet
  // the player still gets a level.
  EXPECT_TRUE(log_.Has(Level::Error, "Level file not found: JsonLevels/lv12.json. Fallback to Generator."));
  const LevelData* level = board()->GetLevelData();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->name, "Level 12");
  EXPECT_EQ(level->timeLimit, 300);
  ASSERT_TRUE(level->size.has_value());
  EXPECT_EQ(level->size->y, 6);
  EXPECT_LE(level->arrows.size(), 3u);
}

TEST_F(BoardTest, WithoutAGameManagerNoLevelIsLoaded) {
  // An engine without the Game scene has no GameManager, which is the condition under test.
  MakeEngine();
  eng::GameObject* go = engine().tree().CreateGameObject("Board");
  auto* lonely = go->AddComponent<BoardManager>();
  // Init is called by hand and must get through its stages with nothing to work on: the level, the
  // grid area, the arrows and the camera each log their own complaint instead of the first one
  // ending in a crash.
  lonely->Init();
  EXPECT_TRUE(log_.Has(Level::Error, "GameManager.Instance is null! Cannot load level data."));
  EXPECT_TRUE(log_.Has(Level::Error, "Level data is invalid!"));
  EXPECT_TRUE(log_.Has(Level::Error, "Level data is invalid! Cannot draw grid area."));
  EXPECT_TRUE(log_.Has(Level::Warning, "No arrows found in level data!"));
  EXPECT_TRUE(log_.Has(Level::Warning, "CameraController is not assigned! Camera will not be adjusted."));
  EXPECT_EQ(lonely->GetLevelData(), nullptr);
  Step(2);  // and the frame loop carries on
}

TEST_F(BoardTest, ALevelWhoseArrowsAreAllRefusedIsReplacedByTheGeneratedOne) {
  WriteLevelFile(1, R"({"size": {"x": 3, "y": 3}, "timeLimit": 60,
                       "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 1}], "color": 1}]})");
  // One arrow of a single node, one that reaches far beyond the grid: not a snake can be spawned.
  WriteLevelFile(2, R"({"size": {"x": 5, "y": 6}, "timeLimit": 60, "arrows": [
      {"nodes": [{"x": 1, "y": 1}], "color": 1}, {"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 99}], "color": 2}]})");
  // Level 1 is built first to show that a good file in the same resource root gives its single
  // snake, so the refusal of level 2 is down to that file's arrows.
  StartGameScene();
  StartLevel(1);
  ASSERT_EQ(board()->GetTotalSnakeCount(), 1);
  board()->ClearBoard();
  StartLevel(2);
  EXPECT_TRUE(log_.Has(Level::Error,
                       "Failed to parse level data: JsonLevels/lv2.json (level 2): none of its 2 arrows can be spawned"));
  const LevelData* level = board()->GetLevelData();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->name, "Level 2");
  EXPECT_GT(board()->GetTotalSnakeCount(), 0);
  // The total has to match the snakes that really stand on the board. Had the two refused arrows
  // been counted as well, the total would exceed the list.
  EXPECT_EQ(board()->GetTotalSnakeCount(), static_cast<int>(board()->GetSnakes().size()));
  EXPECT_EQ(board()->GetEscapedSnakeCount(), 0);
}

// A level built again from the same file takes the record read before; a file that changed between two
// builds is read again, and one that no longer reads is refused rather than built from the last good copy.
TEST_F(BoardTest, ALevelFileIsReadAgainWhenItChangedBetweenBuilds) {
  WriteLevelFile(2, kGrid5x6);
  StartGameScene();
  StartLevel(2);
  // A copy, not a pointer: ClearBoard leaves the board without level data, so the record has to be
  // kept by value to be compared after the rebuild.
  const LevelData first = *board()->GetLevelData();
  board()->ClearBoard();
  // Calling Init directly rebuilds the level that StartLevel chose, here still level 2.
  board()->Init();
  EXPECT_EQ(*board()->GetLevelData(), first);

  WriteLevelFile(2, R"({"size": {"x": 4, "y": 4}, "timeLimit": 30,
                       "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 1}], "color": 1}]})");
  board()->ClearBoard();
  board()->Init();
  ASSERT_NE(board()->GetLevelData(), nullptr);
  // The new width of 4 can come neither from the old record, which has 5, nor from the generator,
  // whose levels are 5 or 6 wide.
  EXPECT_EQ(board()->GetLevelData()->size->x, 4);
  EXPECT_EQ(board()->GetLevelData()->timeLimit, 30);
  EXPECT_EQ(board()->GetTotalSnakeCount(), 1);

  WriteLevelFile(2, "not a level");
  log_.Clear();
  board()->ClearBoard();
  board()->Init();
  EXPECT_TRUE(log_.HasContaining(Level::Error, "Failed to parse level data: JsonLevels/lv2.json (level 2): "));
  // The last good file had no name and the one before was "Five by six", so this name shows that
  // neither earlier record was reused.
  EXPECT_EQ(board()->GetLevelData()->name, "Level 2") << "the generated level stands in";
}

TEST_F(BoardTest, BuildingOverAStandingBoardReplacesIt) {
  WriteLevelFile(1, R"({"size": {"x": 3, "y": 3}, "timeLimit": 60, "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 1}], "color": 1},
                                                           {"nodes": [{"x": 2, "y": 2}, {"x": 1, "y": 2}], "color": 2}]})");
  StartGameScene();
  StartLevel(1);
  Step(1);
  StartLevel(1);  // no ClearBoard in between
  // Destroyed objects leave at the end of the frame, so the counts below are taken after a step;
  // before it, the first board's objects could still be found.
  Step(1);
  EXPECT_EQ(board()->GetTotalSnakeCount(), 2);
  EXPECT_EQ(board()->GetSnakes().size(), 2u);
  EXPECT_EQ(engine().tree().FindObjectsOfType<SnakeManager>().size(), 2u);
  // Both arrows join two neighbouring cells, so their snakes have equally many segments and twice
  // the first one's count covers the whole board. Segments left over from the first build would
  // push the number up.
  EXPECT_EQ(engine().tree().FindObjectsOfType<SnakeBodySegment>().size(),
            2u * board()->GetSnakes()[0]->GetSegmentCount());
  // Looks at the board's direct children by name, because a second container left standing would
  // not show up in the snake counts.
  int containers = 0, nodeGrids = 0;
  for (int i = 0; i < board()->transform()->childCount(); ++i) {
    const std::string& name = board()->transform()->GetChild(i)->gameObject()->name();
    containers += name == "BoardContainer";
    nodeGrids += name == "Node";
  }
  EXPECT_EQ(containers, 1);
  EXPECT_EQ(nodeGrids, 1);
}

// --- geometry -----------------------------------------------------------------------------------------

TEST_F(BoardTest, FiveBySixGridGeometry) {
  WriteLevelFile(2, kGrid5x6);
  StartGameScene();
  StartLevel(2);
  BoardManager* b = board();

  EXPECT_TRUE(log_.Has(Level::Info, "Loaded level 2: Five by six, Grid size: 5x6"));
  EXPECT_TRUE(log_.Has(Level::Info, "Spawned 30 nodes"));
  EXPECT_TRUE(log_.Has(Level::Info, "Grid area drawn: 5x6"));
  EXPECT_TRUE(log_.Has(Level::Info, "Camera initialized for grid 5x6"));

  ASSERT_NE(b->GetNodeAt(0, 0), nullptr);
  // Nodes are centred on the grid offset, here the origin, with spacing 1: x = 0 - (5 - 1) / 2 =
  // -2 and y = 0 - (6 - 1) / 2 = -2.5. The opposite corner mirrors it.
  ExpectNear3(b->GetNodeAt(0, 0)->transform()->position(), {-2, -2.5f, 0});
  ExpectNear3(b->GetNodeAt(4, 5)->transform()->position(), {2, 2.5f, 0});
  EXPECT_EQ(b->GetNodeAt(3, 0)->name(), "Node_3_0");
  EXPECT_EQ(b->GetNodeAt(3, 0)->transform()->parent(), b->nodeContainer.get());
  // One step past each of the four edges gives null. Without a check on both axes, an index such
  // as (0, -1) could reach outside the grid's storage.
  EXPECT_EQ(b->GetNodeAt(5, 0), nullptr);
  EXPECT_EQ(b->GetNodeAt(-1, 0), nullptr);
  EXPECT_EQ(b->GetNodeAt(0, 6), nullptr);
  EXPECT_EQ(b->GetNodeAt(0, -1), nullptr);

  GridBounds bounds = b->GetGridBounds();
  ExpectNear3(bounds.center, {0, 0, 0});
  // The bounds run between the centres of the outer nodes, so five columns span 4 and six rows
  // span 5. The drawn area below is one spacing larger in both directions, 5 by 6.
  ExpectNear3(bounds.size, {4, 5, 0});

  ASSERT_NE(BoardChild("BoardContainer"), nullptr);
  ASSERT_NE(BoardChild("Node"), nullptr);
  eng::GameObject* background = BoardChild("GridArea/Background");
  eng::GameObject* border = BoardChild("GridArea/Border");
  ASSERT_NE(background, nullptr);
  ASSERT_NE(border, nullptr);
  ExpectNear3(background->transform()->localScale(), {5, 6, 1});
  auto* sprite = background->GetComponent<eng::SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->sprite, nullptr);
  // A single white pixel that is one world unit wide: the object's scale is then directly the
  // area's size in world units, and the renderer's colour shows untinted by the texture.
  EXPECT_EQ(sprite->sprite->texture->width(), 1);
  EXPECT_EQ(sprite->sprite->texture->GetPixel(0, 0), eng::Color::White());
  EXPECT_FLOAT_EQ(sprite->sprite->worldSize().x, 1.0f);
  EXPECT_EQ(sprite->color, (eng::Color{0.5f, 0.5f, 0.5f, 0.3f}));
  EXPECT_EQ(sprite->sortingOrder, -1000);

  auto* line = border->GetComponent<eng::LineRenderer>();
  ASSERT_NE(line, nullptr);
  // The corners are local to the border object, so the outline moves along with the grid area
  // instead of staying at fixed world positions.
  EXPECT_FALSE(line->useWorldSpace);
  // One above the background's -1000, so the border is drawn over the fill and not hidden beneath
  // it.
  EXPECT_EQ(line->sortingOrder, -999);
  EXPECT_FLOAT_EQ(line->startWidth, 0.1f);
  EXPECT_EQ(line->endColor, eng::Color::White());
  // Four corners and the first one again, which closes the rectangle. They lie at half the area's
  // size from its centre: 5 / 2 = 2.5 across and 6 / 2 = 3 up.
  ASSERT_EQ(line->positionCount(), 5);
  const Vector3 corners[5] = {{-2.5f, -3, 0}, {2.5f, -3, 0}, {2.5f, 3, 0}, {-2.5f, 3, 0}, {-2.5f, -3, 0}};
  for (int i = 0; i < 5; ++i) ExpectNear3(line->GetPosition(i), corners[i]);
}

TEST_F(BoardTest, OffsetAndSpacingMoveNodesAreaAndCamera) {
  WriteLevelFile(2, R"({"size": {"x": 10, "y": 4}, "name": "Wide", "timeLimit": 60, "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 1, "y": 0}], "color": 1}]})");
  // Spacing and offset are set while the scene starts, before StartLevel builds the board; nodes
  // already placed would not be moved by a later change.
  StartGameScene([this] {
    board()->nodeSpacing = 2.0f;
    board()->gridOffset = {3, -1, 0.5f};
  });
  StartLevel(2);
  BoardManager* b = board();
  // The first node lies half the span from the offset: (10 - 1) / 2 * 2 = 9 to the left and (4 -
  // 1) / 2 * 2 = 3 down.
  ExpectNear3(b->GetNodeAt(0, 0)->transform()->position(), {3 - 9, -1 - 3, 0.5f});
  ExpectNear3(b->GetNodeAt(9, 3)->transform()->position(), {3 + 9, -1 + 3, 0.5f});
  GridBounds bounds = b->GetGridBounds();
  ExpectNear3(bounds.center, {3, -1, 0.5f});
  // Spans scale with the spacing: 9 gaps of 2 make 18 and 3 gaps of 2 make 6. The offset's z moves
  // the centre but adds no depth to the size.
  ExpectNear3(bounds.size, {18, 6, 0});
  // The grid area hangs under the board at the offset, half a spacing beyond the outer nodes.
  eng::GameObject* background = BoardChild("GridArea/Background");
  ASSERT_NE(background, nullptr);
  ExpectNear3(background->transform()->localPosition(), {3, -1, 0.5f});
  // The node span of 18 by 6 plus one spacing of 2 in both directions, a half on either side.
  ExpectNear3(background->transform()->localScale(), {20, 8, 1});
  // The camera was handed the grid: its centre, the offset, shows in the middle of the area the HUD
  // leaves free (the HUD's top band is deeper than its bottom row, so the camera sits above the grid).
  eng::Camera* camera = eng::Camera::main();
  ASSERT_NE(camera, nullptr);
  const eng::Rect area = gameManager()->GetUIManager()->GameUI()->GetFreePlayArea();
  const Vector3 centre = camera->WorldToScreenPoint({3, -1, 0.5f});
  // Compared in screen pixels, because the free area is a part of the screen. The tolerance is a
  // hundredth of a pixel.
  EXPECT_NEAR(centre.x, area.center().x, 0.01f);
  EXPECT_NEAR(centre.y, area.center().y, 0.01f);
  EXPECT_FLOAT_EQ(camera->transform()->position().x, 3);
  EXPECT_GT(camera->transform()->position().y, -1);
  EXPECT_TRUE(cameraController()->hasBounds);
  EXPECT_GT(camera->orthographicSize, 0);
}

TEST_F(BoardTest, OneByOneGrid) {
  WriteLevelFile(2, R"({"size": {"x": 1, "y": 1}, "timeLimit": 60, "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 1, "y": 0}], "color": 1}]})");
  StartGameScene();
  StartLevel(2);
  ASSERT_NE(board()->GetNodeAt(0, 0), nullptr);
  // With one cell the centring term is (1 - 1) / 2 = 0, so the node sits exactly on the offset.
  // Its bounds shrink to nothing while the drawn area keeps one full cell.
  ExpectNear3(board()->GetNodeAt(0, 0)->transform()->position(), board()->gridOffset);
  ExpectNear3(BoardChild("GridArea/Background")->transform()->localScale(), {1, 1, 1});
  ExpectNear3(board()->GetGridBounds().size, {0, 0, 0});
  EXPECT_TRUE(log_.Has(Level::Info, "Spawned 1 nodes"));
}

TEST_F(BoardTest, ZeroSizedGridBuildsNoNodes) {
  // A zero in one direction is accepted, unlike a negative size, which is refused as out of range.
  // 0 times 3 gives no nodes, and lookups must cope with the empty grid.
  WriteLevelFile(2, R"({"size": {"x": 0, "y": 3}, "timeLimit": 60, "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 1, "y": 0}], "color": 1}]})");
  StartGameScene();
  StartLevel(2);
  EXPECT_TRUE(log_.Has(Level::Info, "Spawned 0 nodes"));
  EXPECT_EQ(board()->GetNodeAt(0, 0), nullptr);
  Step(2);
}

TEST_F(BoardTest, GridAreaSwitch) {
  WriteLevelFile(2, kGrid5x6);
  // Switched off before the first build, so the build skips the grid area altogether rather than
  // making it hidden.
  StartGameScene([this] { board()->SetGridAreaVisible(false); });
  StartLevel(2);
  EXPECT_EQ(BoardChild("GridArea"), nullptr);
  EXPECT_FALSE(log_.HasContaining(Level::Info, "Grid area drawn"));
  board()->SetGridAreaVisible(true);  // sets the switch, makes nothing until the next build
  EXPECT_TRUE(board()->showGridArea);
  EXPECT_EQ(BoardChild("GridArea"), nullptr);

  board()->ClearBoard();
  board()->Init();
  // From here on the area exists, and the same switch acts at once by turning that object on and
  // off. The object is kept when hidden, so showing it again needs no rebuild.
  ASSERT_NE(board()->gridAreaObject.get(), nullptr);
  board()->SetGridAreaVisible(false);
  EXPECT_FALSE(board()->gridAreaObject->activeSelf());
  board()->SetGridAreaVisible(true);
  EXPECT_TRUE(board()->gridAreaObject->activeSelf());
}

TEST_F(BoardTest, NodeTemplateMissingStillDrawsTheAreaAndFitsTheCamera) {
  WriteLevelFile(2, kGrid5x6);
  StartGameScene([this] { board()->nodeTemplate = nullptr; });
  StartLevel(2);
  EXPECT_TRUE(log_.Has(Level::Error, "Node template is not assigned!"));
  EXPECT_EQ(board()->GetNodeAt(0, 0), nullptr);
  // The grid stays empty rather than being filled with nulls. The area and the camera fit below
  // still succeed, so they must take their measures from the level's size and not from the nodes.
  EXPECT_TRUE(board()->nodeGrid.empty());
  EXPECT_TRUE(log_.Has(Level::Info, "Grid area drawn: 5x6"));
  EXPECT_TRUE(log_.Has(Level::Info, "Camera initialized for grid 5x6"));
}

// --- drawing ------------------------------------------------------------------------------------------

TEST_F(BoardTest, BuiltBoardDrawsAreaBorderNodesAndSnakes) {
  StartGameScene();
  // Created after the scene has started and before the level is built, so the frame rendered below
  // goes to an off-screen image whose pixels can be read back.
  eng::platform::HeadlessTarget target(engine());
  ASSERT_TRUE(target.ok()) << target.error();
  PressKey(eng::KeyCode::R);  // level 1: a 4 x 5 grid with one snake
  ASSERT_TRUE(target.Render());
  testsupport::TempDir shots;
  ASSERT_TRUE(target.SavePNG((shots.path() / "lv1.png").string()));

  eng::Camera* camera = eng::Camera::main();
  // Reads the pixel under a world position through the main camera, so the samples below follow
  // the camera's fit and hold no fixed screen coordinates.
  auto pixelAt = [&](Vector3 world) {
    Vector3 s = camera->WorldToScreenPoint(world);
    return target.Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  auto brightness = [](eng::Color c) { return c.r + c.g + c.b; };
  // The night backdrop runs from this colour at the bottom of the view to a lighter one at the top.
  const eng::Color background = eng::Color::Hex(0x1E2438), backgroundTop = eng::Color::Hex(0x2A3150);
  // On the 4 by 5 grid, (0, 4) is the top left node: left and up from it lies the outside, right
  // and down the inside.
  const Vector3 corner = board()->GetNodeAt(0, 4)->transform()->position();  // a node no snake covers
  // Far outside the grid: the backdrop, somewhere between its two ends.
  eng::Color outside = pixelAt({corner.x - 3, corner.y + 3, 0});
  EXPECT_GE(outside.r, background.r - 0.01f);
  EXPECT_LE(outside.r, backgroundTop.r + 0.01f);
  EXPECT_GE(outside.b, background.b - 0.01f);
  EXPECT_LE(outside.b, backgroundTop.b + 0.01f);
  // Inside the area between nodes: the translucent grey lightens the background.
  eng::Color area = pixelAt({corner.x + 0.5f, corner.y - 0.5f, 0});
  // A plain alpha blend of grey 0.5 at 0.3 over the darker end gives a sum of about 0.48 * 0.7 +
  // 0.45 = 0.79 against 0.48, well clear of the 0.1 asked for. Loose margins keep the test from
  // depending on exact blending.
  EXPECT_GT(brightness(area), brightness(background) + 0.1f);
  // The border line half a spacing outside the corner node is brighter still, and so is the node dot.
  EXPECT_GT(brightness(pixelAt({corner.x - 0.5f, corner.y, 0})), brightness(area) + 0.3f);
  EXPECT_GT(brightness(pixelAt(corner)), brightness(area) + 0.05f);
  // A snake's body is drawn over the grid.
  const Vector3 head = board()->GetSnakes().front()->GetHead()->transform()->position();
  // The difference is taken without its sign, since a snake's colour may be darker or lighter than
  // the grey.
  EXPECT_GT(std::abs(brightness(pixelAt(head)) - brightness(area)), 0.2f);
}

// --- clearing -------------------------------------------------------------------------------------------

TEST_F(BoardTest, ClearBoardRemovesEverythingItBuilt) {
  StartGameScene();
  BoardManager* b = board();
  // On an empty board it does nothing.
  b->ClearBoard();
  Step(1);
  EXPECT_EQ(b->gameObject()->transform()->childCount(), 0);

  StartLevel(1);
  // These references turn false once their objects are destroyed, which a raw pointer could not
  // show. They are checked after the step at the end.
  eng::Ref<eng::GameObject> node = b->GetNodeAt(0, 0);
  eng::Ref<eng::GameObject> area = b->gridAreaObject;
  ASSERT_TRUE(node);
  const int total = b->totalSnakeCount, escaped = b->escapedSnakeCount;
  b->ClearBoard();
  EXPECT_EQ(b->GetLevelData(), nullptr);
  EXPECT_EQ(b->GetNodeAt(0, 0), nullptr);
  EXPECT_TRUE(b->GetSnakes().empty());
  // Clearing takes away the snakes but leaves both counters at their last values, so code that
  // reads them after ClearBoard sees the finished board's numbers and not zeros.
  EXPECT_EQ(b->totalSnakeCount, total);
  EXPECT_EQ(b->escapedSnakeCount, escaped);
  log_.Clear();
  ExpectNear3(b->GetGridBounds().size, {0, 0, 0});
  EXPECT_TRUE(log_.Has(Level::Warning, "Level data is not loaded, returning empty bounds!"));
  // A rebuild in the same frame makes new containers; the old objects go at the end of the frame.
  b->Init();
  Step(1);
  EXPECT_FALSE(node);
  EXPECT_FALSE(area);
  // The snake container, the node container and the grid area. If the cleared ones had stayed,
  // there would be more than three.
  EXPECT_EQ(b->gameObject()->transform()->childCount(), 3);
  EXPECT_NE(b->GetNodeAt(0, 0), nullptr);
}

// --- level files the board cannot build --------------------------------------------------------------

TEST_F(BoardTest, RefusedLevelFilesAreReportedAndTheGeneratedLevelIsPlayedInstead) {
  std::string manyArrows = R"({"size": {"x": 3, "y": 3}, "timeLimit": 60, "arrows": [)";
  for (int i = 0; i < 20000; ++i)
    manyArrows += std::string(i ? "," : "") + R"({"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 1}], "color": 1})";
  manyArrows += "]}";
  // Five thousand nested arrays, to make sure that the reader stops at its depth limit with an
  // error instead of using up the stack.
  std::string deep = R"({"size": )" + std::string(5000, '[') + std::string(5000, ']') + "}";

  // One refused file per case. The text is compared as a part of the logged line, so a case names
  // just the piece of the reason that matters to it.
  struct Case {
    const char* name;
    std::string text;
    const char* why;  // the end of the error line
  };
  const Case cases[] = {
      {"junk text", "this is not a level", "parse_error"},
      {"empty file", "", "parse_error"},
      {"size of the wrong type", R"({"size": "big", "timeLimit": 60, "arrows": []})", "'size'"},
      {"arrow colour of the wrong type",
       R"({"size": {"x": 3, "y": 3}, "timeLimit": 60, "arrows": [{"nodes": [], "color": "red"}]})", "'color'"},
      {"missing size", R"({"name": "No size", "timeLimit": 90,
                          "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 1}], "color": 1}]})",
       "'size' is missing"},
      {"missing time limit", R"({"size": {"x": 3, "y": 3}, "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 1}], "color": 1}]})",
       "'timeLimit' is missing"},
      {"node without y", R"({"size": {"x": 3, "y": 3}, "timeLimit": 60, "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 0}], "color": 1}]})",
       "'arrows': [0]: 'nodes': [1]: 'y' is missing"},
      {"duplicate key", R"({"size": {"x": 3, "y": 3}, "size": {"x": 4, "y": 4}, "timeLimit": 60})",
       "the key 'size' appears twice in one object"},
      {"no arrows", R"({"size": {"x": 3, "y": 3}, "timeLimit": 60, "arrows": []})", "it has no arrows"},
      {"negative size", R"({"size": {"x": 4, "y": -3}, "timeLimit": 60})", "out of range"},
      {"absurd size", R"({"size": {"x": 100000, "y": 100000}, "timeLimit": 60})", "out of range"},
      {"thousands of arrows", manyArrows, "20000 arrows"},
      {"deep nesting", deep, "nesting deeper than"},
      {"an array at the top", "[1, 2, 3]", "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLevelFile(3, c.text);
    // The store is filled before the scene starts, because the game manager picks up the current
    // level from there; the key press then builds level 3.
    SeedStore("CurrentLevel", 3);
    SeedStore("Coin", 25);
    log_.Clear();
    StartGameScene();
    PressKey(eng::KeyCode::R);
    ASSERT_TRUE(log_.HasContaining(Level::Error, "Failed to parse level data: JsonLevels/lv3.json (level 3): "));
    const auto& lines = log_.lines();
    // Finds the refusal line itself so that a mismatch prints its full text. The ASSERT after it
    // must stay ahead of the comparison, which dereferences the iterator.
    auto refusal = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
      return l.level == Level::Error && l.text.starts_with("Failed to parse level data: JsonLevels/lv3.json (level 3): ");
    });
    ASSERT_NE(refusal, lines.end());
    EXPECT_NE(refusal->text.find(c.why), std::string::npos) << refusal->text;
    EXPECT_FALSE(log_.HasContaining(Level::Info, "Loaded level 3"));
    // The player is told, and plays the generated level for that number: a board that can be cleared,
    // with the generator's full countdown.
    ToastUI* toast = gameManager()->GetUIManager()->ToastUI();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->gameObject()->activeSelf());
    EXPECT_EQ(toast->MessageText()->text, "This level could not be loaded");
    EXPECT_TRUE(log_.Has(Level::Info, "Generated level 3 in place of its file"));
    const LevelData* level = board()->GetLevelData();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name, "Level 3");
    EXPECT_NE(board()->GetNodeAt(0, 0), nullptr);
    EXPECT_GT(board()->GetTotalSnakeCount(), 0);
    EXPECT_FALSE(log_.HasContaining(Level::Error, "Level data is invalid"));
    Step(5);
    EXPECT_EQ(gameManager()->GetState(), GameState::Play);
    // The generator's 300 seconds and not a time from the file: several of these files say 60 and
    // one says 90, so a value carried over from a half-read record would show here.
    EXPECT_EQ(gameManager()->GetUIManager()->GameUI()->remainingTime, 300);
    // The stored progress is untouched.
    EXPECT_EQ(StoredInt("CurrentLevel"), 3);
    EXPECT_EQ(StoredInt("Coin"), 25);
  }
}

// Off-grid nodes are placed by the cell formula and overlapping arrows are built as written; nothing
// checks either.
TEST_F(BoardTest, OffGridNodesArePlacedByTheFormulaAndOverlappingArrowsBuilt) {
  WriteLevelFile(3, R"({"size": {"x": 5, "y": 6}, "timeLimit": 60, "arrows": [
      {"nodes": [{"x": 2, "y": 4}, {"x": 2, "y": 7}], "color": 1},
      {"nodes": [{"x": -2, "y": 0}, {"x": 1, "y": 0}], "color": 2},
      {"nodes": [{"x": 2, "y": 4}, {"x": 2, "y": 5}], "color": 3}]})");
  StartGameScene();
  StartLevel(3);
  ASSERT_EQ(board()->GetSnakes().size(), 3u);
  EXPECT_EQ(board()->GetTotalSnakeCount(), 3);
  const float spacing = board()->nodeSpacing;
  const Vector3 offset = board()->gridOffset;
  // The board's own placing rule written out for 5 by 6, with centres (5 - 1) / 2 = 2 and (6 - 1)
  // / 2 = 2.5. Cell (2, 7) thus lies 4.5 spacings above the offset, although the top row is 5.
  auto cell = [&](int x, int y) {
    return Vector3{offset.x + (x - 2.0f) * spacing, offset.y + (y - 2.5f) * spacing, offset.z};
  };
  // The move path runs tail first through every node's world position, off-grid ones included.
  const auto& up = board()->GetSnakes()[0]->GetMovePath();
  // The size is asserted before indexing, since reading past the end of the path would be
  // undefined. Further points after the arrow's own nodes are allowed.
  ASSERT_GE(up.size(), 2u);
  ExpectNear3(up[0], cell(2, 4));
  ExpectNear3(up[1], cell(2, 7));
  const auto& right = board()->GetSnakes()[1]->GetMovePath();
  ASSERT_GE(right.size(), 2u);
  ExpectNear3(right[0], cell(-2, 0));
  ExpectNear3(right[1], cell(1, 0));
  EXPECT_FALSE(log_.HasContaining(Level::Warning, "cannot be spawned"));
  Step(5);
}

TEST_F(BoardTest, LevelFilesBeyondTheBoundsAreRefusedWithTheirFileAndLevel) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  std::string longSnake = R"({"size": {"x": 30, "y": 30}, "timeLimit": 60, "arrows": [{"color": 1, "nodes": [)";
  // Forty-two nodes swing between x = -30 and x = 59. That makes 41 legs of 89 cells, 41 * 89 =
  // 3649, just over the limit of 3600; one leg fewer would make 3560 and pass.
  for (int i = 0; i <= 41; ++i) longSnake += std::string(i ? "," : "") + (i % 2 ? R"({"x": 59, "y": 0})" : R"({"x": -30, "y": 0})");
  longSnake += "]}]}";
  const Case cases[] = {
      // A size of 2.5 is not a whole number; it used to become 2 without a word.
      {"fractional size", R"({"size": {"x": 2.5, "y": 3}, "timeLimit": 60})", "'size': 'x': expected a whole number, found 2.5"},
      {"too much snake", longSnake, "arrows span 3649 cells together, more than the 3600 a level may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLevelFile(7, c.text);
    log_.Clear();
    StartGameScene();
    StartLevel(7);
    // The whole line is compared here, so the file, the level number and the exact wording of the
    // reason are all fixed by this test.
    EXPECT_TRUE(log_.Has(Level::Error, std::string("Failed to parse level data: JsonLevels/lv7.json (level 7): ") + c.message));
    ASSERT_NE(board()->GetLevelData(), nullptr);
    EXPECT_EQ(board()->GetLevelData()->name, "Level 7") << "the generated level instead";
  }
  // A whole-number float is still that number.
  WriteLevelFile(7, R"({"size": {"x": 4.0, "y": 3}, "timeLimit": 60.0,
                       "arrows": [{"nodes": [{"x": 0, "y": 0}, {"x": 0, "y": 1}], "color": 1}]})");
  log_.Clear();
  StartGameScene();
  StartLevel(7);
  // A generated level is 5 or 6 wide and 6 high, so a 4x3 grid proves that the file was accepted.
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Grid size: 4x3"));
}

TEST_F(BoardTest, AStoredLevelOfZeroOrBelowStartsAtLevelOne) {
  for (int stored : {0, -5}) {
    SCOPED_TRACE(stored);
    SeedStore("CurrentLevel", stored);
    log_.Clear();
    StartGameScene();
    // The number is corrected when the scene starts, before anything is built, so the board is
    // asked for level 1 from the outset.
    EXPECT_EQ(gameManager()->currentLevel, 1);
    EXPECT_TRUE(log_.HasContaining(Level::Warning, "starting at level 1"));
    PressKey(eng::KeyCode::R);
    EXPECT_TRUE(log_.HasContaining(Level::Info, "Loaded level 1:"));
    // No file named after the stored number may even be looked for: lv0 or lv-5 in an error line
    // would mean that the raw value had reached the loader.
    EXPECT_FALSE(log_.HasContaining(Level::Error, "lv" + std::to_string(stored)));
  }
  // A level number below 1 reaching the board by another way builds level 1 too.
  board()->ClearBoard();
  log_.Clear();
  // Zero goes straight to the board here, past the correction made at start-up, so the board needs
  // a check of its own.
  StartLevel(0);
  EXPECT_TRUE(log_.Has(Level::Warning, "Level 0 does not exist; building level 1"));
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Loaded level 1:"));
}

TEST_F(BoardTest, ReaderMessageFollowsTheParseErrorPrefix) {
  WriteLevelFile(3, R"({"size": {"x": "wide", "y": 3}})");
  StartGameScene();
  StartLevel(3);
  // A scratch record, there just to obtain the reader's message for the same text. Comparing
  // against that message checks how the board joins prefix and reason, and keeps working when the
  // reader's wording changes.
  LevelData probe;
  std::optional<std::string> message = ReadLevelData(R"({"size": {"x": "wide", "y": 3}})", probe);
  ASSERT_TRUE(message.has_value());
  EXPECT_TRUE(log_.Has(Level::Error, "Failed to parse level data: JsonLevels/lv3.json (level 3): " + *message));
}

}  // namespace
