#include "PhysicsService.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "../core/GameObject.h"
#include "../core/Log.h"
#include "../core/Transform.h"

namespace eng {

namespace {

// A slot of a pooled vector: a freed index when there is one, else a new element at the end.
template <class T>
int AcquireSlot(std::vector<T>& pool, std::vector<int>& freeList) {
  if (!freeList.empty()) {
    int slot = freeList.back();
    freeList.pop_back();
    return slot;
  }
  pool.emplace_back();
  return static_cast<int>(pool.size()) - 1;
}

// b2DynamicTree calls back through a member function; these adapt a lambda to it.
template <class F>
struct QueryFn {
  F f;
  bool QueryCallback(int32 proxy) { return f(proxy); }
};
template <class F>
QueryFn(F) -> QueryFn<F>;

template <class F>
struct RayFn {
  F f;
  float RayCastCallback(const b2RayCastInput& input, int32 proxy) {
    f(proxy);
    return input.maxFraction;  // keep the whole ray: we want every hit, not the nearest
  }
};
template <class F>
RayFn(F) -> RayFn<F>;

void* SlotData(int slot) { return reinterpret_cast<void*>(static_cast<intptr_t>(slot)); }

bool GoingAway(const GameObject* go) {
  for (const Transform* t = go->transform(); t; t = t->parent())
    if (t->gameObject()->pendingDestroy()) return true;
  return false;
}

bool Drives(const Rigidbody2D* body) {
  if (!body) return false;
  return body->bodyType == RigidbodyType2D::Dynamic ||
         (body->bodyType == RigidbodyType2D::Kinematic && body->useFullKinematicContacts);
}

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

void EraseValue(std::vector<int>& v, int x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it == v.end()) return;
  *it = v.back();
  v.pop_back();
}

// A teleport should not stretch the proxy's fat bounds along the whole jump.
constexpr float kMaxPredictedMove = 1.0f;
constexpr int kPrefetchAhead = 8;
// Rays longer than this are cut to the colliders' reach.
constexpr float kFarRay = 1e4f;

}  // namespace

PhysicsService::~PhysicsService() {
  for (Entry& e : slots_)
    if (e.collider) {
      e.collider->world_ = nullptr;
      e.collider->slot_ = -1;
      e.collider->proxyId = -1;
    }
}

// ---------------------------------------------------------------- registration

void PhysicsService::Register(Collider2D& c) {
  if (c.world_) return;
  ColliderKind kind;
  if (!physics::KindOf(c, kind)) {
    Log::Warning("Collider on {0} is not a box, circle or capsule; physics ignores it", c.name());
    return;
  }
  int slot = AcquireSlot(slots_, free_);
  Entry& e = slots_[static_cast<size_t>(slot)];
  e = Entry{};
  e.collider = &c;
  e.transform = c.transform();
  e.gameObject = c.gameObject();
  e.kind = kind;
  e.seq = nextSeq_++;
  c.world_ = this;
  c.slot_ = slot;
  c.proxyId = slot;
  ++liveCount_;
  Resync(slot);
  MarkDirty(slot);
}

void PhysicsService::Unregister(Collider2D& c) {
  if (c.world_ != this) return;
  int slot = c.slot_;
  Entry& e = slots_[static_cast<size_t>(slot)];
  DropContacts(slot);
  Unplace(slot);
  ReleaseNode(e.node);
  e = Entry{};  // a stale entry in moved_ reads as a free slot
  free_.push_back(slot);
  c.world_ = nullptr;
  c.slot_ = -1;
  c.proxyId = -1;
  --liveCount_;
}

void PhysicsService::OnComponentDestroyed(Component& c) {
  if (auto* col = dynamic_cast<Collider2D*>(&c)) {
    Unregister(*col);
  } else if (dynamic_cast<Rigidbody2D*>(&c)) {
    BodiesChanged();
  }
}

// ---------------------------------------------------------------- sync

