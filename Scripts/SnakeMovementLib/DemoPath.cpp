#include "DemoPath.h"

#include <algorithm>
#include <cmath>

#include "Scripts/PathGeometry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/DebugDraw.h"

namespace {
// How far ahead along the path an object looks to find its facing.
constexpr float kLookAhead = 0.1f;
// A backward movement that would cover no more than this is not started.
constexpr float kAtStartTolerance = 0.01f;
// Below this squared length a direction counts as none.
constexpr float kZeroDirectionSqr = 1e-10f;
// The selected path is drawn as this many straight pieces.
constexpr int kSelectedSamples = 50;

constexpr eng::Color kFirstWaypointColor{0, 1, 0, 1};
constexpr eng::Color kLastWaypointColor{1, 0, 0, 1};
constexpr eng::Color kWaypointColor{1, 0.92156863f, 0.015686275f, 1};
}  // namespace

// ---------------------------------------------------------------- frame hooks

void DemoPath::Start() {
  if (!headObject) return;
  startPosition = headObject->transform()->position();
  startRotation = headObject->transform()->rotation();
  InitializeSegmentDistances();
}

void DemoPath::Update() {
  if (isMoving && headObject) MoveAlongPath();
  if (eng::DebugDraw::enabled()) DrawGizmos();
}

// ---------------------------------------------------------------- movement

bool DemoPath::CanMove() const {
  if (!headObject) {
    eng::Log::Warning("Head object is null!");
    return false;
  }
  if (waypoints.size() < 2) {
    eng::Log::Warning("Need at least 2 waypoints to move!");
    return false;
  }
  return true;
}

void DemoPath::StartMoving() {
  if (!CanMove()) return;
  const float total = GetTotalPathLength();
  currentDistance = GetClosestDistanceOnPath(headObject->transform()->position());
  if (currentDistance >= total) {
    eng::Log::Info("Already at the end of path!");
    return;
  }
  // The distances and the start are not rebuilt here: they come from the first frame, ResetToStart or
  // SetRandomPosition.
  lastPosition = headObject->transform()->position();
  moveForward = true;
  isMoving = true;
}

void DemoPath::StartMovingBackward() {
  if (!CanMove()) return;
  currentDistance = GetClosestDistanceOnPath(headObject->transform()->position());
  targetDistance = GetClosestDistanceOnPath(startPosition);
  if (currentDistance <= targetDistance + kAtStartTolerance) {
    eng::Log::Info("Already at the start position!");
    return;
  }
  lastPosition = headObject->transform()->position();
  moveForward = false;
  isMoving = true;
}

void DemoPath::ResetToStart() {
  if (!headObject) return;
  isMoving = false;
  eng::Transform* head = headObject->transform();
  head->SetPosition(startPosition);
  head->SetRotation(startRotation);
  currentDistance = GetClosestDistanceOnPath(startPosition);
  lastPosition = head->position();
  // Only the head goes back: the others are measured where they stand.
  InitializeSegmentDistances();
  UpdateAllSegments();
}

void DemoPath::SetRandomPosition() {
  if (!headObject) {
    eng::Log::Warning("Head object is null!");
    return;
  }
  if (waypoints.size() < 2) {
    eng::Log::Warning("Need at least 2 waypoints!");
    return;
  }
  const float total = GetTotalPathLength();
  const int n = static_cast<int>(bodyObjects.size()) + 1 + (tailObject ? 1 : 0);
  const float minimum = segmentSpacing * static_cast<float>(n - 1);
  // Too long: the chain is still placed, and whatever would lie before the path's start sits on it.
  if (total - minimum < 0) eng::Log::Warning("Snake is too long for the path!");
  const float c = eng::Random::Range(minimum, total);

  PlaceAt(headObject.get(), c, total);
  currentDistance = c;
  lastPosition = headObject->transform()->position();
  segmentDistances.assign(1, c);
  for (size_t i = 0; i < bodyObjects.size(); ++i) {
    if (!bodyObjects[i]) continue;  // skipped, but it keeps its place in the spacing
    const float d = std::max(c - segmentSpacing * static_cast<float>(i + 1), 0.0f);
    PlaceAt(bodyObjects[i].get(), d, total);
    segmentDistances.push_back(d);
  }
  if (tailObject) {
    const float d = std::max(c - segmentSpacing * static_cast<float>(bodyObjects.size() + 1), 0.0f);
    PlaceAt(tailObject.get(), d, total);
    segmentDistances.push_back(d);
  }
  startPosition = headObject->transform()->position();
  startRotation = headObject->transform()->rotation();
  eng::Log::Info("Snake set to random position: {0:.2f} with {1} segments (new start position)",
                 Fraction(c, total), n);
}

// ---------------------------------------------------------------- waypoints and path geometry

void DemoPath::AddWaypoint(eng::GameObject* waypoint) {
  if (waypoint) waypoints.emplace_back(waypoint);
}

std::vector<eng::Vector3> DemoPath::WaypointPositions() const {
  std::vector<eng::Vector3> points;
  points.reserve(waypoints.size());
  for (const auto& w : waypoints)
    if (w) points.push_back(w->transform()->position());
  return points;
}

eng::Vector3 DemoPath::GetPositionOnPath(float t) const {
  const std::vector<eng::Vector3> points = WaypointPositions();
  if (points.empty()) {
    eng::Log::Warning("No waypoints defined!");
    return {0, 0, 0};
  }
  return path_geometry::PointAtFraction(points, t);
}

