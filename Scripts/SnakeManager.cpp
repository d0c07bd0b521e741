#include "SnakeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Scripts/BoardManager.h"
#include "Scripts/PathGeometry.h"
#include "Scripts/LevelData.h"
#include "Scripts/SnakeTypeSO.h"
#include "Scripts/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/DebugDraw.h"

namespace {
// Below this a vector counts as zero length.
constexpr float kEpsilon = path_geometry::kEpsilon;
// How far ahead along the path a segment looks to find its facing.
constexpr float kLookAhead = 0.1f;
// A return that would cover no more than this is not started.
constexpr float kAtStartTolerance = 0.01f;

// Debug overlay colours and sizes.
constexpr eng::Color kPathColor{1.0f, 0.92156863f, 0.015686275f, 1.0f};
constexpr eng::Color kPathPointColor{1, 0, 0, 1};
constexpr eng::Color kMoveOutColor{0, 1, 1, 1};
constexpr float kPathPointRadius = 0.1f;
constexpr float kMoveOutRingRadius = 0.2f;
constexpr float kMoveOutDotRadius = 0.15f;
constexpr float kMoveOutDotOpacity = 0.3f;
// Length of each arrow stroke back along the ray and out to its side.
constexpr float kArrowBack = 0.3f;
constexpr float kArrowSide = 0.15f;

bool IsDiagonal(Direction d) {
  return d == Direction::UP_RIGHT || d == Direction::UP_LEFT || d == Direction::DOWN_RIGHT ||
         d == Direction::DOWN_LEFT;
}

eng::Vector2 Flat(eng::Vector3 v) { return {v.x, v.y}; }
}  // namespace

// ---------------------------------------------------------------- set-up

void SnakeManager::Init() {
  eng::Transform* t = transform();
  if (!rendererContainer) {
    // The parent test accepts a direct child only, so an object of that name deeper in the tree is
    // not taken.
    if (eng::Transform* child = t->Find("Renderer"); child && child->parent() == t)
      rendererContainer = child->gameObject();
  }
  if (!tracerContainer) {
    if (eng::Transform* child = t->Find("Tracer"); child && child->parent() == t)
      tracerContainer = child->gameObject();
  }
}

// Copies the points. Distances already in segmentDistances belong to the old path and are not
// touched here; Run measures them again.
void SnakeManager::SetMovePath(const std::vector<eng::Vector3>& path) {
  movePath.clear();
  movePath.insert(movePath.end(), path.begin(), path.end());
}

void SnakeManager::SetBoardManager(BoardManager* board) { boardManager = board; }

BoardManager* SnakeManager::GetBoardManager() const { return boardManager.get(); }

// ---------------------------------------------------------------- path geometry

float SnakeManager::GetTotalPathLength() const { return path_geometry::TotalLength(movePath); }

eng::Vector3 SnakeManager::GetPositionOnPath(float t) const { return path_geometry::PointAtFraction(movePath, t); }

float SnakeManager::GetClosestDistanceOnPath(eng::Vector3 position) const {
  return path_geometry::ClosestDistance(movePath, position);
}

// ---------------------------------------------------------------- movement

void SnakeManager::InitializeSegmentDistances() {
  segmentDistances.clear();
  // Null segments are skipped, which makes this list shorter than segments. MoveAlongPath and
  // UpdateAllSegments compare the two sizes before using them, so a distance is never paired with
  // the wrong segment.
  for (const auto& seg : segments)
    if (seg) segmentDistances.push_back(GetClosestDistanceOnPath(seg->transform()->position()));
  // The first entry is taken as the head's distance, so the head has to come first in segments.
  if (!segmentDistances.empty()) currentDistance = segmentDistances.front();
}

