#include "BoardManager.h"

#include "LevelRecording.h"

#include "engine/ui/UIService.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CameraController.h"
#include "DailyLevel.h"
#include "GameManager.h"
#include "GameUI.h"
#include "UIManager.h"
#include "LevelData.h"
#include "LevelFiles.h"
#include "LevelGenerator.h"
#include "ScreenSupport.h"
#include "SnakeBodySegment.h"
#include "SnakeManager.h"
#include "SnakeTypeDatabase.h"
#include "SoundManager.h"
#include "TutorialPanel.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/services/Haptics.h"

namespace {

// The first-level tutorial in the registry; a scene without registry or panel skips its steps.
TutorialPanel* FindTutorialPanel() {
  GameManager* gm = GameManager::Existing();
  UIManager* ui = gm ? gm->GetUIManager() : nullptr;
  return ui ? ui->TutorialPanel() : nullptr;
}

bool IsFirstLevel() {
  GameManager* gm = GameManager::Existing();
  return gm && !gm->isDailyLevel && gm->GetCurrentLevel() == 1;
}

// Levels 1 to 850 look for a file first; from 851 on the generator is asked directly.
constexpr int kLastAuthoredLevel = 850;
// Both orders are negative, with the border one above the fill. Snake segments get orders of 1 and
// up, so they are drawn over the grid.
constexpr int kGridAreaSortingOrder = -1000;
constexpr int kGridBorderSortingOrder = -999;

}  // namespace

BoardManager::BoardManager() = default;

// A copy carries the configuration only; the built board (nodes, snakes, level record) stays with the
// original, since every object it points at belongs to the original's hierarchy.
BoardManager::BoardManager(const BoardManager& o)
    : Behaviour(o),
      currentLevel(o.currentLevel),
      nodeTemplate(o.nodeTemplate),
      snakeTemplate(o.snakeTemplate),
      snakeTypeDatabase(o.snakeTypeDatabase),
      nodeSpacing(o.nodeSpacing),
      gridOffset(o.gridOffset),
      showGridArea(o.showGridArea),
      gridAreaColor(o.gridAreaColor),
      gridBorderColor(o.gridBorderColor),
      borderWidth(o.borderWidth),
      segmentSpacing(o.segmentSpacing),
      cameraController(o.cameraController),
      nearTapRadius(o.nearTapRadius) {}

BoardManager::~BoardManager() = default;

void BoardManager::RemapRefs(const eng::RefRemap& remap) {
  remap(nodeTemplate);
  remap(snakeTemplate);
  remap(cameraController);
}

void BoardManager::Start() {
  // Nothing to do on the first frame: a board is built only when a level starts.
}

// Centres the grid on gridOffset. With a width of 5 and a spacing of 1, column 0 lies at -2 and
// column 4 at 2; with a width of 4 the columns run from -1.5 to 1.5. Rows work the same way, with
// y growing upwards. Nodes, paths and directions share this formula, so they cannot drift apart.
eng::Vector3 BoardManager::CellToWorld(int x, int y, int width, int height) const {
  const float px = gridOffset.x + (static_cast<float>(1 - width) * nodeSpacing * 0.5f + static_cast<float>(x) * nodeSpacing);
  const float py = gridOffset.y + (static_cast<float>(1 - height) * nodeSpacing * 0.5f + static_cast<float>(y) * nodeSpacing);
  return {px, py, gridOffset.z};
}

// --- building -----------------------------------------------------------------------------------------

void BoardManager::Init() {
  // Every way into a level builds its board here (play, restart, the win screen's next): the level's
  // recording starts before anything of it is built (a generated board's random draws, the first-run
  // hint grant), so what it notes is what the level starts from.
  if (GameManager* gm = GameManager::Existing()) LevelRecording::OnLevelStart(*gm);
  // A board still standing goes first: building over it would leave its snakes on the grid, in the
  // new snakes' way and counted with them.
  if (boardContainer || nodeContainer || !snakes.empty()) ClearBoard();
  eng::GameObject* board = gameObject();
  eng::GameObject* container = eng::CreateGameObject("BoardContainer", board->transform());
  container->transform()->SetLocalPosition({0, 0, 0});
  boardContainer = container->transform();
  eng::GameObject* nodes = eng::CreateGameObject("Node", board->transform());
  nodes->transform()->SetLocalPosition({0, 0, 0});
  nodeContainer = nodes->transform();

  LoadLevelData();
  SpawnNodes();
  if (showGridArea) DrawGridArea();
  SpawnSnakes();
  InitializeCamera();
  if (TutorialPanel* tutorial = FindTutorialPanel(); tutorial && IsFirstLevel()) tutorial->Show();
}

