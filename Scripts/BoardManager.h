#pragma once
// The board: turns a level record into nodes, a grid area and snakes, routes taps to snakes, counts
// escapes and reports the cleared level to the game manager.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"

#include "Scripts/Direction.h"

class SnakeManager;
class SnakeTypeDatabase;
class CameraController;
struct LevelData;
struct Arrow;
struct GridPosition;

// Axis-aligned box given by its centre and full size (z carried along).
struct GridBounds {
  eng::Vector3 center;
  eng::Vector3 size;
  eng::Vector3 extents() const { return size * 0.5f; }
  eng::Vector3 min() const { return center - extents(); }
  eng::Vector3 max() const { return center + extents(); }
};

class BoardManager : public eng::Behaviour<BoardManager> {
 public:
  BoardManager();
  BoardManager(const BoardManager& other);
  ~BoardManager() override;

  // --- scene configuration
  std::string currentLevel;                     // level file reference for the editor; nothing reads it
  eng::Ref<eng::GameObject> nodeTemplate;       // copied once per grid node
  eng::Ref<eng::GameObject> snakeTemplate;      // copied once per snake; carries a SnakeManager
  std::shared_ptr<SnakeTypeDatabase> snakeTypeDatabase;  // colour types (a shared data asset)
  float nodeSpacing = 1.0f;
  eng::Vector3 gridOffset{0, 0, 0};
  bool showGridArea = true;
  eng::Color gridAreaColor{0.5f, 0.5f, 0.5f, 0.3f};
  eng::Color gridBorderColor{1, 1, 1, 1};
  float borderWidth = 0.1f;
  float segmentSpacing = 0.3f;
  eng::Ref<CameraController> cameraController;
  // A tap that hits no segment still takes the snake with a segment centre this close (in node
  // spacings; the nearest wins), so a finger beside a thin snake is not lost.
  float nearTapRadius = 0.5f;

  // --- state of the built board
  std::unique_ptr<LevelData> levelData;                    // absent while no level is loaded
  std::vector<std::vector<eng::Ref<eng::GameObject>>> nodeGrid;  // [x][y]; empty while absent
  eng::Ref<eng::Transform> boardContainer;
  eng::Ref<eng::Transform> nodeContainer;
  std::vector<eng::Ref<SnakeManager>> snakes;
  eng::Ref<SnakeManager> currentRunningSnake;
  eng::Ref<eng::GameObject> gridAreaObject;
  eng::Ref<SnakeManager> currentHintSnake;
  std::vector<eng::Ref<SnakeManager>> hintedSnakes;
  int totalSnakeCount = 0;
  int escapedSnakeCount = 0;

  // --- operations
  // Builds the board for the game manager's current level. Callers clear the previous board first.
  void Init();
  // Removes everything Init built; destruction takes effect at the end of the frame.
  void ClearBoard();
  // The box spanned by the node centres (empty box and a warning while no level is loaded).
  GridBounds GetGridBounds() const;
  // The node object of cell (x, y), or null outside the grid or while no grid is built.
  eng::GameObject* GetNodeAt(int x, int y) const;
  const LevelData* GetLevelData() const { return levelData.get(); }
  float GetNodeSpacing() const { return nodeSpacing; }
  void SetGridAreaVisible(bool visible);
  void ReinitializeCamera();
  // World position of cell (x, y) for a grid width x height (nodes and snake paths share it).
  eng::Vector3 CellToWorld(int x, int y, int width, int height) const;

  // Path geometry used while spawning (distances are measured from the tail's node along the legs).
  static float CalculateTotalPathLength(const std::vector<eng::Vector3>& pathPositions);
  static eng::Vector3 GetPositionAlongPath(const std::vector<eng::Vector3>& pathPositions, float targetDistance);
  Direction GetDirectionAtDistance(const std::vector<GridPosition>& nodes, float targetDistance) const;
  // The same for many distances along one snake's nodes: StretchEnds measures the stretches once (the path
  // length up to the end of each, summed as GetDirectionAtDistance sums them; empty when it answers
  // RIGHT for every distance), and the search is a binary one.
  std::vector<float> StretchEnds(const std::vector<GridPosition>& nodes) const;
  static Direction GetDirectionAtDistance(const std::vector<GridPosition>& nodes, const std::vector<float>& ends,
                                          float targetDistance);
  static Direction GetDirectionBetweenNodes(GridPosition from, GridPosition to);