void SnakeManager::Run() {
  if (segments.empty() || !headSegment) {
    eng::Log::Warning("Cannot run: snake has no segments!");
    return;
  }
  // One point has no length or direction, so at least two are needed.
  if (movePath.size() < 2) {
    eng::Log::Warning("Cannot run: movePath is not set or too short!");
    return;
  }
  const float total = GetTotalPathLength();
  // Measured from where the segments stand now, so a run continues from their real places, not
  // from distances left by an earlier one.
  InitializeSegmentDistances();
  // Return projects this point back onto the path to find where the snake should stop.
  startPosition = headSegment->transform()->position();
  if (currentDistance >= total) {
    eng::Log::Info("Already at the end of path!");
    return;
  }
  // Lets CheckMoveOut report an escape for the new run; while it is true Update skips that check.
  hasMovedOut = false;
  HideHintLines();
  moveForward = true;
  isMoving = true;
  eng::Log::Info("Snake started moving forward!");
}

void SnakeManager::Return() {
  if (segments.empty() || !headSegment) {
    eng::Log::Warning("Cannot return: snake has no segments!");
    return;
  }
  if (movePath.size() < 2) {
    eng::Log::Warning("Cannot return: movePath is not set or too short!");
    return;
  }
  // Taken from the head's real position, while the target comes from the start position saved by
  // Run.
  currentDistance = GetClosestDistanceOnPath(headSegment->transform()->position());
  targetDistance = GetClosestDistanceOnPath(startPosition);
  // With a target of 1.00, a head at 1.005 counts as home because 1.005 is not above 1.01, while a
  // head at 3.5 sets off backward.
  if (currentDistance <= targetDistance + kAtStartTolerance) {
    eng::Log::Info("Already at the start position!");
    return;
  }
  moveForward = false;
  isMoving = true;
  eng::Log::Info("Snake started moving backward!");
}

void SnakeManager::Stop() {
  // The direction flag is left alone, so code that asks whether the snake runs must test isMoving
  // as well as moveForward.
  isMoving = false;
  eng::Log::Info("Snake stopped!");
}

void SnakeManager::Update() {
  // Drawn before the movement test, so standing snakes show their paths too.
  if (eng::DebugDraw::enabled()) DrawDebugOverlay();
  if (!isMoving) return;
  MoveAlongPath();
  // Also in the frame the run has just ended, so a tail that got out on the last step still counts.
  if (moveForward && !hasMovedOut) CheckMoveOut();
}

void SnakeManager::MoveAlongPath() {
  const float total = GetTotalPathLength();
  // boostSpeed applies only on the way back. With a moveSpeed of 5 and a boostSpeed of 2, a frame
  // of 0.02 seconds covers 0.1 going forward and 0.2 going back.
  const float speed = moveForward ? moveSpeed : moveSpeed * boostSpeed;
  const float step = speed * eng::Time::deltaTime();

  // True means the goal is reached: the path's end going forward, targetDistance going back.
  // Movement is switched off, but the rest of the method still runs so the segments take their
  // final places.
  if (path_geometry::AdvanceHead(currentDistance, step, moveForward, total, targetDistance)) {
    isMoving = false;
    eng::Log::Info(moveForward ? "Snake reached end of path!" : "Snake reached start position!");
  }

  // Every follower moves by the head's step, but never closer than i spacings behind it going forward,
  // nor farther than i spacings behind it going back.
  if (!segmentDistances.empty() && segmentDistances.size() == segments.size())
    path_geometry::FollowHead(segmentDistances, currentDistance, segmentSpacing, step, moveForward, total);
  UpdateAllSegments();
}