// The generator's record for a level without a file (or past the authored ones).
static std::unique_ptr<LevelData> GenerateLevelData(int levelIndex) {
  LevelGenerator* generator = LevelGenerator::Instance();
  if (!generator) return nullptr;
  return std::make_unique<LevelData>(generator->GenerateLevel(levelIndex));
}

void BoardManager::LoadLevelData() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Error("GameManager.Instance is null! Cannot load level data.");
    return;
  }
  levelData.reset();
  if (gm->isDailyLevel) {
    levelData = std::make_unique<LevelData>(daily::MakeDailyLevel(gm->dailyDay));
    eng::Log::Info("Loaded the daily level: {0}, Grid size: {1}x{2}, {3} snakes", levelData->name, levelData->size->x,
                   levelData->size->y, levelData->arrows.size());
    return;
  }
  int levelIndex = gm->currentLevel;
  if (levelIndex < 1) {
    // Levels start at 1: a level number of 0 or below (a hand-edited save) builds the first level.
    eng::Log::Warning("Level {0} does not exist; building level 1", levelIndex);
    levelIndex = 1;
  }
  if (levelIndex > kLastAuthoredLevel) {
    eng::Log::Info("Generating Infinite Level: {0}", levelIndex);
    levelData = GenerateLevelData(levelIndex);
    return;
  }
  std::optional<std::string> text = LevelFiles::Load(levelIndex);
  if (!text) {
    eng::Log::Error("Level file not found: " + LevelFiles::Describe(levelIndex) + ". Fallback to Generator.");
    levelData = GenerateLevelData(levelIndex);
    return;
  }
  // The reader's message is prefixed with the file and the level, so a broken file is found at once.
  // A refused file must not leave the player on a board that can never be cleared: they are told, and
  // play the generated level for that number, as for a missing file.
  const std::string where = LevelFiles::Describe(levelIndex) + " (level " + std::to_string(levelIndex) + "): ";
  std::unique_ptr<LevelData> record;
  std::optional<std::string> error;
  if (readRecord_ && *text == readText_) {
    record = std::make_unique<LevelData>(*readRecord_);
  } else {
    record = std::make_unique<LevelData>();
    error = ReadLevelData(*text, *record);
    std::string why;
    if (!error && !ValidateLevel(*record, &why)) error = why;
    readRecord_.reset();
    if (!error) {
      readText_ = std::move(*text);
      readRecord_ = std::make_unique<LevelData>(*record);
    }
  }
  if (error) {
    eng::Log::Error("Failed to parse level data: " + where + *error);
    screens::ShowToast(kLevelNotLoadedMessage);
    levelData = GenerateLevelData(levelIndex);
    eng::Log::Info("Generated level {0} in place of its file", levelIndex);
    return;
  }
  levelData = std::move(record);
  eng::Log::Info("Loaded level {0}: {1}, Grid size: {2}x{3}", levelIndex, levelData->name, levelData->size->x,
                 levelData->size->y);
}

void BoardManager::SpawnNodes() {
  if (!levelData || !levelData->size) {
    eng::Log::Error("Level data is invalid!");
    return;
  }
  if (!nodeTemplate) {
    eng::Log::Error("Node template is not assigned!");
    return;
  }
  const int width = levelData->size->x;
  const int height = levelData->size->y;
  nodeGrid.assign(static_cast<size_t>(width), std::vector<eng::Ref<eng::GameObject>>(static_cast<size_t>(height)));
  // The container's world-to-local map, once for every node (nothing moves it meanwhile).
  eng::Transform* container = nodeContainer.get();
  const eng::Affine2D toContainer = container ? container->LocalToWorld().Inverse() : eng::Affine2D{};
  const float containerRotation = container ? container->rotation() : 0.0f;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const eng::Vector3 world = CellToWorld(x, y, width, height);
      eng::GameObject* node = container
                                  ? eng::Engine::Current().tree().InstantiateLocal(
                                        *nodeTemplate, container, toContainer.Apply(world), 0.0f - containerRotation)
                                  : eng::Instantiate(*nodeTemplate, world, 0.0f, nullptr);
      node->SetName("Node_" + std::to_string(x) + "_" + std::to_string(y));
      nodeGrid[static_cast<size_t>(x)][static_cast<size_t>(y)] = node;
    }
  }
  eng::Log::Info("Spawned {0} nodes", width * height);
}

