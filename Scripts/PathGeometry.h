#pragma once
// Geometry of a polyline path shared by everything that moves a chain of objects along one (the board's
// snakes and the waypoint follower): its length, the point at a fraction of it, the distance of the path
// point nearest to a position, and the per-frame follow rule of the trailing objects. Every query works
// on the points it is given; nothing is cached, so a path whose points move is seen as it is now.
#include <vector>

#include "engine/core/Math.h"

namespace path_geometry {

// Below this a vector or a leg counts as zero length.
inline constexpr float kEpsilon = 0.00001f;

// Sum of the straight-line lengths of the legs; 0 for fewer than two points.
float TotalLength(const std::vector<eng::Vector3>& points);

// The point at fraction t (clamped to 0..1) of the total length. (0, 0, 0) for no points, the point
// itself for one.
eng::Vector3 PointAtFraction(const std::vector<eng::Vector3>& points, float t);

// TotalLength and PointAtFraction for many points of one path (a snake's segments in one frame): the
// legs are measured once. The answers are exactly those of the two functions.
class PathSampler {
 public:
  explicit PathSampler(const std::vector<eng::Vector3>& points);
  float total() const { return total_; }
  eng::Vector3 PointAtFraction(float t) const;  // inline below: a snake asks twice per segment per frame

 private:
  const std::vector<eng::Vector3>& points_;
  std::vector<float> legs_;
  float total_ = 0;
};

inline eng::Vector3 PathSampler::PointAtFraction(float t) const {
  // The same steps as the free function, with the lengths looked up instead of measured again.
  if (points_.empty()) return {0, 0, 0};
  if (points_.size() == 1) return points_[0];
  const float target = eng::Mathf::Clamp01(t) * total_;
  float acc = 0;
  for (size_t i = 1; i < points_.size(); ++i) {
    const float len = legs_[i - 1];
    if (target <= acc + len) {
      const eng::Vector3 a = points_[i - 1], b = points_[i];
      const float u = len > 0 ? eng::Mathf::Clamp01((target - acc) / len) : 0.0f;
      return a + (b - a) * u;
    }
    acc += len;
  }
  return points_.back();
}

// The path distance of the path point nearest to position; 0 for fewer than two points. A position
// equally near two legs takes the earlier leg's distance.
float ClosestDistance(const std::vector<eng::Vector3>& points, eng::Vector3 position);

// Moves a head distance by step toward total (forward) or down toward target (backward); true when it
// has arrived, in which case it is set exactly there.
bool AdvanceHead(float& distance, float step, bool forward, float total, float target);

// The follow rule of one frame: entry 0 becomes headDistance; every later entry i moves by step (forward:
// up the path, backward: down it) but never comes closer than i x spacing behind the head going forward,
// nor falls farther than i x spacing behind it going back; each ends clamped to 0..total.
void FollowHead(std::vector<float>& distances, float headDistance, float spacing, float step, bool forward,
                float total);

}  // namespace path_geometry