namespace {
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// The facing a segment takes from the difference of two points of the leg a -> b, the second further
// along by far more than their rounding (PathSampler::ClearlyAheadOnLeg): the facing of the leg's own
// direction, where rounding cannot carry the difference across a bound between facings (the legs of a
// board, straight or diagonal, are far from every bound, and one along an axis stays exactly on it); -1
// for a leg that does not settle it.
int8_t LegFacing(eng::Vector3 a, eng::Vector3 b) {
  if (a.z != b.z) return -1;
  const eng::Vector3 v = (b - a).Normalized();
  if (v == eng::Vector3{0, 0, 0}) return -1;
  const bool alongAnAxis = (a.x == b.x) != (a.y == b.y);
  if (!alongAnAxis) {
    // The bounds direction::FromVector draws: 0.38 on each axis, and |x| = |y| between the straight ones.
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float x = std::fabs(v.x / len), y = std::fabs(v.y / len);
    constexpr float kMargin = 0.01f, kDiagonalBound = 0.38f;
    if (std::fabs(x - kDiagonalBound) < kMargin || std::fabs(y - kDiagonalBound) < kMargin) return -1;
    const bool diagonal = x > kDiagonalBound && y > kDiagonalBound;
    if (!diagonal && std::fabs(x - y) < kMargin) return -1;
  }
  return static_cast<int8_t>(SnakeManager::CalculateDirectionFromVector(v));
}

bool SameBits(const std::vector<eng::Vector3>& a, const std::vector<eng::Vector3>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(eng::Vector3)) == 0);
}
}  // namespace

void SnakeManager::UpdateAllSegments() {
  if (segmentDistances.empty() || segmentDistances.size() != segments.size()) return;
  // What the last call placed counts only if it was placed from this very path and turning rule.
  const bool samePath = SameBits(placedFrom_.path.points(), movePath) && placedFrom_.rotate == rotateToDirection;
  if (!samePath) {
    placedFrom_.path.Assign(movePath);
    placedFrom_.legFacing.clear();
    for (size_t k = 0; k + 1 < movePath.size(); ++k)
      placedFrom_.legFacing.push_back(LegFacing(movePath[k], movePath[k + 1]));
    placedFrom_.rotate = rotateToDirection;
    placedFrom_.parent = nullptr;
    placedFrom_.chainLength = 0;
  }
  if (placed_.size() != segments.size() || !samePath) placed_.assign(segments.size(), Placed{});
  const path_geometry::PathSampler& path = placedFrom_.path;
  const float total = path.total();
  // The legs the last point and the last point ahead came from: the segments come in order along the
  // path, so each search starts where the one before ended.
  size_t leg = 0, legAhead = 0;
  // A path without length has every point at its start.
  auto fraction = [total](float d) { return total > 0 ? d / total : 0.0f; };
  // The segments share a parent: its world-to-local map is worked out once, not once per segment.
  const eng::Transform* parent = nullptr;
  eng::Affine2D toParent;
  float parentRotation = 0;
  bool sameParentMap = false;  // the parent's map is the one the last call placed by
  for (size_t i = 0; i < segments.size(); ++i) {
    SnakeBodySegment* seg = segments[i].get();
    if (!seg) continue;
    const float d = segmentDistances[i];
    eng::Transform* t = seg->transform();
    if (t->parent() && t->parent() != parent) {
      parent = t->parent();
      if (placedFrom_.MapHolds(parent)) {
        // Nothing from the parent up has changed since the kept map was worked out.
        toParent = placedFrom_.toParent;
        parentRotation = placedFrom_.parentRotation;
        sameParentMap = true;
      } else {
        toParent = parent->LocalToWorld().Inverse();
        parentRotation = parent->rotation();
        sameParentMap = parent == placedFrom_.parent && SameBits(toParent, placedFrom_.toParent) &&
                        SameBits(parentRotation, placedFrom_.parentRotation);
        placedFrom_.parent = parent;
        placedFrom_.toParent = toParent;
        placedFrom_.parentRotation = parentRotation;
        placedFrom_.KeepChain(parent);
      }
    }
    Placed& last = placed_[i];
    if (last.valid && SameBits(last.distance, d) && t->parent() == last.parent && (!t->parent() || sameParentMap) &&
        t->localPosition() == last.position &&
        (!last.turned || (t->localRotation() == last.rotation && seg->currentDirection == last.direction)))
      continue;
    last = Placed{};
    last.distance = d;
    last.parent = t->parent();
    float along = -1;
    const eng::Vector3 pos = path.PointAtFraction(fraction(d), leg, &along);
    if (!t->parent()) {
      t->SetPosition(pos);
    } else {
      t->SetLocalPosition(toParent.Apply(pos));
    }
    last.position = t->localPosition();
    last.valid = true;
    if (!rotateToDirection) continue;
    const float aheadAt = std::min(fraction(d + kLookAhead), 1.0f);
    Direction dir;
    if (leg < placedFrom_.legFacing.size() && placedFrom_.legFacing[leg] >= 0 &&
        path.ClearlyAheadOnLeg(leg, along, aheadAt)) {
      // The point ahead on the same leg: the facing from their difference is the leg's own.
      dir = static_cast<Direction>(placedFrom_.legFacing[leg]);
    } else {
      const eng::Vector3 ahead = path.PointAtFraction(aheadAt, legAhead);
      const eng::Vector3 v = (ahead - pos).Normalized();
      if (v == eng::Vector3{0, 0, 0}) continue;  // at the very end: keep the last facing
      dir = CalculateDirectionFromVector(v);
    }
    seg->SetDirection(dir);
    // ApplyRotationToSegment, with the parent's world rotation worked out once per parent.
    const float angle = GetRotationFromDirection(dir);
    t->SetLocalRotation(t->parent() ? angle - parentRotation : angle);
    last.turned = true;
    last.rotation = t->localRotation();
    last.direction = dir;
  }
}