void BoardManager::DrawGridArea() {
  if (!levelData || !levelData->size) {
    eng::Log::Error("Level data is invalid! Cannot draw grid area.");
    return;
  }
  eng::GameObject* area = eng::CreateGameObject("GridArea", gameObject()->transform());
  area->transform()->SetLocalPosition({0, 0, 0});
  // Must be set before the two calls below, which hang their objects under it.
  gridAreaObject = area;
  const int width = levelData->size->x;
  const int height = levelData->size->y;
  // The distance between the centres of the outermost nodes, not the full area: 5 columns at a
  // spacing of 1 give 4. The background and the border each add one more spacing.
  const float worldWidth = nodeSpacing * static_cast<float>(width - 1);
  const float worldHeight = nodeSpacing * static_cast<float>(height - 1);
  CreateGridBackground(worldWidth, worldHeight);
  CreateGridBorder(worldWidth, worldHeight);
  eng::Log::Info("Grid area drawn: {0}x{1}", width, height);
}

void BoardManager::CreateGridBackground(float worldWidth, float worldHeight) {
  eng::GameObject* background = eng::CreateGameObject("Background", gridAreaObject->transform());
  background->transform()->SetLocalPosition(gridOffset);
  // A 1 x 1 white pixel at 1 pixel per unit: a unit square, tinted and scaled to the grid area.
  auto texture = eng::Texture::Create(1, 1);
  texture->SetPixel(0, 0, eng::Color::White());
  texture->Apply();
  auto* renderer = background->AddComponent<eng::SpriteRenderer>();
  renderer->sprite = eng::Sprite::Create(texture, eng::Rect{0, 0, 1, 1}, eng::Vector2{0.5f, 0.5f}, 1.0f);
  renderer->color = gridAreaColor;
  // One extra spacing gives half a cell of margin on each side. For 5 columns at a spacing of 1
  // the square becomes 5 wide and reaches from -2.5 to 2.5, while the outer nodes sit at -2 and 2.
  background->transform()->SetLocalScale({nodeSpacing + worldWidth, nodeSpacing + worldHeight, 1});
  renderer->sortingOrder = kGridAreaSortingOrder;
}

void BoardManager::CreateGridBorder(float worldWidth, float worldHeight) {
  eng::GameObject* border = eng::CreateGameObject("Border", gridAreaObject->transform());
  border->transform()->SetLocalPosition(gridOffset);
  auto* line = border->AddComponent<eng::LineRenderer>();
  line->startWidth = borderWidth;
  line->endWidth = borderWidth;
  line->startColor = gridBorderColor;
  line->endColor = gridBorderColor;
  line->sortingOrder = kGridBorderSortingOrder;
  // The points below are relative to the border object, which already sits at gridOffset. Read as
  // world points they would lose that offset.
  line->useWorldSpace = false;
  const float hw = (nodeSpacing + worldWidth) * 0.5f;
  const float hh = (nodeSpacing + worldHeight) * 0.5f;
  // Five points for four corners: the first is repeated at the end to close the outline.
  line->SetPositions({{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}, {-hw, -hh, 0}});
}

void BoardManager::InitializeCamera() {
  if (!cameraController) {
    eng::Log::Warning("CameraController is not assigned! Camera will not be adjusted.");
    return;
  }
  if (!levelData || !levelData->size) {
    eng::Log::Error("Level data is invalid! Cannot initialize camera.");
    return;
  }
  const int width = levelData->size->x;
  const int height = levelData->size->y;
  cameraController->InitCamera(width, height, nodeSpacing, gridOffset);
  eng::Log::Info("Camera initialized for grid {0}x{1}", width, height);
}

// Fits the camera to the standing board again without rebuilding anything; without a level record
// it only logs the error.
void BoardManager::ReinitializeCamera() { InitializeCamera(); }

// --- geometry -----------------------------------------------------------------------------------------

GridBounds BoardManager::GetGridBounds() const {
  if (!levelData || !levelData->size) {
    eng::Log::Warning("Level data is not loaded, returning empty bounds!");
    return GridBounds{{0, 0, 0}, {0, 0, 0}};
  }
  const int width = levelData->size->x;
  const int height = levelData->size->y;
  // Half the distance between the outermost node centres. The bounds therefore leave out the
  // half-cell margin that the background draws: 5 columns at a spacing of 1 give a size of 4, not
  // 5.
  const eng::Vector3 extents{static_cast<float>(width - 1) * nodeSpacing * 0.5f,
                             static_cast<float>(height - 1) * nodeSpacing * 0.5f, 0};
  // The two terms cancel each other (2 and -2 for 5 columns at a spacing of 1), so the centre is
  // gridOffset.
  const eng::Vector3 center{gridOffset.x + (extents.x + static_cast<float>(1 - width) * nodeSpacing * 0.5f),
                            gridOffset.y + (extents.y + static_cast<float>(1 - height) * nodeSpacing * 0.5f),
                            gridOffset.z};
  return GridBounds{center, extents * 2.0f};
}

