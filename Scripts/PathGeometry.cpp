/*
 * Works on a path through distances measured from its start: points are found from a distance, and
 * a position is turned back into one. PathSampler::Assign prepares the tables that the lookup in
 * the header searches, and adds up the legs in the same order as TotalLength so that both give
 * identical results. AdvanceHead moves the leading distance of a chain, and FollowHead places the
 * others behind it.
 */
#include "PathGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace path_geometry {

float TotalLength(const std::vector<eng::Vector3>& points) {
  if (points.size() < 2) return 0;
  float total = 0;
  for (size_t i = 1; i < points.size(); ++i) total += eng::Vector3::Distance(points[i - 1], points[i]);
  return total;
}

// Walks the legs until one ends at or beyond the target length. For (0,0), (3,0), (3,4) and t =
// 0.5 the target is 3.5 of 7; the first leg ends at 3, so the point lies 0.5 / 4 = 0.125 along the
// second, at (3, 0.5).
eng::Vector3 PointAtFraction(const std::vector<eng::Vector3>& points, float t) {
  if (points.empty()) return {0, 0, 0};
  if (points.size() == 1) return points[0];
  const float target = eng::Mathf::Clamp01(t) * TotalLength(points);
  float acc = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const eng::Vector3 a = points[i - 1], b = points[i];
    const float len = eng::Vector3::Distance(a, b);
    if (target <= acc + len) {
      // A zero-length leg has no inside; its start point stands for it.
      const float u = len > 0 ? eng::Mathf::Clamp01((target - acc) / len) : 0.0f;
      return a + (b - a) * u;
    }
    acc += len;
  }
  // Reached when no comparison held, as with lengths that are not a number.
  return points.back();
}

void PathSampler::Assign(const std::vector<eng::Vector3>& points) {
  points_ = points;
  legs_.clear();
  ends_.clear();
  startReach_.clear();
  legReach_.clear();
  total_ = 0;
  ordered_ = true;
  if (points.size() < 2) return;
  legs_.reserve(points.size() - 1);
  ends_.reserve(points.size() - 1);
  startReach_.reserve(points.size() - 1);
  legReach_.reserve(points.size() - 1);
  for (size_t i = 1; i < points.size(); ++i) {
    const eng::Vector3 a = points[i - 1], b = points[i];
    const float len = eng::Vector3::Distance(a, b);
    const float end = total_ + len;
    // The lookup may step backwards only through ends that never decrease, so one bad end marks
    // the whole path.
    if (!std::isfinite(end) || (!ends_.empty() && end < ends_.back())) ordered_ = false;
    legs_.push_back(len);
    ends_.push_back(end);
    total_ = end;
    const eng::Vector3 c = b - a;
    const float startReach = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    const float legReach = std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
    const bool usable = len > 0 && std::isfinite(startReach) && std::isfinite(legReach);
    // An infinite reach makes the threshold in ClearlyAheadOnLeg impossible to meet, so this leg
    // always answers false there.
    startReach_.push_back(usable ? startReach : std::numeric_limits<float>::infinity());
    legReach_.push_back(usable ? legReach : std::numeric_limits<float>::infinity());
  }
  if (!ordered_) startReach_.assign(startReach_.size(), std::numeric_limits<float>::infinity());
}

// Projects the position onto each leg, held within the leg's ends. For (0,0), (4,0), (4,4) and
// position (5,1), the first leg's nearest point is its end, about 1.41 away; the second's is 1
// along it and 1 away, so the result is 4 + 1 = 5.
float ClosestDistance(const std::vector<eng::Vector3>& points, eng::Vector3 position) {
  if (points.size() < 2) return 0;
  float best = std::numeric_limits<float>::max();
  float result = 0, acc = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const eng::Vector3 a = points[i - 1], b = points[i];
    const float len = eng::Vector3::Distance(a, b);
    // A leg this short gets no direction, which avoids dividing by zero and makes its start the
    // nearest point.
    const eng::Vector3 dir = len > kEpsilon ? (b - a) / len : eng::Vector3{0, 0, 0};
    const float s = eng::Mathf::Clamp(eng::Vector3::Dot(position - a, dir), 0.0f, len);
    const eng::Vector3 q = a + dir * s;
    const float d = eng::Vector3::Distance(position, q);
    if (d < best) {  // strictly nearer: a tie keeps the earlier leg
      best = d;
      result = acc + s;
    }
    acc += len;
  }
  return result;
}

// The step is a size without sign; forward alone gives the direction. From 9.5 with step 1 and
// total 10, the head is set to 10 and has arrived.
bool AdvanceHead(float& distance, float step, bool forward, float total, float target) {
  if (forward) {
    distance += step;
    if (distance < total) return false;
    distance = total;
    return true;
  }
  distance -= step;
  if (distance > target) return false;
  distance = target;
  return true;
}

void FollowHead(std::vector<float>& distances, float headDistance, float spacing, float step, bool forward,
                float total) {
  if (distances.empty()) return;
  distances[0] = headDistance;
  for (size_t i = 1; i < distances.size(); ++i) {
    // Measured from the head and not from the entry before, so one lagging entry does not hold
    // back those behind it. With head 5, spacing 1 and step 0.5 going forward, entry 1 at 3.8
    // would reach 4.3 and is held at 4, while entry 2 at 2 moves freely to 2.5.
    const float desired = headDistance - spacing * static_cast<float>(i);
    float d = distances[i];
    if (forward) {
      d += step;
      if (d > desired) d = desired;
    } else {
      d -= step;
      if (d < desired) d = desired;
    }
    // Entries whose place would lie before the start wait at 0: head 1.5 with spacing 1 puts entry
    // 2 at -0.5.
    distances[i] = eng::Mathf::Clamp(d, 0.0f, total);
  }
}

}  // namespace path_geometry
