#pragma once
// A stand-alone follower that moves a snake-shaped chain of objects (a head, any number of body objects
// and an optional tail) along a path given by waypoint objects: forward to the end and back to a start
// position, with the same distance bookkeeping, speeds and follow rule as a board snake. The path is the
// waypoints' current world positions, read afresh at every query, so moving a waypoint bends the path.
// No board, no collisions, no escape, no colours; nothing in the game calls it. The debug overlay shows
// the path and its waypoints.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class DemoPath : public eng::Behaviour<DemoPath> {
 public:
  // --- fields, in declaration order
  std::vector<eng::Ref<eng::GameObject>> waypoints;  // the path, in list order; empty entries skipped
  eng::Color pathColor{0, 1, 0, 1};                  // the path in the debug overlay
  float pathWidth = 0.1f;                            // not read by any behaviour
  eng::Ref<eng::GameObject> headObject;              // required for every movement
  std::vector<eng::Ref<eng::GameObject>> bodyObjects;  // from the head toward the tail; entries may be empty
  eng::Ref<eng::GameObject> tailObject;                // optional last object
  float moveSpeed = 5;                                 // world units per second, forward
  float boostSpeed = 5;                                // factor on moveSpeed while moving backward
  bool rotateToDirection = true;
  float rotationSpeed = 10;        // not read by any behaviour
  float segmentSpacing = 0.5f;     // following distance, and the spacing of SetRandomPosition
  bool isMoving = false;
  float currentDistance = 0;       // the head's path distance
  eng::Vector3 lastPosition{0, 0, 0};   // head position when a movement starts or the head is placed
  bool moveForward = true;
  eng::Vector3 startPosition{0, 0, 0};  // where the head returns to
  // Head rotation ResetToStart restores: degrees about z, as every rotation in this engine (0 is the
  // identity).
  float startRotation = 0;
  float targetDistance = 0;             // where a backward movement stops
  // One distance per present object: head, each non-empty body entry in order, the tail if set.
  std::vector<float> segmentDistances;
  bool showGizmos = true;
  float gizmoSphereSize = 0.2f;  // radius of the waypoint discs in the debug overlay

  // --- frame hooks
  // Records the head's place and rotation as the start and measures every object on the path.
  void Start() override;
  // Moves while moving; draws the path while the debug overlay is on.
  void Update() override;

  // --- movement
  void StartMoving();
  void StartMovingBackward();
  void StopMoving() { isMoving = false; }
  bool IsMoving() const { return isMoving; }
  bool IsMovingForward() const { return moveForward; }
  // Puts the head back at the start; the other objects are re-measured where they stand.
  void ResetToStart();
  // Places the whole chain at a random head distance, spaced segmentSpacing apart, and makes that the
  // new start.
  void SetRandomPosition();

  // --- waypoints
  std::vector<eng::Ref<eng::GameObject>>& GetWaypoints() { return waypoints; }
  const std::vector<eng::Ref<eng::GameObject>>& GetWaypoints() const { return waypoints; }
  void AddWaypoint(eng::GameObject* waypoint);
  void ClearWaypoints() { waypoints.clear(); }

  // --- path geometry, over the waypoints' current positions
  // The point at fraction t (clamped to 0..1) of the path; (0, 0, 0) with a warning without waypoints.
  eng::Vector3 GetPositionOnPath(float t) const;
  void SetObjectPosition(eng::GameObject* obj, float t);
  // Waypoint index (clamped to the list) or, with an interpolation above 0, the point that fraction of
  // the way (at most 1) toward the next waypoint.
  eng::Vector3 GetPositionByIndex(int index, float interpolation) const;
  float GetTotalPathLength() const;
  float GetClosestDistanceOnPath(eng::Vector3 position) const;

  // --- distances and placing
  void InitializeSegmentDistances();
  void MoveAlongPath();
  void UpdateAllSegments();
  // Rotation (degrees about z) that turns art facing -y toward direction: the angle of direction + 90
  // (+ 180 more when flipRotation); the identity (0) for the zero vector.
  static float GetRotation2D(eng::Vector3 direction, bool flipRotation);

  // --- debug overlay (drawn only while eng::DebugDraw is on, showGizmos is set and there are at least
  // two waypoints)
  // The straight legs between neighbouring present waypoints in pathColor and a disc at every present
  // waypoint: green for the first, red for the last, yellow between. Update draws these every frame.
  void DrawGizmos() const;
  // The path sampled at 51 points as 50 lines in pathColor; for whatever has the path selected.
  void DrawSelectedGizmos() const;

  void RemapRefs(const eng::RefRemap& remap) override;

 private:
  // World positions of the present waypoints, in list order.
  std::vector<eng::Vector3> WaypointPositions() const;
  // Fraction of the path at distance d (0 on a path without length).
  float Fraction(float d, float total) const { return total > 0 ? d / total : 0.0f; }
  // Places obj at distance d and, if enabled, turns it along the path.
  void PlaceAt(eng::GameObject* obj, float d, float total);
  // Both movement starts refuse the same way: false (with the warning) without head or two waypoints.
  bool CanMove() const;
};