eng::GameObject* BoardManager::GetNodeAt(int x, int y) const {
  // Negative values must be refused before the casts below, since -1 as size_t would become a huge
  // index. Callers may pass any cell and get null outside the grid or before a board is built.
  if (x < 0 || y < 0 || nodeGrid.empty()) return nullptr;
  if (static_cast<size_t>(x) >= nodeGrid.size()) return nullptr;
  const auto& column = nodeGrid[static_cast<size_t>(x)];
  if (static_cast<size_t>(y) >= column.size()) return nullptr;
  return column[static_cast<size_t>(y)].get();
}

void BoardManager::SetGridAreaVisible(bool visible) {
  showGridArea = visible;
  // Only an area that was drawn can be switched. If the board was built with the area off there is
  // no object yet, and the flag takes effect at the next Init.
  if (gridAreaObject) gridAreaObject->SetActive(visible);
}

// --- snakes -------------------------------------------------------------------------------------------

void BoardManager::SpawnSnakes() {
  // The counters describe this level from here on, even when it spawns nothing: a level without snakes
  // must not show the previous level's counts.
  totalSnakeCount = 0;
  escapedSnakeCount = 0;
  // A record without a grid size has nowhere to put its arrows.
  if (!levelData || !levelData->size || levelData->arrows.empty()) {
    eng::Log::Warning("No arrows found in level data!");
    return;
  }
  if (!snakeTemplate) {
    eng::Log::Error("Snake template is not assigned!");
    return;
  }
  if (!(segmentSpacing > 0.0f)) {
    // The segment count divides by the spacing; zero or less would ask for unbounded segments.
    eng::Log::Error("Segment spacing must be greater than 0! No snakes spawned.");
    return;
  }
  if (!(nodeSpacing / segmentSpacing <= kMaxSegmentsPerCell)) {
    // One segment per spacing along every stretch: a spacing far below the node spacing asks for more
    // segments than memory holds.
    eng::Log::Error("Segment spacing {0} is too fine for node spacing {1} (more than {2} segments a cell)! "
                    "No snakes spawned.", segmentSpacing, nodeSpacing, kMaxSegmentsPerCell);
    return;
  }
  const std::vector<Arrow>& arrows = levelData->arrows;
  for (size_t i = 0; i < arrows.size(); ++i) {
    const Arrow& arrow = arrows[i];
    if (arrow.nodes.size() <= 1) {
      eng::Log::Warning("Arrow {0} has insufficient nodes (need at least 2)!", i);
      continue;
    }
    std::string why;
    if (!ValidateArrow(arrow, *levelData->size, &why)) {
      eng::Log::Warning("Arrow {0} cannot be spawned: {1}", i, why);
      continue;
    }
    SpawnSnake(arrow, static_cast<int>(i));
  }
  totalSnakeCount = static_cast<int>(snakes.size());
  escapedSnakeCount = 0;
  hintedSnakes.clear();
  currentHintSnake.reset();
}

// Needs an arrow that passed the checks in SpawnSnakes, because path.back() below requires at
// least one point. The path runs from tail to head: the first node is the tail, the last one the
// head.
void BoardManager::SpawnSnake(const Arrow& arrow, int snakeIndex) {
  eng::GameObject* copy = eng::Instantiate(*snakeTemplate, eng::Vector3{0, 0, 0}, 0.0f, boardContainer.get());
  copy->SetName("Snake_" + std::to_string(snakeIndex));
  SnakeManager* snake = copy->GetComponent<SnakeManager>();
  if (!snake) {
    eng::Log::Error("Snake template has no SnakeManager component!");
    eng::Destroy(copy);
    return;
  }
  snake->Init();
  snakes.emplace_back(snake);

  const std::vector<eng::Vector3> path = CalculatePathPositions(arrow.nodes);
  const float length = CalculateTotalPathLength(path);
  // The head and the tail take the two ends. A path of length 4 at a spacing of 0.5 has 8 steps
  // and gets 7 body segments between them. A path shorter than two steps gives 0 or less here and
  // is held at 0, leaving head and tail alone.
  const int bodyCount = std::max(0, static_cast<int>(std::floor(length / segmentSpacing)) - 1);
  SpawnSnakeSegments(snake, path, length, bodyCount, arrow);

  snake->CalculateMoveOutPosition(path.back(), nodeSpacing);
  // The move path is the node path plus one point off the board, so an arrow of 3 nodes gives 4
  // points. The exit must be calculated first, since GetMoveOutPosition is read right after.
  std::vector<eng::Vector3> movePath = path;
  movePath.push_back(snake->GetMoveOutPosition());
  snake->SetMovePath(movePath);
  snake->SetBoardManager(this);
  ApplySnakeColor(snake, arrow);
  // Comes after the segments are spawned, since the orders are counted from the length of the
  // segment list.
  SetSegmentSortingOrder(snake);
}