bool SnakeManager::PlacedFrom::MapHolds(const eng::Transform* from) const {
  int n = 0;
  for (const eng::Transform* t = from; t; t = t->parent(), ++n)
    if (n == chainLength || chain[n] != t || chainStamps[n] != t->editStamp()) return false;
  return n > 0 && n == chainLength;
}

void SnakeManager::PlacedFrom::KeepChain(const eng::Transform* from) {
  chainLength = 0;
  int n = 0;
  for (const eng::Transform* t = from; t; t = t->parent(), ++n) {
    // Too long a chain, or a transform without stamps (made with no engine): nothing is kept.
    if (n == kChain || t->editStamp() == 0) return;
    chain[n] = t;
    chainStamps[n] = t->editStamp();
  }
  chainLength = n;
}

void SnakeManager::ClearSnake() {
  for (const auto& seg : segments)
    if (seg) eng::Destroy(seg->gameObject());
  // The references are dropped along with the objects, so later calls find an empty snake and stop
  // at their own tests.
  segments.clear();
  headSegment = nullptr;
  tailSegment = nullptr;
  movePath.clear();
  // Zero stands for "not calculated", and the debug overlay draws no exit marker for it.
  moveOutPosition = {0, 0, 0};
}

// ---------------------------------------------------------------- escape and bump-back

void SnakeManager::CalculateMoveOutPosition(eng::Vector3 lastNodePosition, float nodeSpacing) {
  if (!headSegment) {
    eng::Log::Warning("Cannot calculate moveOutPosition: head segment is null!");
    return;
  }
  const eng::Vector3 dir = GetVectorFromDirection(headSegment->currentDirection);
  // The exit must lie far enough out for the whole snake to follow. With moveOutDistance 5, a node
  // spacing of 1 and a segment spacing of 0.5, 8 segments need 0.5 * 8 + 2 = 6, which beats 5;
  // with 4 segments the need is 4, and 5 is used.
  const float length =
      std::max(moveOutDistance * nodeSpacing, segmentSpacing * static_cast<float>(segments.size()) + 2.0f);
  moveOutPosition = lastNodePosition + dir * length;
}

float SnakeManager::GetDistanceToGridBorder(eng::Vector3 position, const GridBounds& bounds) {
  const eng::Vector3 c = bounds.center, e = bounds.extents();
  // Signed distance: negative inside the grid, positive outside. For a centre of (0, 0) and
  // extents of (3, 4), the point (5, 0) gives 2 and the centre gives -3. Beyond a corner it is the
  // larger of the two overshoots, not the straight-line distance.
  return std::max({position.x - (c.x + e.x), (c.x - e.x) - position.x, position.y - (c.y + e.y),
                   (c.y - e.y) - position.y});
}

