#pragma once
// One snake on the board: its ordered segments (head first, tail last), its move path, and the movement
// of the whole body along that path: forward when tapped, backward after a bump. It also detects its own
// escape from the grid, and holds the state the hint probe works on.
#include <cstdint>
#include <string>
#include <vector>

#include "Scripts/Direction.h"
#include "Scripts/PathGeometry.h"
#include "Scripts/SnakeBodySegment.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class BoardManager;
class SnakeTypeSO;
struct GridBounds;

class SnakeManager : public eng::Behaviour<SnakeManager> {
 public:
  // --- fields, in declaration order. The snake template may override the configuration values.
  eng::Ref<eng::GameObject> rendererContainer;  // parent of the segment objects ("Renderer" when unset)
  eng::Ref<eng::GameObject> tracerContainer;    // "Tracer" when unset; nothing reads it afterwards
  eng::Ref<eng::GameObject> headTemplate;       // copied by the board for the head
  eng::Ref<eng::GameObject> bodyTemplate;       // ... for each body segment
  eng::Ref<eng::GameObject> tailTemplate;       // ... for the tail
  float moveOutDistance = 1;                    // minimum move-out leg, in node spacings
  float moveSpeed = 5;                          // world units per second, forward
  float boostSpeed = 5;                         // factor on moveSpeed while sliding back
  bool rotateToDirection = true;
  float segmentSpacing = 0.3f;  // following distance between neighbouring segments
  float moveOutDelta = 0.5f;    // how far the tail must be outside the grid to count as escaped
  std::vector<eng::Ref<SnakeBodySegment>> segments;  // head, body segments toward the tail, tail
  eng::Ref<SnakeBodySegment> headSegment;
  eng::Ref<SnakeBodySegment> tailSegment;
  eng::Vector3 moveOutPosition{0, 0, 0};
  std::vector<eng::Vector3> movePath;  // node positions tail to head, then the move-out point
  eng::Ref<BoardManager> boardManager;
  bool hasMovedOut = false;
  bool isMoving = false;
  float currentDistance = 0;            // the head's distance along the path
  std::vector<float> segmentDistances;  // one per segment, in the order of segments
  bool moveForward = true;
  eng::Vector3 startPosition{0, 0, 0};  // the head's position at the last Run: the return target
  float targetDistance = 0;             // where a return stops
  bool showObstacleRaycast = true;
  eng::Color raycastColor{1, 0, 0, 1};
  int obstacleCount = 0;
  eng::Vector3 raycastEndPosition{0, 0, 0};
  std::vector<eng::Ref<SnakeManager>> obstacleSnakes;  // the other snakes on the line at the last probe

  // --- set-up by the board
  void Init();
  // Copies the points; later changes to the caller's list do not reach the snake.
  void SetMovePath(const std::vector<eng::Vector3>& path);
  const std::vector<eng::Vector3>& GetMovePath() const { return movePath; }
  void SetBoardManager(BoardManager* board);
  BoardManager* GetBoardManager() const;
  SnakeBodySegment* GetHead() const { return headSegment.get(); }
  void SetHead(SnakeBodySegment* head) { headSegment = head; }
  SnakeBodySegment* GetTail() const { return tailSegment.get(); }
  void SetTail(SnakeBodySegment* tail) { tailSegment = tail; }
  std::vector<eng::Ref<SnakeBodySegment>>& GetAllSegments() { return segments; }
  const std::vector<eng::Ref<SnakeBodySegment>>& GetAllSegments() const { return segments; }
  int GetSegmentCount() const { return static_cast<int>(segments.size()); }
  void SetMoveSpeed(float speed) { moveSpeed = speed; }
  float GetMoveSpeed() const { return moveSpeed; }
  void SetSegmentSpacing(float spacing) { segmentSpacing = spacing; }
  float GetSegmentSpacing() const { return segmentSpacing; }
  bool IsMoving() const { return isMoving; }
  bool IsMovingForward() const { return moveForward; }

  // --- movement
  // Starts the run toward the move-out point (refused without segments or path).
  void Run();
  // Starts sliding back to where the last run started.
  void Return();
  // Halts where the snake is.
  void Stop();
  // Destroys the segment objects and forgets segments and path (the board destroys the snake after).
  void ClearSnake();
  void Update() override;

  // --- path geometry
  float GetTotalPathLength() const;
  // The point at fraction t (clamped to 0..1) of the total length.
  eng::Vector3 GetPositionOnPath(float t) const;
  // The path distance of the path point nearest to position.
  float GetClosestDistanceOnPath(eng::Vector3 position) const;
  static eng::Vector3 GetVectorFromDirection(Direction direction) { return direction::Vector(direction); }
  static Direction CalculateDirectionFromVector(eng::Vector3 vector) { return direction::FromVector(vector); }
  void InitializeSegmentDistances();
  void MoveAlongPath();
  void UpdateAllSegments();