std::vector<eng::Vector3> BoardManager::CalculatePathPositions(const std::vector<GridPosition>& nodes) const {
  std::vector<eng::Vector3> points;
  if (!levelData || !levelData->size) return points;
  points.reserve(nodes.size());
  for (const GridPosition& n : nodes) points.push_back(CellToWorld(n.x, n.y, levelData->size->x, levelData->size->y));
  return points;
}

// Straight distance between two points. A diagonal step at a spacing of 1 therefore counts about
// 1.41 and gets more segments than a straight one.
float BoardManager::LegLength(eng::Vector3 a, eng::Vector3 b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dz * dz + (dx * dx + dy * dy));
}

float BoardManager::CalculateTotalPathLength(const std::vector<eng::Vector3>& pathPositions) {
  float total = 0;
  for (size_t i = 1; i < pathPositions.size(); ++i) total += LegLength(pathPositions[i - 1], pathPositions[i]);
  return total;
}

void BoardManager::SpawnSnakeSegments(SnakeManager* snake, const std::vector<eng::Vector3>& pathPositions,
                                      float totalPathLength, int bodySegmentCount, const Arrow& arrow) {
  eng::Transform* container = snake->rendererContainer ? snake->rendererContainer->transform() : snake->transform();
  // The container's world-to-local map, once for all the snake's segments (nothing moves it meanwhile).
  const eng::Affine2D toContainer = container->LocalToWorld().Inverse();
  const float containerRotation = container->rotation();
  const std::vector<float> stretchEnds = StretchEnds(arrow.nodes);
  // Copies one segment template, names it and fills in its segment fields; null when the copy has no
  // segment component (or the snake has no such template).
  auto makeSegment = [&](const eng::Ref<eng::GameObject>& segmentTemplate, const char* role, eng::Vector3 position,
                         std::string name, SegmentType type, float distance) -> SnakeBodySegment* {
    if (!segmentTemplate) {
      eng::Log::Error("Snake template has no {0} template!", role);
      return nullptr;
    }
    eng::GameObject* copy = eng::Engine::Current().tree().InstantiateLocal(
        *segmentTemplate, container, toContainer.Apply(position), 0.0f - containerRotation);
    copy->SetName(std::move(name));
    SnakeBodySegment* segment = copy->GetComponent<SnakeBodySegment>();
    if (!segment) return nullptr;
    const Direction direction = GetDirectionAtDistance(arrow.nodes, stretchEnds, distance);
    segment->SetType(type);
    segment->SetDirection(direction);
    // SnakeManager::ApplyRotationToSegment, with the container's world rotation worked out once above.
    copy->transform()->SetLocalRotation(SnakeManager::GetRotationFromDirection(direction) - containerRotation);
    segment->SetParentSnake(snake);
    return segment;
  };

  SnakeBodySegment* head = makeSegment(snake->headTemplate, "head", pathPositions.back(), "Head", SegmentType::HEAD,
                                       totalPathLength);
  snake->SetHead(head);
  snake->segments.emplace_back(head);
  for (int k = 1; k <= bodySegmentCount; ++k) {
    const float t = totalPathLength - segmentSpacing * static_cast<float>(k);
    snake->segments.emplace_back(makeSegment(snake->bodyTemplate, "body", GetPositionAlongPath(pathPositions, t),
                                             "Body_" + std::to_string(k), SegmentType::BODY, t));
  }
  SnakeBodySegment* tail =
      makeSegment(snake->tailTemplate, "tail", pathPositions.front(), "Tail", SegmentType::TAIL, 0.0f);
  snake->SetTail(tail);
  snake->segments.emplace_back(tail);
}

// Walks the legs and adds up their lengths until the one holding the distance is found. For the
// points (0,0), (2,0), (2,3) and a distance of 3, the first leg covers 2 and the second is entered
// by 1 of 3, giving (2,1). A negative distance gives the start, one past the end the last point,
// and an empty path the origin.
eng::Vector3 BoardManager::GetPositionAlongPath(const std::vector<eng::Vector3>& pathPositions, float targetDistance) {
  if (pathPositions.empty()) return {0, 0, 0};
  float acc = 0;
  for (size_t i = 1; i < pathPositions.size(); ++i) {
    const eng::Vector3 a = pathPositions[i - 1], b = pathPositions[i];
    const float len = LegLength(a, b);
    if (targetDistance <= acc + len) {
      // A leg of zero length has no inside; its start point stands for it.
      const float u = len > 0 ? eng::Mathf::Clamp((targetDistance - acc) / len, 0.0f, 1.0f) : 0.0f;
      return a + (b - a) * u;
    }
    acc += len;
  }
  return pathPositions.back();
}

Direction BoardManager::GetDirectionAtDistance(const std::vector<GridPosition>& nodes, float targetDistance) const {
  return GetDirectionAtDistance(nodes, StretchEnds(nodes), targetDistance);
}