void SnakeManager::CheckMoveOut() {
  BoardManager* board = boardManager.get();
  if (!board || !tailSegment) return;
  const float d = GetDistanceToGridBorder(tailSegment->transform()->position(), board->GetGridBounds());
  if (d < moveOutDelta) return;
  hasMovedOut = true;
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayRandomSFX(sound->snakeEscapeClip, 1.0f);
  ReleaseSnake();
  // The board may have gone while the sound played; test it again.
  if (BoardManager* b = boardManager.get()) b->OnSnakeEscaped(this);
}

void SnakeManager::SetCollidersEnabled(bool enabled) {
  for (const auto& seg : segments) {
    if (!seg) continue;
    // Switches each collider on the object, while SizeCollider in the segment handles just one.
    for (eng::Collider2D* c : seg->gameObject()->GetComponents<eng::Collider2D>()) c->SetEnabled(enabled);
  }
}

void SnakeManager::ReleaseSnake() {
  // The snake lives on for two seconds and may still be moving, so without this it could go on
  // touching other snakes or blocking their probes.
  SetCollidersEnabled(false);
  eng::Log::Info("Snake {0} released - all colliders disabled", name());
  StartRoutine(DestroySnakeAfterDelay(2.0f));
}

eng::Routine SnakeManager::DestroySnakeAfterDelay(float delay) {
  // Update keeps running during the wait, so a snake still in motion glides further along its path
  // before it is removed.
  co_await eng::WaitForSeconds{delay};
  eng::Destroy(gameObject());
}

void SnakeManager::ResetMoveOutState() {
  // Clearing the flag allows another escape to be reported, and the colliders come back so the
  // snake can be hit and probed again.
  hasMovedOut = false;
  SetCollidersEnabled(true);
}

// ---------------------------------------------------------------- appearance

void SnakeManager::ApplyColor(const SnakeTypeSO* snakeType) {
  if (!snakeType) {
    eng::Log::Warning("SnakeTypeSO is null for {0}, cannot apply color!", name());
    return;
  }
  // Each segment picks the sprite for its own kind, so one call colours the head, body and tail.
  for (const auto& seg : segments)
    if (seg) seg->ApplySprites(snakeType);
}

void SnakeManager::ApplyRotationToSegment(eng::GameObject* segmentObject, Direction direction) {
  if (!segmentObject) return;
  // Sets the world rotation, so the result does not depend on how the parent is turned.
  segmentObject->transform()->SetRotation(GetRotationFromDirection(direction));
}

// ---------------------------------------------------------------- hint probe and markers

float SnakeManager::GetObstacleProbeLength(Direction facing) const {
  const BoardManager* board = boardManager.get();
  if (!board) return 0;
  const LevelData* level = board->GetLevelData();
  if (!level || !level->size) return 0;
  // The larger side is long enough from any cell in either straight direction. A grid of 6 by 9
  // with a spacing of 0.5 gives 9 * 0.5 = 4.5, and a diagonal ray gets about 6.36.
  const int larger = std::max(level->size->x, level->size->y);
  const float length = board->GetNodeSpacing() * static_cast<float>(larger);
  // A diagonal step covers one node spacing on each axis but sqrt 2 of them along the ray: without the
  // factor a diagonal ray would stop about 0.71 of the way across and miss a blocker near the far
  // corner, so the hint could point at a snake that then bumps.
  return IsDiagonal(facing) ? length * std::sqrt(2.0f) : length;
}