  // Snakes report here once, when they have left the grid.
  void OnSnakeEscaped(SnakeManager* snake);
  void OnSnakeStartRunning(SnakeManager* snake);
  // Sends a snake as a tap on it does (the tap's sound, vibration and log lines; one already moving
  // stays as it is). Keyboard play sends the focused snake this way.
  void SendSnake(SnakeManager* snake);
  int GetTotalSnakeCount() const { return totalSnakeCount; }
  int GetEscapedSnakeCount() const { return escapedSnakeCount; }
  const std::vector<eng::Ref<SnakeManager>>& GetSnakes() const { return snakes; }

  // Hints: point out a snake that can escape now / drop the current hint. ShowHint marks the first
  // snake in spawn order whose line ahead is clear and that has not been hinted in this level.
  void ShowHint();
  void HideHint();
  // Runs every snake's probe (SnakeManager::FindObstacle), after bringing the colliders up to date.
  void CalculateObstacleCountsForAllSnakes();
  // The first snake, in spawn order, with no obstacle at its last probe and not hinted yet; or null.
  SnakeManager* FindSnakeWithNoObstacles() const;
  // The same snake as probing every snake and then FindSnakeWithNoObstacles, with the probes run in
  // spawn order only up to it (every snake's when there is none): the snakes after it keep the
  // results of their last probe.
  SnakeManager* ProbeForSnakeWithNoObstacles();
  int GetHintedSnakesCount() const { return static_cast<int>(hintedSnakes.size()); }
  // Drops the current hint and forgets which snakes were hinted, so every snake may be hinted again.
  void ResetHintedSnakes();
  SnakeManager* GetCurrentHintSnake() const { return currentHintSnake.get(); }
  // The key that switches the debug overlay (paths, move-out points, probe rays) on and off.
  static constexpr eng::KeyCode kDebugOverlayKey = eng::KeyCode::F3;
  // The most segments one cell's length of snake may have (node spacing over segment spacing).
  static constexpr float kMaxSegmentsPerCell = 100.0f;
  // The toast shown when a level file is refused and the generated level is played instead.
  static constexpr const char* kLevelNotLoadedMessage = "This level could not be loaded";

  void Start() override;
  void Update() override;
  void RemapRefs(const eng::RefRemap& remap) override;

 private:
  bool WasHinted(const eng::Ref<SnakeManager>& snake) const;
  void LoadLevelData();
  void SpawnNodes();
  void DrawGridArea();
  void CreateGridBackground(float worldWidth, float worldHeight);
  void CreateGridBorder(float worldWidth, float worldHeight);
  void SpawnSnakes();
  void SpawnSnake(const Arrow& arrow, int snakeIndex);
  std::vector<eng::Vector3> CalculatePathPositions(const std::vector<GridPosition>& nodes) const;
  void SpawnSnakeSegments(SnakeManager* snake, const std::vector<eng::Vector3>& pathPositions, float totalPathLength,
                          int bodySegmentCount, const Arrow& arrow);
  void ApplySnakeColor(SnakeManager* snake, const Arrow& arrow);
  void SetSegmentSortingOrder(SnakeManager* snake);
  void InitializeCamera();
  bool IsPointerOverUI();
  void HandleTapInput();
  // The snake on the board with the segment centre nearest to the world point, if within radius.
  SnakeManager* NearestSnakeWithin(eng::Vector2 point, float radius) const;
  void CheckLevelClear();
  void OnLevelClear();
  static float LegLength(eng::Vector3 a, eng::Vector3 b);

  // The last level file read and the record it gave (read and checked): building the same level again,
  // as a restart does, copies the record instead of parsing the text again.
  std::string readText_;
  std::unique_ptr<LevelData> readRecord_;
};
