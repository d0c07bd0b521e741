#include "engine/render/Polyline.h"

#include <algorithm>
#include <cmath>

namespace eng::render {

namespace {

struct V2 {
  float x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
float Len(V2 a) { return std::sqrt(Dot(a, a)); }
V2 Rotate(V2 v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

constexpr float kSamePoint = 1e-3f;  // pixels
constexpr float kPi = 3.14159265358979f;

int Push(std::vector<SDL_Vertex>& out, V2 p, SDL_Color c) {
  SDL_Vertex v;
  v.position = {p.x, p.y};
  v.color = c;
  v.tex_coord = {0, 0};
  out.push_back(v);
  return static_cast<int>(out.size() - 1);
}

// Largest angle step whose chord stays within a quarter pixel of the arc.
float ArcStep(float radius) {
  if (radius <= 0.25f) return kPi;
  return std::max(2.0f * std::acos(1.0f - 0.25f / radius), 0.05f);
}

// The points to join: not-a-number points and repeats dropped; a last point that repeats the first makes
// the line closed. False when fewer than two points are left.
bool Clean(const std::vector<PolyPoint>& input, std::vector<PolyPoint>& p, bool& closed) {
  p.reserve(input.size());
  for (const PolyPoint& q : input) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.halfWidth)) continue;
    if (!p.empty() && Len(V2{q.x - p.back().x, q.y - p.back().y}) <= kSamePoint) continue;
    p.push_back(q);
  }
  if (p.size() >= 3 && Len(V2{p.front().x - p.back().x, p.front().y - p.back().y}) <= kSamePoint) {
    p.pop_back();
    closed = true;
  }
  if (p.size() < 2) return false;
  if (p.size() == 2) closed = false;
  return true;
}

// The line as it is being triangulated: its points, each segment's direction, normal and length, and the
// corner vertices per point: [0] on the +normal side, [1] on the -normal side; "end" for the segment
// arriving at the point, "start" for the one leaving it.
struct Strip {
  const std::vector<PolyPoint>& p;
  bool closed;
  size_t n, segments;
  std::vector<V2> dir, nrm;
  std::vector<float> len;
  std::vector<int> startCorner, endCorner;
  std::vector<SDL_Vertex>& vertices;
  std::vector<int>& indices;

  Strip(const std::vector<PolyPoint>& points, bool isClosed, std::vector<SDL_Vertex>& v, std::vector<int>& i)
      : p(points),
        closed(isClosed),
        n(points.size()),
        segments(isClosed ? n : n - 1),
        dir(segments),
        nrm(segments),
        len(segments),
        startCorner(n * 2, -1),
        endCorner(n * 2, -1),
        vertices(v),
        indices(i) {
    for (size_t s = 0; s < segments; ++s) {
      const PolyPoint& a = p[s];
      const PolyPoint& b = p[(s + 1) % n];
      V2 d{b.x - a.x, b.y - a.y};
      len[s] = Len(d);
      dir[s] = d * (1.0f / len[s]);
      nrm[s] = {-dir[s].y, dir[s].x};
    }
  }

  // A flat end of an open line.
  void End(size_t k, bool hasOut) {
    V2 P{p[k].x, p[k].y};
    float h = std::max(p[k].halfWidth, 0.0f);
    V2 N = nrm[hasOut ? k : k - 1];
    int plus = Push(vertices, P + N * h, p[k].color), minus = Push(vertices, P - N * h, p[k].color);
    int* dst = hasOut ? &startCorner[k * 2] : &endCorner[k * 2];
    dst[0] = plus;
    dst[1] = minus;
  }

  // A bend: a mitred inner corner (two corners and a centre where a miter does not fit), and a round join
  // fanned over the outer wedge between the two segment ends.
  void Join(size_t k) {
    V2 P{p[k].x, p[k].y};
    float h = std::max(p[k].halfWidth, 0.0f);
    SDL_Color c = p[k].color;
    size_t in = (k + segments - 1) % segments, out = k % segments;
    V2 a = dir[in], b = dir[out];
    float cross = Cross(a, b), dot = Dot(a, b);
    float phi = std::atan2(cross, dot);  // signed turn from the incoming to the outgoing direction
    float inner = cross > 0 ? 1.0f : -1.0f;
    V2 bis = nrm[in] + nrm[out];
    float blen = Len(bis);
    if (blen < 1e-3f) {  // the line doubles back: a half disc caps the turn
      inner = 1.0f;
      phi = kPi;
    }
    int innerIn = -1, innerOut = -1, fanCentre = -1;
    if (blen >= 1e-3f) {
      V2 m = bis * (1.0f / blen);
      float cosHalf = Dot(m, nrm[in]);
      if (cosHalf > 0.05f) {
        float miter = h / cosHalf;
        float along = std::sqrt(std::max(0.0f, miter * miter - h * h));
        if (along <= 0.5f * std::min(len[in], len[out]) + kSamePoint) {
          innerIn = innerOut = fanCentre = Push(vertices, P + m * (inner * miter), c);
        }
      }
    }
    if (innerIn < 0) {  // too sharp for a miter: the quads overlap on the inner side
      innerIn = Push(vertices, P + nrm[in] * (inner * h), c);
      innerOut = Push(vertices, P + nrm[out] * (inner * h), c);
      fanCentre = Push(vertices, P, c);
    }
    V2 o1 = nrm[in] * (-inner * h);
    int outerIn = Push(vertices, P + o1, c);
    int outerOut = Push(vertices, P + nrm[out] * (-inner * h), c);
    if (std::fabs(phi) > 1e-3f && h > 0) {
      int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(phi) / ArcStep(h))));
      int prev = outerIn;
      for (int i = 1; i <= steps; ++i) {
        int next = i == steps ? outerOut : Push(vertices, P + Rotate(o1, phi * static_cast<float>(i) / steps), c);
        indices.insert(indices.end(), {fanCentre, prev, next});
        prev = next;
      }
    }
    int innerSlot = inner > 0 ? 0 : 1;
    endCorner[k * 2 + innerSlot] = innerIn;
    endCorner[k * 2 + (1 - innerSlot)] = outerIn;
    startCorner[k * 2 + innerSlot] = innerOut;
    startCorner[k * 2 + (1 - innerSlot)] = outerOut;
  }
};

}  // namespace

void AppendPolyline(const std::vector<PolyPoint>& input, bool closed, std::vector<SDL_Vertex>& vertices,
                    std::vector<int>& indices) {
  std::vector<PolyPoint> p;
  if (!Clean(input, p, closed)) return;
  Strip strip(p, closed, vertices, indices);
  for (size_t k = 0; k < strip.n; ++k) {
    bool hasIn = closed || k > 0, hasOut = closed || k + 1 < strip.n;
    if (!hasIn || !hasOut)
      strip.End(k, hasOut);
    else
      strip.Join(k);
  }
  // One quad per segment between the corners of its two ends.
  for (size_t s = 0; s < strip.segments; ++s) {
    size_t e = (s + 1) % strip.n;
    int ap = strip.startCorner[s * 2], am = strip.startCorner[s * 2 + 1];
    int bp = strip.endCorner[e * 2], bm = strip.endCorner[e * 2 + 1];
    indices.insert(indices.end(), {ap, am, bm, ap, bm, bp});
  }
}

}  // namespace eng::render