std::vector<float> BoardManager::StretchEnds(const std::vector<GridPosition>& nodes) const {
  std::vector<float> ends;
  if (nodes.size() < 2 || !levelData || !levelData->size) return ends;
  // The node positions as CalculatePathPositions places them, worked out as the walk goes.
  const int width = levelData->size->x, height = levelData->size->y;
  auto point = [&](size_t j) { return CellToWorld(nodes[j].x, nodes[j].y, width, height); };
  ends.reserve(nodes.size() - 1);
  float sum = 0;
  eng::Vector3 from = point(0);
  for (size_t j = 0; j + 1 < nodes.size(); ++j) {
    const eng::Vector3 to = point(j + 1);
    sum += LegLength(from, to);
    ends.push_back(sum);
    from = to;
  }
  return ends;
}

Direction BoardManager::GetDirectionAtDistance(const std::vector<GridPosition>& nodes, const std::vector<float>& ends,
                                               float targetDistance) {
  if (ends.empty() || ends.size() + 1 != nodes.size()) return Direction::RIGHT;
  // The first stretch whose end is not below the distance (the sums never go down: a stretch is never
  // shorter than nothing); a distance beyond them all, or not a number, takes the last stretch.
  if (!(targetDistance <= ends.back())) return GetDirectionBetweenNodes(nodes[nodes.size() - 2], nodes.back());
  const size_t j = static_cast<size_t>(std::lower_bound(ends.begin(), ends.end(), targetDistance) - ends.begin());
  return GetDirectionBetweenNodes(nodes[j], nodes[j + 1]);
}

Direction BoardManager::GetDirectionBetweenNodes(GridPosition from, GridPosition to) {
  // Wide arithmetic: coordinates come from level files and may be anywhere in the int range.
  const long long dx = static_cast<long long>(to.x) - from.x;
  const long long dy = static_cast<long long>(to.y) - from.y;
  // Only the signs count for a diagonal, not the slope: a step of (3, 1) is UP_RIGHT just like (1,
  // 1).
  if (dx != 0 && dy != 0) {
    if (dx > 0) return dy > 0 ? Direction::UP_RIGHT : Direction::DOWN_RIGHT;
    return dy > 0 ? Direction::UP_LEFT : Direction::DOWN_LEFT;
  }
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx > ady) return dx > 0 ? Direction::RIGHT : Direction::LEFT;
  // At most one difference is non-zero here, so this line decides the vertical steps. Two equal
  // cells also end here and give DOWN.
  return dy > 0 ? Direction::UP : Direction::DOWN;
}

void BoardManager::ApplySnakeColor(SnakeManager* snake, const Arrow& arrow) {
  if (!snakeTypeDatabase) {
    eng::Log::Warning("SnakeTypeDatabase is not assigned! Cannot apply color to snake.");
    return;
  }
  // The art is rasterised the first time a board needs it (the loading screen has mostly done so).
  snakeTypeDatabase->EnsureSprites();
  const SnakeTypeSO* type = snakeTypeDatabase->GetSnakeTypeByColorID(arrow.color);
  if (!type) {
    eng::Log::Warning("Snake type with color ID {0} not found in database!", arrow.color);
    return;
  }
  snake->ApplyColor(type);
}

void BoardManager::SetSegmentSortingOrder(SnakeManager* snake) {
  if (snake->segments.empty()) {
    eng::Log::Warning("No segments found to set sorting order!");
    return;
  }
  // Two orders are reserved per segment, so the lowest one used stays at 1 or above. A head, one
  // body and a tail with a second renderer start at 6 and get 6, 5, 4 and 3: the head is drawn on
  // top and each following part below the one before it.
  int order = 2 * static_cast<int>(snake->segments.size());
  for (const eng::Ref<SnakeBodySegment>& segment : snake->segments) {
    if (!segment) continue;
    // GetSpriteRenderers' two entries, read without building its list.
    eng::SpriteRenderer* main = segment->spriteRenderer.get();
    eng::SpriteRenderer* second = segment->IsTail() ? segment->GetTailSecondRenderer() : nullptr;
    if (main) main->sortingOrder = order;
    if (second) {
      second->sortingOrder = order - 1;
      order -= 2;
    } else {
      order -= 1;
    }
  }
}