void PhysicsService::ReadParams(const Collider2D& c, ColliderKind kind, float out[5]) {
  out[0] = c.offset.x;
  out[1] = c.offset.y;
  switch (kind) {
    case ColliderKind::Box: {
      const auto& b = static_cast<const BoxCollider2D&>(c);
      out[2] = b.size.x;
      out[3] = b.size.y;
      out[4] = 0;
      break;
    }
    case ColliderKind::Circle:
      out[2] = static_cast<const CircleCollider2D&>(c).radius;
      out[3] = out[4] = 0;
      break;
    case ColliderKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider2D&>(c);
      out[2] = cap.size.x;
      out[3] = cap.size.y;
      out[4] = cap.direction == CapsuleDirection2D::Vertical ? 0.0f : 1.0f;
      break;
    }
  }
}

PhysicsService::Pose PhysicsService::PoseValues(const Transform& t) {
  Vector3 p = t.localPosition();
  Vector3 s = t.localScale();
  return Pose{{p.x, p.y, t.localRotation(), s.x, s.y}};
}

namespace {
// Bitwise, so a NaN that stays put is not a change (it is reported once, not every frame).
bool SameBits(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }
}  // namespace

int PhysicsService::AcquireNode(const Transform* t) {
  if (!t) return -1;
  if (auto it = nodeOf_.find(t); it != nodeOf_.end()) {
    ++nodes_[static_cast<size_t>(it->second)].refs;
    return it->second;
  }
  int parent = AcquireNode(t->parent());
  int index = AcquireSlot(nodes_, freeNodes_);
  Node& n = nodes_[static_cast<size_t>(index)];
  n = Node{};
  n.transform = t;
  n.pose = PoseValues(*t);
  n.parent = parent;
  n.refs = 1;
  n.stamp = stamp_;  // its pose was just taken: unchanged for the rest of this pass
  nodeOf_.emplace(t, index);
  return index;
}

void PhysicsService::ReleaseNode(int node) {
  // Never reads the transform: it may be gone already (this is how a destroyed parent's node leaves).
  while (node >= 0) {
    Node& n = nodes_[static_cast<size_t>(node)];
    if (--n.refs > 0) return;
    int parent = n.parent;
    nodeOf_.erase(n.transform);
    n = Node{};
    freeNodes_.push_back(node);
    node = parent;
  }
}

bool PhysicsService::NodeChanged(int index) {
  // Only called through a link just checked against the live hierarchy (the child's parent pointer is
  // this node's transform), so the transform is alive.
  Node& n = nodes_[static_cast<size_t>(index)];
  if (n.stamp == stamp_) return n.changed;
  const Transform* t = n.transform;
  Pose now = PoseValues(*t);
  bool changed;
  const Transform* parent = t->parent();
  int parentNode = n.parent;
  const Transform* linked = parentNode >= 0 ? nodes_[static_cast<size_t>(parentNode)].transform : nullptr;
  if (parent != linked) {
    // Moved under another parent: relink first, so the old parent is never read again.
    int fresh = AcquireNode(parent);
    nodes_[static_cast<size_t>(index)].parent = fresh;
    ReleaseNode(parentNode);
    ++bodyGeneration_;  // colliders below may belong to another body now
    changed = true;
  } else if (!SameBits(now.v, n.pose.v, 5)) {
    changed = true;
  } else {
    changed = parentNode >= 0 && NodeChanged(parentNode);
  }
  Node& m = nodes_[static_cast<size_t>(index)];  // AcquireNode may have grown nodes_
  m.pose = now;
  m.stamp = stamp_;
  m.changed = changed;
  return changed;
}

bool PhysicsService::Changed(Entry& e) {
  float params[5];
  ReadParams(*e.collider, e.kind, params);
  if (!SameBits(params, e.params, 5) || e.collider->isTrigger != e.isTrigger) return true;
  const Transform* t = e.transform;
  Pose now = PoseValues(*t);
  if (!SameBits(now.v, e.pose.v, 5)) return true;
  const Transform* linked = e.node >= 0 ? nodes_[static_cast<size_t>(e.node)].transform : nullptr;
  if (t->parent() != linked) return true;  // Resync relinks
  return e.node >= 0 && NodeChanged(e.node);
}