  // --- escape and bump-back
  // The move-out point straight ahead of the head's facing, from the head's node.
  void CalculateMoveOutPosition(eng::Vector3 lastNodePosition, float nodeSpacing);
  eng::Vector3 GetMoveOutPosition() const { return moveOutPosition; }
  void SetMoveOutPosition(eng::Vector3 position) { moveOutPosition = position; }
  float GetMoveOutDistance() const { return moveOutDistance; }
  void SetMoveOutDistance(float distance) { moveOutDistance = distance; }
  void CheckMoveOut();
  // Positive outside the rectangle (beyond the farthest-crossed edge), zero on an edge, negative inside.
  static float GetDistanceToGridBorder(eng::Vector3 position, const GridBounds& bounds);
  // Turns every collider off and removes the snake two seconds later.
  void ReleaseSnake();
  eng::Routine DestroySnakeAfterDelay(float delay);
  // Undoes a release: colliders on again, not moved out.
  void ResetMoveOutState();

  // --- appearance
  void ApplyColor(const SnakeTypeSO* snakeType);
  static float GetRotationFromDirection(Direction direction) { return direction::Angle(direction); }
  // Sets the object's world rotation to the direction's angle (never incremental).
  static void ApplyRotationToSegment(eng::GameObject* segmentObject, Direction direction);

  // --- hint probe and markers
  // Casts a ray from the head along its facing and counts the distinct other snakes whose segment
  // colliders it crosses (stored in obstacleCount). The ray reaches the far side of the grid from any
  // node in every direction: one node spacing per node of the larger grid side, times sqrt 2 on the
  // diagonals. Sees the colliders as of the last physics sync. 0 without head, board or grid size.
  int FindObstacle();
  int GetObstacleCount() const { return obstacleCount; }
  // Which snakes the last probe found on the line, nearest first.
  const std::vector<eng::Ref<SnakeManager>>& GetObstacleSnakes() const { return obstacleSnakes; }
  // Length of the probe ray for a head facing `facing` on the board's grid; 0 without board or grid.
  float GetObstacleProbeLength(Direction facing) const;
  void ShowHintLines();
  void HideHintLines();
  // Debug overlay (only while eng::DebugDraw is enabled): the move path with its points, the move-out
  // point and the last probe ray.
  void DrawDebugOverlay() const;

  void RemapRefs(const eng::RefRemap& remap) override;

 private:
  void SetCollidersEnabled(bool enabled);

  // What UpdateAllSegments last placed, and from what. A segment whose distance, path and parent map are
  // bit for bit as they were, and whose transform and facing still hold what was set, would be set to
  // the same again: it is passed over (on a running board about half the segments stand still).
  struct Placed {
    float distance = 0;
    const eng::Transform* parent = nullptr;
    eng::Vector3 position{};  // local position set (world, for a segment without a parent)
    float rotation = 0;       // local rotation set, when turned
    Direction direction = Direction::DOWN;
    bool turned = false;  // rotation and direction were set (the path ahead had a length)
    bool valid = false;
  };
  struct PlacedFrom {
    path_geometry::PathSampler path;  // a copy of the path, its legs measured
    // Per leg of path: the facing of a segment whose point ahead lies clearly further along the same leg
    // (see LegFacing), or -1 where the leg alone does not settle it.
    std::vector<int8_t> legFacing;
    const eng::Transform* parent = nullptr;
    eng::Affine2D toParent;
    float parentRotation = 0;
    bool rotate = true;
    // The chain toParent and parentRotation were worked out from (the parent first, up to the root),
    // with the edit stamp each transform had then; empty when nothing is kept.
    static constexpr int kChain = 8;
    const eng::Transform* chain[kChain] = {};
    uint64_t chainStamps[kChain] = {};
    int chainLength = 0;
    // Whether parent's chain is the kept one with no transform on it changed since: then toParent and
    // parentRotation are what working them out again would give, bit for bit.
    bool MapHolds(const eng::Transform* parent) const;
    void KeepChain(const eng::Transform* parent);
  };
  std::vector<Placed> placed_;
  PlacedFrom placedFrom_;

  // The probe that last counted this snake as an obstacle: a ray through a stack of snakes meets each
  // one many times, and a mark per probe keeps the count linear in the hits.
  unsigned probeMark_ = 0;
};