void DemoPath::SetObjectPosition(eng::GameObject* obj, float t) {
  if (!obj) {
    eng::Log::Warning("Object is null!");
    return;
  }
  obj->transform()->SetPosition(GetPositionOnPath(t));
}

eng::Vector3 DemoPath::GetPositionByIndex(int index, float interpolation) const {
  // Indices count the present waypoints, as every other query does: an empty entry is no point.
  const std::vector<eng::Vector3> points = WaypointPositions();
  if (points.empty()) {
    eng::Log::Warning("No waypoints defined!");
    return {0, 0, 0};
  }
  const int last = static_cast<int>(points.size()) - 1;
  const int i = eng::Mathf::Clamp(index, 0, last);
  if (!(interpolation > 0) || i == last) return points[static_cast<size_t>(i)];
  return eng::Vector3::Lerp(points[static_cast<size_t>(i)], points[static_cast<size_t>(i) + 1],
                            std::min(interpolation, 1.0f));
}

float DemoPath::GetTotalPathLength() const { return path_geometry::TotalLength(WaypointPositions()); }

float DemoPath::GetClosestDistanceOnPath(eng::Vector3 position) const {
  return path_geometry::ClosestDistance(WaypointPositions(), position);
}

// ---------------------------------------------------------------- distances and placing

void DemoPath::InitializeSegmentDistances() {
  segmentDistances.clear();
  if (!headObject) return;
  segmentDistances.push_back(GetClosestDistanceOnPath(headObject->transform()->position()));
  for (const auto& body : bodyObjects)
    if (body) segmentDistances.push_back(GetClosestDistanceOnPath(body->transform()->position()));
  if (tailObject) segmentDistances.push_back(GetClosestDistanceOnPath(tailObject->transform()->position()));
}

void DemoPath::MoveAlongPath() {
  const float total = GetTotalPathLength();
  const float speed = moveForward ? moveSpeed : moveSpeed * boostSpeed;
  const float step = speed * eng::Time::deltaTime();

  if (path_geometry::AdvanceHead(currentDistance, step, moveForward, total, targetDistance)) {
    isMoving = false;
    eng::Log::Info(moveForward ? "Reached end of path!" : "Reached start position!");
  }
  // Before the distances are built (no first frame yet) only the head's distance moves.
  path_geometry::FollowHead(segmentDistances, currentDistance, segmentSpacing, step, moveForward, total);
  UpdateAllSegments();
}

void DemoPath::PlaceAt(eng::GameObject* obj, float d, float total) {
  const eng::Vector3 pos = GetPositionOnPath(Fraction(d, total));
  obj->transform()->SetPosition(pos);
  if (!rotateToDirection) return;
  const eng::Vector3 ahead = GetPositionOnPath(std::min(Fraction(d + kLookAhead, total), 1.0f));
  // At the very end of the path the look-ahead point is the object's own: no direction, the identity.
  obj->transform()->SetRotation(GetRotation2D((ahead - pos).Normalized(), false));
}

void DemoPath::UpdateAllSegments() {
  if (segmentDistances.empty()) return;
  const float total = GetTotalPathLength();
  size_t k = 0;
  if (headObject) {
    PlaceAt(headObject.get(), segmentDistances[0], total);
    k = 1;
  }
  // Empty body entries do not use up a distance.
  for (const auto& body : bodyObjects) {
    if (!body || k >= segmentDistances.size()) continue;
    PlaceAt(body.get(), segmentDistances[k], total);
    ++k;
  }
  if (tailObject && k < segmentDistances.size()) PlaceAt(tailObject.get(), segmentDistances[k], total);
}

float DemoPath::GetRotation2D(eng::Vector3 direction, bool flipRotation) {
  if (direction.SqrMagnitude() < kZeroDirectionSqr) return 0;
  // The chain's art faces -y at rotation 0: a quarter turn more than the direction's own angle.
  float angle = std::atan2(direction.y, direction.x) * eng::Mathf::Rad2Deg + 90.0f;
  if (flipRotation) angle += 180.0f;
  return angle;
}

// ---------------------------------------------------------------- debug overlay

void DemoPath::DrawGizmos() const {
  if (!showGizmos || waypoints.size() < 2) return;
  for (size_t i = 1; i < waypoints.size(); ++i)
    if (waypoints[i - 1] && waypoints[i])
      eng::DebugDraw::Line(waypoints[i - 1]->transform()->position(), waypoints[i]->transform()->position(),
                           pathColor);
  for (size_t i = 0; i < waypoints.size(); ++i) {
    if (!waypoints[i]) continue;
    const eng::Color color =
        i == 0 ? kFirstWaypointColor : (i + 1 == waypoints.size() ? kLastWaypointColor : kWaypointColor);
    eng::DebugDraw::Disc(waypoints[i]->transform()->position(), gizmoSphereSize, color);
  }
}

void DemoPath::DrawSelectedGizmos() const {
  if (!showGizmos || waypoints.size() < 2) return;
  eng::Vector3 previous = GetPositionOnPath(0);
  for (int i = 1; i <= kSelectedSamples; ++i) {
    const eng::Vector3 p = GetPositionOnPath(static_cast<float>(i) / kSelectedSamples);
    eng::DebugDraw::Line(previous, p, pathColor);
    previous = p;
  }
}

void DemoPath::RemapRefs(const eng::RefRemap& remap) {
  remap(waypoints);
  remap(headObject);
  remap(bodyObjects);
  remap(tailObject);
}