void PhysicsService::Resync(int slot) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  Collider2D& c = *e.collider;

  const Transform* parent = e.transform->parent();
  const Transform* linked = e.node >= 0 ? nodes_[static_cast<size_t>(e.node)].transform : nullptr;
  if (!e.linked || parent != linked) {
    int fresh = AcquireNode(parent);
    ReleaseNode(e.node);
    e.node = fresh;
    e.linked = true;
    e.bodyGeneration = 0;  // another parent may carry another body
  }
  e.pose = PoseValues(*e.transform);
  ReadParams(c, e.kind, e.params);
  e.isTrigger = c.isTrigger;

  bool hadShape = e.valid && (e.inGrid || e.proxy != b2_nullNode);
  b2Vec2 oldCenter = e.shape.center;
  e.shape = physics::MakeShape(c, e.kind, physics::PoseOf(*e.transform));
  if (!e.shape.Finite()) {
    if (e.valid)
      Log::Warning("Collider on {0} has a non-finite position, rotation or size; physics ignores it until that is fixed",
                   c.name());
    e.valid = false;
    DropContacts(slot);
    Unplace(slot);
    return;
  }
  e.valid = true;
  e.aabb = e.shape.Bounds();
  b2Vec2 move = hadShape ? e.shape.center - oldCenter : b2Vec2(0, 0);
  if (move.LengthSquared() > kMaxPredictedMove * kMaxPredictedMove) move.SetZero();
  Place(slot, move);
}

// ---------------------------------------------------------------- broad phase

namespace {
// Cell coordinates stay far inside int range; bounds beyond this go to the tree.
constexpr float kGridLimit = 1e6f;

uint64_t CellKey(int x, int y) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}
int CellX(uint64_t key) { return static_cast<int>(static_cast<uint32_t>(key >> 32)); }
int CellY(uint64_t key) { return static_cast<int>(static_cast<uint32_t>(key)); }
}  // namespace

bool PhysicsService::CellRange(const b2AABB& box, int& x0, int& y0, int& x1, int& y1) {
  float lim = kGridLimit * kCellSize;
  if (!(std::fabs(box.lowerBound.x) < lim && std::fabs(box.lowerBound.y) < lim && std::fabs(box.upperBound.x) < lim &&
        std::fabs(box.upperBound.y) < lim))
    return false;
  x0 = static_cast<int>(std::floor(box.lowerBound.x / kCellSize));
  y0 = static_cast<int>(std::floor(box.lowerBound.y / kCellSize));
  x1 = static_cast<int>(std::floor(box.upperBound.x / kCellSize));
  y1 = static_cast<int>(std::floor(box.upperBound.y / kCellSize));
  return true;
}

void PhysicsService::Place(int slot, b2Vec2 move) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  int x0, y0, x1, y1;
  bool grid = CellRange(e.aabb, x0, y0, x1, y1) && x1 - x0 < kMaxCellSpan && y1 - y0 < kMaxCellSpan;
  if (grid) {
    // Small moves usually stay within the same cells: nothing to do then.
    if (e.inGrid && x0 == e.cx0 && y0 == e.cy0 && x1 == e.cx1 && y1 == e.cy1) return;
    Unplace(slot);
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) cells_[CellKey(x, y)].push_back(slot);
    e.inGrid = true;
    e.cx0 = x0, e.cy0 = y0, e.cx1 = x1, e.cy1 = y1;
    return;
  }
  if (e.proxy != b2_nullNode) {
    tree_.MoveProxy(e.proxy, e.aabb, move);
    return;
  }
  Unplace(slot);
  e.proxy = tree_.CreateProxy(e.aabb, SlotData(slot));
}