int SnakeManager::FindObstacle() {
  const BoardManager* board = boardManager.get();
  const SnakeBodySegment* head = headSegment.get();
  const LevelData* level = board ? board->GetLevelData() : nullptr;
  // Emptied before the tests, so an early return does not leave the blockers of an earlier probe
  // behind.
  obstacleSnakes.clear();
  if (!head || !level || !level->size) {
    obstacleCount = 0;
    return 0;
  }
  const float length = GetObstacleProbeLength(head->currentDirection);
  const eng::Vector3 origin = head->transform()->position();
  const eng::Vector3 dir = GetVectorFromDirection(head->currentDirection);
  // Kept so the debug overlay can draw the last ray.
  raycastEndPosition = origin + dir * length;

  // One counter shared by all snakes gives each probe its own number. Comparing it with a snake's
  // mark shows whether this probe has met that snake, without searching the list or clearing old
  // marks. Being shared and unlocked, it requires probes to run one at a time.
  static unsigned probe = 0;
  if (++probe == 0) ++probe;  // 0 is the mark of a snake no probe has met
  for (const eng::RaycastHit2D& hit : eng::Physics2D::RaycastAll(Flat(origin), Flat(dir), length)) {
    if (!hit.collider) continue;
    const SnakeBodySegment* segment = hit.collider->GetComponent<SnakeBodySegment>();
    if (!segment) continue;  // anything in the scene that is not a snake
    SnakeManager* other = segment->GetParentSnake();
    if (!other || other == this) continue;  // the ray starts inside the own head
    // A ray crossing three segments of one snake adds that snake once: the first hit sets its mark
    // and the other two are skipped here.
    if (other->probeMark_ == probe) continue;
    other->probeMark_ = probe;
    obstacleSnakes.emplace_back(other);
  }
  obstacleCount = static_cast<int>(obstacleSnakes.size());
  return obstacleCount;
}

void SnakeManager::DrawDebugOverlay() const {
  if (movePath.size() > 1) {
    for (size_t i = 1; i < movePath.size(); ++i)
      eng::DebugDraw::Line(Flat(movePath[i - 1]), Flat(movePath[i]), kPathColor);
    for (const eng::Vector3& p : movePath) eng::DebugDraw::Circle(Flat(p), kPathPointRadius, kPathPointColor);
  }
  const SnakeBodySegment* head = headSegment.get();
  if (head && moveOutPosition != eng::Vector3{0, 0, 0}) {
    eng::DebugDraw::Circle(Flat(moveOutPosition), kMoveOutRingRadius, kMoveOutColor);
    // The overlay draws outlines only; rings close together stand in for the faint filled dot.
    eng::Color dot = kMoveOutColor;
    dot.a = kMoveOutDotOpacity;
    for (float r = kMoveOutDotRadius; r > 0.0f; r -= 0.03f) eng::DebugDraw::Circle(Flat(moveOutPosition), r, dot);
  }
  if (showObstacleRaycast && head) {
    // The probe ray as FindObstacle casts it from where the head stands now (a hint probes the snakes
    // only up to the one it shows, so the last probe may be older than the head's place).
    const eng::Vector3 origin = head->transform()->position();
    const eng::Vector2 from = Flat(origin);
    const eng::Vector2 to =
        Flat(origin + GetVectorFromDirection(head->currentDirection) * GetObstacleProbeLength(head->currentDirection));
    eng::DebugDraw::Line(from, to, raycastColor);
    const eng::Vector2 along = to - from;
    const float len = along.Magnitude();
    if (len > kEpsilon) {
      const eng::Vector2 back = along * (-kArrowBack / len);
      const eng::Vector2 side{-along.y * (kArrowSide / len), along.x * (kArrowSide / len)};
      eng::DebugDraw::Line(to, to + back + side, raycastColor);
      eng::DebugDraw::Line(to, to + back - side, raycastColor);
    }
  }
}


void SnakeManager::ShowHintLines() {
  for (const auto& seg : segments)
    if (seg) seg->ShowHintLine(true);
}

// Run calls this, so the markers disappear as the snake sets off.
void SnakeManager::HideHintLines() {
  for (const auto& seg : segments)
    if (seg) seg->ShowHintLine(false);
}

void SnakeManager::RemapRefs(const eng::RefRemap& remap) {
  remap(rendererContainer);
  remap(tracerContainer);
  // The segment list is passed whole, as is obstacleSnakes below, so their entries need no loop
  // here.
  remap(segments);
  remap(headSegment);
  remap(tailSegment);
  remap(boardManager);
  remap(obstacleSnakes);
}