// Takes down all that Init built and may be called on a board that is only partly there, since
// each piece is tested first. The snake counters keep their values until SpawnSnakes sets them to
// 0.
void BoardManager::ClearBoard() {
  if (TutorialPanel* tutorial = FindTutorialPanel(); tutorial && tutorial->gameObject()->activeSelf())
    tutorial->FadeOutWithBoard();
  for (const eng::Ref<SnakeManager>& snake : snakes) {
    if (!snake) continue;
    // Each snake clears itself while its object and the board's containers still stand; only then
    // are they destroyed.
    snake->ClearSnake();
    eng::Destroy(snake->gameObject());
  }
  snakes.clear();
  currentRunningSnake.reset();
  currentHintSnake.reset();
  hintedSnakes.clear();
  if (boardContainer) {
    eng::Destroy(boardContainer->gameObject());
    // The emptied references are what Init tests to see whether a board is still standing.
    boardContainer.reset();
  }
  if (nodeContainer) {
    eng::Destroy(nodeContainer->gameObject());
    nodeContainer.reset();
  }
  if (gridAreaObject) {
    eng::Destroy(gridAreaObject.get());
    gridAreaObject.reset();
  }
  levelData.reset();
  nodeGrid.clear();
}

// --- escapes and level clear ------------------------------------------------------------------------

void BoardManager::OnSnakeEscaped(SnakeManager* snake) {
  if (!snake) return;
  // The counter must rise before the display is refreshed and the clear is checked, as the check
  // reads it. The total stays as spawned while the snakes list shrinks: with 3 snakes, the third
  // escape makes 3 of 3.
  escapedSnakeCount += 1;
  std::erase_if(snakes, [snake](const eng::Ref<SnakeManager>& s) { return s.raw() == snake; });
  std::erase_if(hintedSnakes, [snake](const eng::Ref<SnakeManager>& s) { return s.raw() == snake; });
  // The hint reference must not stay on a snake that has left, or the next ShowHint would try to
  // hide lines on it.
  if (currentHintSnake.raw() == snake) currentHintSnake.reset();
  if (GameManager* gm = GameManager::Existing())
    if (UIManager* ui = gm->GetUIManager())
      if (GameUI* hud = ui->GameUI()) hud->UpdateMoveCountText();
  CheckLevelClear();
}

void BoardManager::CheckLevelClear() {
  // The test for a total above 0 keeps a level that spawned no snakes from counting as cleared at
  // 0 of 0.
  if (escapedSnakeCount >= totalSnakeCount && totalSnakeCount > 0) {
    eng::Log::Info("<color=green>LEVEL CLEAR!</color> All {0} snakes have escaped!", totalSnakeCount);
    OnLevelClear();
  }
}

void BoardManager::OnLevelClear() {
  eng::Log::Info("Level Clear! Ready for next level...");
  if (GameManager* gm = GameManager::Existing()) gm->OnLevelClear();
}

void BoardManager::OnSnakeStartRunning(SnakeManager* snake) {
  // Only the hint of the snake that starts is taken away; a hint on another snake stays visible.
  if (snake && currentHintSnake.raw() == snake) HideHint();
}

void BoardManager::HideHint() {
  SnakeManager* snake = currentHintSnake.get();
  if (!snake) {
    currentHintSnake.reset();
    return;
  }
  snake->HideHintLines();
  eng::Log::Info("Hiding hint for " + snake->gameObject()->name());
  // The snake stays in hintedSnakes, so the next hint goes to a different one until
  // ResetHintedSnakes empties the list.
  currentHintSnake.reset();
}

void BoardManager::CalculateObstacleCountsForAllSnakes() {
  // Snakes may have moved since the last physics step (a return that ended this frame); the probe
  // must see them where they stand.
  eng::Physics2D::SyncTransforms();
  for (const eng::Ref<SnakeManager>& snake : snakes)
    if (SnakeManager* s = snake.get()) s->FindObstacle();
}

bool BoardManager::WasHinted(const eng::Ref<SnakeManager>& snake) const {
  return std::find(hintedSnakes.begin(), hintedSnakes.end(), snake) != hintedSnakes.end();
}

SnakeManager* BoardManager::FindSnakeWithNoObstacles() const {
  for (const eng::Ref<SnakeManager>& snake : snakes) {
    SnakeManager* s = snake.get();
    if (!s || s->GetObstacleCount() != 0 || WasHinted(snake)) continue;
    return s;
  }
  return nullptr;
}

SnakeManager* BoardManager::ProbeForSnakeWithNoObstacles() {
  // A probe reads the colliders only and changes no other snake's result, so the snake found is the
  // one a probe of every snake would find; on a full board it usually comes early in the list.
  eng::Physics2D::SyncTransforms();
  for (const eng::Ref<SnakeManager>& snake : snakes) {
    SnakeManager* s = snake.get();
    if (!s || s->FindObstacle() != 0 || WasHinted(snake)) continue;
    return s;
  }
  return nullptr;
}