void PhysicsService::Unplace(int slot) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  if (e.inGrid) {
    for (int x = e.cx0; x <= e.cx1; ++x)
      for (int y = e.cy0; y <= e.cy1; ++y)
        if (auto it = cells_.find(CellKey(x, y)); it != cells_.end()) EraseValue(it->second, slot);
    e.inGrid = false;
  }
  if (e.proxy != b2_nullNode) {
    tree_.DestroyProxy(e.proxy);
    e.proxy = b2_nullNode;
  }
}

uint32_t PhysicsService::NextVisit() const {
  if (++visitStamp_ == 0) {  // wrapped: clear the marks so no old one looks current
    for (const Entry& e : slots_) e.visit = 0;
    visitStamp_ = 1;
  }
  return visitStamp_;
}

template <class F>
void PhysicsService::ForEachNear(const b2AABB& box, F&& fn) const {
  uint32_t visit = NextVisit();
  auto take = [&](const std::vector<int>& list) {
    for (int slot : list) {
      const Entry& e = slots_[static_cast<size_t>(slot)];
      if (e.visit == visit) continue;
      e.visit = visit;
      fn(slot);
    }
  };
  int x0, y0, x1, y1;
  if (!cells_.empty()) {
    if (!CellRange(box, x0, y0, x1, y1)) {
      // Bounds too large for cell coordinates: whatever is in the grid may touch them.
      for (const auto& [key, list] : cells_) take(list);
    } else if (static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) >
               static_cast<double>(cells_.size())) {
      for (const auto& [key, list] : cells_)
        if (CellX(key) >= x0 && CellX(key) <= x1 && CellY(key) >= y0 && CellY(key) <= y1) take(list);
    } else {
      for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
          if (auto it = cells_.find(CellKey(x, y)); it != cells_.end()) take(it->second);
    }
  }
  QueryFn query{[&](int32 proxy) {
    fn(static_cast<int>(reinterpret_cast<intptr_t>(tree_.GetUserData(proxy))));
    return true;
  }};
  tree_.Query(&query, box);
}

template <class F>
void PhysicsService::ForEachOnRay(b2Vec2 p1, b2Vec2 p2, F&& fn) const {
  uint32_t visit = NextVisit();
  auto cell = [&](int x, int y) {
    auto it = cells_.find(CellKey(x, y));
    if (it == cells_.end()) return;
    for (int slot : it->second) {
      const Entry& e = slots_[static_cast<size_t>(slot)];
      if (e.visit == visit) continue;
      e.visit = visit;
      fn(slot);
    }
  };
  b2AABB span;
  span.lowerBound = b2Min(p1, p2);
  span.upperBound = b2Max(p1, p2);
  int x0, y0, x1, y1;
  if (!cells_.empty() && CellRange(span, x0, y0, x1, y1)) {
    // Walk the cells the segment passes through (Amanatides and Woo), in cell units.
    b2Vec2 a = (1.0f / kCellSize) * p1, b = (1.0f / kCellSize) * p2;
    int ix = static_cast<int>(std::floor(a.x)), iy = static_cast<int>(std::floor(a.y));
    int ex = static_cast<int>(std::floor(b.x)), ey = static_cast<int>(std::floor(b.y));
    b2Vec2 d = b - a;
    const float inf = std::numeric_limits<float>::infinity();
    int sx = d.x > 0 ? 1 : (d.x < 0 ? -1 : 0);
    int sy = d.y > 0 ? 1 : (d.y < 0 ? -1 : 0);
    float tdx = sx ? std::fabs(1.0f / d.x) : inf, tdy = sy ? std::fabs(1.0f / d.y) : inf;
    float tx = sx > 0 ? (static_cast<float>(ix) + 1 - a.x) * tdx : sx < 0 ? (a.x - static_cast<float>(ix)) * tdx : inf;
    float ty = sy > 0 ? (static_cast<float>(iy) + 1 - a.y) * tdy : sy < 0 ? (a.y - static_cast<float>(iy)) * tdy : inf;
    cell(ix, iy);
    // Every step moves one cell nearer the end on one axis; the bound stops float drift from looping.
    long steps = std::labs(static_cast<long>(ex) - ix) + std::labs(static_cast<long>(ey) - iy);
    for (long k = 0; k < steps && (ix != ex || iy != ey); ++k) {
      if (tx < ty) {
        ix += sx;
        tx += tdx;
      } else if (ty < tx) {
        iy += sy;
        ty += tdy;
      } else {
        // Through a corner exactly: look at both cells beside it too.
        cell(ix + sx, iy);
        cell(ix, iy + sy);
        ix += sx, iy += sy;
        tx += tdx, ty += tdy;
        ++k;
      }
      cell(ix, iy);
    }
    cell(ex, ey);
  } else if (!cells_.empty()) {
    ForEachNear(span, fn);  // a segment beyond cell coordinates: rare, so the plain way
    return;
  }
  b2RayCastInput input{p1, p2, 1.0f};
  RayFn ray{[&](int32 proxy) { fn(static_cast<int>(reinterpret_cast<intptr_t>(tree_.GetUserData(proxy)))); }};
  tree_.RayCast(&ray, input);
}

