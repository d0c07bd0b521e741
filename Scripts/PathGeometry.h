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

// TotalLength and PointAtFraction for many points of one path (a snake's segments in one frame, frame
// after frame while the path stays): the legs are measured once, with the path length at the end of
// each, and a point is found from the leg the last one came from. The answers are exactly those of the
// two functions (the same sums, the same comparisons).
class PathSampler {
 public:
  PathSampler() = default;
  explicit PathSampler(const std::vector<eng::Vector3>& points) { Assign(points); }
  void Assign(const std::vector<eng::Vector3>& points);
  const std::vector<eng::Vector3>& points() const { return points_; }
  float total() const { return total_; }
  eng::Vector3 PointAtFraction(float t) const {
    size_t leg = 0;
    return PointAtFraction(t, leg);
  }
  // The same, starting the search at leg (the leg the last answer came from) and leaving there the leg
  // this answer came from: points asked for in a run along the path cost a step or none each.
  // along, when given: where on the leg the point lies (0 to 1), or -1 when it is not inside one (the
  // last point, or a leg without length).
  [[gnu::always_inline]] inline eng::Vector3 PointAtFraction(float t, size_t& leg, float* along = nullptr) const;
  // Whether the point at fraction ahead (not below the fraction of the point before) lies on the same leg
  // as the point PointAtFraction placed before (at `along` on leg `leg`), further along by far more than
  // the rounding of either point: the difference of the two then points the way the leg does.
  bool ClearlyAheadOnLeg(size_t leg, float along, float ahead) const {
    if (!(along >= 0) || leg >= legs_.size()) return false;
    const float targetAhead = eng::Mathf::Clamp01(ahead) * total_;
    const float from = leg > 0 ? ends_[leg - 1] : 0.0f;
    if (!(targetAhead <= ends_[leg]) || (leg > 0 && targetAhead <= from)) return false;
    // Each point a + (b - a) u is off its exact place by a few units in the last place of the largest of
    // |a| and |(b - a) u| (about 1e-7 of it): a step of 1e-3 of that leaves the direction of the two
    // points' difference within a few thousandths of the leg's.
    const float len = legs_[leg], uAhead = eng::Mathf::Clamp01((targetAhead - from) / len);
    return (uAhead - along) * len >= 1e-3f * (1.0f + startReach_[leg] + legReach_[leg] * uAhead);
  }

 private:
  std::vector<eng::Vector3> points_;
  std::vector<float> legs_;
  // ends_[k]: the length up to the end of leg k, summed leg by leg as the plain function sums it.
  std::vector<float> ends_;
  // Per leg a -> b: the largest coordinate of a and of b - a (by size), for ClearlyAheadOnLeg; infinite
  // where it takes no point as clear.
  std::vector<float> startReach_, legReach_;
  float total_ = 0;
  bool ordered_ = true;  // every end finite and none below the one before: the search may step back
};

eng::Vector3 PathSampler::PointAtFraction(float t, size_t& leg, float* along) const {
  // The plain function takes the first leg whose end is not below the target (its sum "acc + len" is
  // ends_[k]), and the last point when there is none.
  if (along) *along = -1;
  if (points_.empty()) return {0, 0, 0};
  if (points_.size() == 1) return points_[0];
  const float target = eng::Mathf::Clamp01(t) * total_;
  const size_t n = legs_.size();
  size_t k = leg < n ? leg : 0;
  if (!ordered_) k = 0;  // ends that are not in order: walked from the start, as the plain function does
  while (k > 0 && target <= ends_[k - 1]) --k;
  while (k < n && !(target <= ends_[k])) ++k;
  if (k == n) {
    leg = n - 1;
    return points_.back();
  }
  leg = k;
  const float len = legs_[k];
  const float acc = k > 0 ? ends_[k - 1] : 0.0f;
  const eng::Vector3 a = points_[k], b = points_[k + 1];
  const float u = len > 0 ? eng::Mathf::Clamp01((target - acc) / len) : 0.0f;
  if (along && len > 0) *along = u;
  return a + (b - a) * u;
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