void BoardManager::ShowHint() {
  if (currentHintSnake) HideHint();
  SnakeManager* snake = ProbeForSnakeWithNoObstacles();
  if (!snake) {
    eng::Log::Info("No snake with 0 obstacles found!");
    return;
  }
  currentHintSnake = snake;
  if (std::find(hintedSnakes.begin(), hintedSnakes.end(), currentHintSnake) == hintedSnakes.end())
    hintedSnakes.emplace_back(snake);
  snake->ShowHintLines();
  eng::Log::Info("Showing hint for {0} (Total hinted: {1}/{2})", snake->gameObject()->name(), hintedSnakes.size(),
                 snakes.size());
}

void BoardManager::ResetHintedSnakes() {
  if (currentHintSnake) HideHint();
  hintedSnakes.clear();
  eng::Log::Info("Hinted snakes list cleared! Can hint again.");
}

// --- frame update -------------------------------------------------------------------------------------

void BoardManager::Update() {
  // The overlay switch works in every state, so a stuck or paused board can be looked at too.
  if (eng::Inputs::GetKeyDown(kDebugOverlayKey)) eng::DebugDraw::SetEnabled(!eng::DebugDraw::enabled());
  GameManager* gm = GameManager::Existing();
  if (!gm || !gm->IsPlaying()) return;
  // Only a released tap or the hint key does anything below: in a frame with neither, the interface
  // is not asked where the pointer is.
  const bool hintKey = eng::Inputs::GetKeyDown(eng::KeyCode::H);
  if (!hintKey && !CameraController::ReadPrimaryPointer().up) return;
  if (IsPointerOverUI()) return;
  HandleTapInput();
  if (hintKey) {
    if (SoundManager* sound = SoundManager::Instance.get()) sound->PlaySFX(sound->buttonClickClip, 1.0f);
    ShowHint();
  }
}

SnakeManager* BoardManager::NearestSnakeWithin(eng::Vector2 point, float radius) const {
  SnakeManager* nearest = nullptr;
  float best = radius;
  for (const eng::Ref<SnakeManager>& ref : snakes) {
    SnakeManager* snake = ref.get();
    if (!snake) continue;
    for (const eng::Ref<SnakeBodySegment>& segment : snake->GetAllSegments()) {
      if (!segment) continue;
      const float d = eng::Vector2::Distance(point, eng::Vector2(segment->transform()->position()));
      if (d <= best) {
        best = d;
        nearest = snake;
      }
    }
  }
  return nearest;
}

bool BoardManager::IsPointerOverUI() {
  // The interface's event system knows whether the pointer (or the press now under way) is over a
  // graphic that takes taps; such a tap belongs to the interface, never to the board below it.
  eng::UIService* ui = eng::UIService::Existing();
  return ui && ui->IsPointerOverUI();
}

void BoardManager::HandleTapInput() {
  const CameraController::PointerState pointer = CameraController::ReadPrimaryPointer();
  if (!pointer.up) return;
  if (cameraController && !cameraController->IsQuickTap()) return;
  eng::Camera* camera = eng::Camera::main();
  if (!camera) {
    eng::Log::Error("Main camera not found!");
    return;
  }
  const eng::Vector3 world = camera->ScreenToWorldPoint({pointer.screenPosition.x, pointer.screenPosition.y, 0});
  SnakeManager* snake = nullptr;
  if (eng::Collider2D* hit = eng::Physics2D::OverlapPoint({world.x, world.y})) {
    SnakeBodySegment* segment = hit->GetComponent<SnakeBodySegment>();
    if (!segment) return;
    snake = segment->GetParentSnake();
    if (!snake) {
      eng::Log::Warning("Segment doesn't have parent snake reference!");
      return;
    }
  } else {
    // A finger is wider than a segment's collider: a tap that lands just beside a snake is meant for it.
    snake = NearestSnakeWithin({world.x, world.y}, nearTapRadius * nodeSpacing);
    if (!snake) return;
  }
  SendSnake(snake);
}

void BoardManager::SendSnake(SnakeManager* snake) {
  if (!snake) return;
  const std::string& name = snake->gameObject()->name();
  if (SnakeManager* running = currentRunningSnake.get(); running && running != snake) {
    eng::Log::Warning("Snake " + running->gameObject()->name() + " is already running! Cannot activate " + name);
  }
  if (snake->isMoving) {
    eng::Log::Info("Snake " + name + " is already moving!");
    return;
  }
  OnSnakeStartRunning(snake);
  SoundManager* sound = SoundManager::Instance.get();
  if (sound) sound->PlaySFX(sound->snakeMoveClip, 1.0f);
  currentRunningSnake = snake;
  snake->Run();
  if (sound && sound->IsVibrationEnabled()) eng::Haptics::MediumImpact();
  eng::Log::Info("Snake " + name + " activated!");
  if (TutorialPanel* tutorial = FindTutorialPanel(); tutorial && IsFirstLevel()) tutorial->Hide();
}