void PhysicsService::MarkDirty(int slot) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  if (e.dirty) return;
  e.dirty = true;
  moved_.push_back(slot);
}

void PhysicsService::SyncTransforms() {
  ++stamp_;
  int n = static_cast<int>(slots_.size());
  for (int i = 0; i < n; ++i) {
    // The scan is bound by memory latency: fetch the collider and transform a few entries ahead.
    if (i + kPrefetchAhead < n) {
      const Entry& ahead = slots_[static_cast<size_t>(i + kPrefetchAhead)];
      __builtin_prefetch(ahead.collider);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead.collider) + 64);
      __builtin_prefetch(ahead.transform);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead.transform) + 64);
    }
    Entry& e = slots_[static_cast<size_t>(i)];
    if (!e.collider || !Changed(e)) continue;
    Resync(i);
    MarkDirty(i);
  }
  // Cells left empty by movers stay for reuse, until they clearly outnumber the colliders.
  if (cells_.size() > 4 * static_cast<size_t>(liveCount_) + 1024)
    for (auto it = cells_.begin(); it != cells_.end();) it = it->second.empty() ? cells_.erase(it) : std::next(it);
}

// ---------------------------------------------------------------- contacts

Rigidbody2D* PhysicsService::BodyOf(Entry& e) {
  if (e.bodyGeneration != bodyGeneration_) {
    e.body = e.collider->attachedRigidbody();
    e.bodyGeneration = bodyGeneration_;
  }
  return e.body.get();
}

bool PhysicsService::Reportable(Entry& a, Entry& b, bool& trigger) {
  if (a.gameObject == b.gameObject) return false;
  Rigidbody2D* ra = BodyOf(a);
  Rigidbody2D* rb = BodyOf(b);
  if (ra && ra == rb) return false;  // parts of one body never touch each other
  trigger = a.isTrigger || b.isTrigger;
  return trigger || Drives(ra) || Drives(rb);
}

void PhysicsService::AddContact(int a, int b) {
  slots_[static_cast<size_t>(a)].contacts.push_back(b);
  slots_[static_cast<size_t>(b)].contacts.push_back(a);
  ++contactCount_;
}

void PhysicsService::RemoveContact(int a, int b) {
  EraseValue(slots_[static_cast<size_t>(a)].contacts, b);
  EraseValue(slots_[static_cast<size_t>(b)].contacts, a);
  --contactCount_;
}

void PhysicsService::DropContacts(int slot) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  for (int other : e.contacts) EraseValue(slots_[static_cast<size_t>(other)].contacts, slot);
  contactCount_ -= e.contacts.size();
  e.contacts.clear();
}

void PhysicsService::DetectContacts() {
  // No user code runs in here, so slots_ cannot grow and references into it stay valid.
  for (size_t m = 0; m < moved_.size(); ++m) {
    int i = moved_[m];
    Entry& a = slots_[static_cast<size_t>(i)];
    if (!a.collider || !a.dirty) continue;
    a.dirty = false;
    found_.clear();
    if (a.valid) {
      // Every collider is listed wherever its bounds reach, so our own bounds find all we can overlap.
      ForEachNear(a.aabb, [&](int j) {
        if (j == i) return;
        Entry& b = slots_[static_cast<size_t>(j)];
        if (!b.valid || !b2TestOverlap(a.aabb, b.aabb)) return;
        bool trigger = false;
        if (Reportable(a, b, trigger) && physics::Overlap(a.shape, a.aabb, b.shape, b.aabb))
          found_.emplace_back(j, trigger);
      });
    }
    for (size_t k = a.contacts.size(); k-- > 0;) {
      int j = a.contacts[k];
      bool still = std::any_of(found_.begin(), found_.end(), [j](const auto& f) { return f.first == j; });
      if (!still) RemoveContact(i, j);
    }
    for (auto [j, trigger] : found_) {
      if (Contains(a.contacts, j)) continue;
      AddContact(i, j);
      const Entry& b = slots_[static_cast<size_t>(j)];
      float lx = std::max(a.aabb.lowerBound.x, b.aabb.lowerBound.x);
      float ly = std::max(a.aabb.lowerBound.y, b.aabb.lowerBound.y);
      float ux = std::min(a.aabb.upperBound.x, b.aabb.upperBound.x);
      float uy = std::min(a.aabb.upperBound.y, b.aabb.upperBound.y);
      pending_.push_back(Pending{Ref<Collider2D>(a.collider), Ref<Collider2D>(b.collider), a.seq, b.seq, trigger,
                                 Vector2((lx + ux) * 0.5f, (ly + uy) * 0.5f)});
    }
  }
  moved_.clear();
}

bool PhysicsService::Live(const Pending& p) const {
  Collider2D* a = p.a.get();
  Collider2D* b = p.b.get();
  if (!a || !b || a->world_ != this || b->world_ != this) return false;
  // Disabled and enabled again since: that is a new registration with contacts of its own.
  if (slots_[static_cast<size_t>(a->slot_)].seq != p.seqA || slots_[static_cast<size_t>(b->slot_)].seq != p.seqB)
    return false;
  return !GoingAway(a->gameObject()) && !GoingAway(b->gameObject());
}

void PhysicsService::Deliver(std::vector<Pending>& events) {
  for (const Pending& ev : events) {
    for (int side = 0; side < 2; ++side) {
      if (!Live(ev)) break;
      Collider2D* self = side == 0 ? ev.a.get() : ev.b.get();
      Collider2D* other = side == 0 ? ev.b.get() : ev.a.get();
      GameObject* go = self->gameObject();
      Collision2D collision{other->gameObject(), other, self, ev.point};
      // Index loop with the size read each time: a hook may add components. Every call may change
      // anything, so the pair is checked again before the next one.
      for (size_t k = 0; k < go->components().size(); ++k) {
        if (!Live(ev)) break;
        Component* comp = go->components()[k].get();
        if (!comp->enabled()) continue;
        if (ev.trigger)
          comp->OnTriggerEnter2D(*other);
        else
          comp->OnCollisionEnter2D(collision);
      }
    }
  }
}

void PhysicsService::OnPhysics() {
  SyncTransforms();
  DetectContacts();
  if (pending_.empty()) return;
  std::vector<Pending> events;
  events.swap(pending_);
  Deliver(events);
  if (pending_.empty()) {  // give the buffer back so the next frame does not allocate
    events.clear();
    pending_.swap(events);
  }
}

bool PhysicsService::IsTouching(const Collider2D& a, const Collider2D& b) const {
  if (a.world_ != this || b.world_ != this) return false;
  return Contains(slots_[static_cast<size_t>(a.slot_)].contacts, b.slot_);
}

// ---------------------------------------------------------------- queries

Collider2D* PhysicsService::OverlapPoint(Vector2 point) const {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
  b2Vec2 p(point.x, point.y);
  const Entry* best = nullptr;
  ForEachNear(b2AABB{p, p}, [&](int slot) {
    const Entry& e = slots_[static_cast<size_t>(slot)];
    if (e.valid && (!best || e.seq > best->seq) && physics::ContainsPoint(e.shape, p)) best = &e;
  });
  return best ? best->collider : nullptr;
}

void PhysicsService::OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out) const {
  out.clear();
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
  b2Vec2 p(point.x, point.y);
  ForEachNear(b2AABB{p, p}, [&](int slot) {
    const Entry& e = slots_[static_cast<size_t>(slot)];
    if (e.valid && physics::ContainsPoint(e.shape, p)) out.push_back(e.collider);
  });
  std::sort(out.begin(), out.end(), [this](const Collider2D* x, const Collider2D* y) {
    return slots_[static_cast<size_t>(x->slot_)].seq > slots_[static_cast<size_t>(y->slot_)].seq;
  });
}

void PhysicsService::RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                std::vector<RaycastHit2D>& out) const {
  out.clear();
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) {
    Log::Warning("Ray cast ignored: the origin ({0}, {1}) is not finite", origin.x, origin.y);
    return;
  }
  float dirLength = direction.Magnitude();
  if (!std::isfinite(dirLength) || dirLength < 1e-12f) {
    Log::Warning("Ray cast ignored: the direction ({0}, {1}) is zero or not finite", direction.x, direction.y);
    return;
  }
  if (std::isnan(distance) || distance < 0) {
    Log::Warning("Ray cast ignored: the distance {0} is negative or not a number", distance);
    return;
  }
  if (liveCount_ == 0) return;
  b2Vec2 p1(origin.x, origin.y);
  b2Vec2 dir(direction.x / dirLength, direction.y / dirLength);

  // An infinite (or huge) ray is cut where it has passed every collider: a far end point would wreck
  // the precision of every hit's fraction.
  float length = distance;
  if (distance > kFarRay) {
    float reach = 0;
    for (const Entry& e : slots_) {
      if (!e.collider || !e.valid) continue;
      float dx = std::max(std::fabs(e.aabb.lowerBound.x - p1.x), std::fabs(e.aabb.upperBound.x - p1.x));
      float dy = std::max(std::fabs(e.aabb.lowerBound.y - p1.y), std::fabs(e.aabb.upperBound.y - p1.y));
      reach = std::max(reach, std::sqrt(dx * dx + dy * dy));
    }
    length = std::min(distance, reach + 1.0f);
  }
  float fractionScale = std::isfinite(distance) && distance > 0 ? length / distance : 1.0f;
  b2Vec2 p2 = p1 + length * dir;

  std::vector<RayHit>& hits = rayScratch_;
  hits.clear();
  if (!(p2 == p1)) {
    ForEachOnRay(p1, p2, [&](int slot) {
      const Entry& e = slots_[static_cast<size_t>(slot)];
      float f = 0;
      if (e.valid && physics::RayCast(e.shape, p1, p2, f)) hits.push_back({&e, f});
    });
  } else {
    // A ray of no length meets what contains its origin.
    ForEachNear(b2AABB{p1, p1}, [&](int slot) {
      const Entry& e = slots_[static_cast<size_t>(slot)];
      if (e.valid && physics::ContainsPoint(e.shape, p1)) hits.push_back({&e, 0.0f});
    });
  }
  // The broad phase finds them in no particular order.
  std::sort(hits.begin(), hits.end(), [](const RayHit& x, const RayHit& y) {
    return x.fraction != y.fraction ? x.fraction < y.fraction : x.entry->seq > y.entry->seq;
  });
  out.reserve(hits.size());
  for (const RayHit& h : hits) {
    b2Vec2 at = p1 + (h.fraction * length) * dir;
    out.push_back(RaycastHit2D{h.entry->collider, Vector2(at.x, at.y), h.fraction * length, h.fraction * fractionScale});
  }
}

}  // namespace eng
