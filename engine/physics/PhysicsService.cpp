#include "engine/physics/PhysicsService.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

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
  Transform* t = c.transform();
  e.transform = t;
  e.gameObject = c.gameObject();
  e.kind = kind;
  e.seq = nextSeq_++;
  e.fresh = true;
  if (broad_.size() < slots_.size()) broad_.resize(slots_.size());
  broad_[static_cast<size_t>(slot)] = Broad{};  // nothing of a freed slot's last collider carries over
  e.nextOnObject = t->physicsSlot_;
  t->physicsSlot_ = slot;
  if (!changes_ && t->changes_) {
    changes_ = t->changes_;
    changes_->drainedByPhysics = true;
    seenReparents_ = changes_->reparents;
  }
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
  // Out of the object's chain (the transform outlives its colliders: an object frees them first).
  Transform* t = const_cast<Transform*>(e.transform);
  if (t->physicsSlot_ == slot) {
    t->physicsSlot_ = e.nextOnObject;
  } else {
    for (int k = t->physicsSlot_; k >= 0; k = slots_[static_cast<size_t>(k)].nextOnObject)
      if (slots_[static_cast<size_t>(k)].nextOnObject == slot) {
        slots_[static_cast<size_t>(k)].nextOnObject = e.nextOnObject;
        break;
      }
  }
  e = Entry{};  // a stale entry in moved_ reads as a free slot
  broad_[static_cast<size_t>(slot)] = Broad{};
  free_.push_back(slot);
  c.world_ = nullptr;
  c.slot_ = -1;
  c.proxyId = -1;
  --liveCount_;
}

void PhysicsService::OnComponentDestroyed(Component& c) {
  if (auto* col = ComponentCast<Collider2D>(&c)) {
    Unregister(*col);
  } else if (ComponentCast<Rigidbody2D>(&c)) {
    BodiesChanged();
  }
}

// ---------------------------------------------------------------- sync

void PhysicsService::ReadParams(const Collider2D& c, ColliderKind kind, float out[5]) {
  out[0] = c.offset->x;
  out[1] = c.offset->y;
  switch (kind) {
    case ColliderKind::Box: {
      const auto& b = static_cast<const BoxCollider2D&>(c);
      out[2] = b.size->x;
      out[3] = b.size->y;
      out[4] = 0;
      break;
    }
    case ColliderKind::Circle:
      out[2] = static_cast<const CircleCollider2D&>(c).radius;
      out[3] = out[4] = 0;
      break;
    case ColliderKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider2D&>(c);
      out[2] = cap.size->x;
      out[3] = cap.size->y;
      out[4] = cap.direction == CapsuleDirection2D::Vertical ? 0.0f : 1.0f;
      break;
    }
  }
}

namespace {
// Bitwise, so a NaN that stays put is not a change (it is reported once, not every frame).
bool SameBits(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }
}  // namespace

bool PhysicsService::SettingsChanged(const Entry& e) const {
  float params[5];
  ReadParams(*e.collider, e.kind, params);
  return !SameBits(params, e.params, 5) || e.collider->isTrigger != e.isTrigger;
}

[[gnu::always_inline]] inline bool PhysicsService::Resync(int slot, bool settingsCurrent) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  Collider2D& c = *e.collider;
  e.syncPass = syncPass_;
  bool triggerChanged = false;
  if (!settingsCurrent) {
    ReadParams(c, e.kind, e.params);
    triggerChanged = e.isTrigger != c.isTrigger;
    e.isTrigger = c.isTrigger;
  }

  bool hadShape = e.valid && (e.inGrid || e.proxy != b2_nullNode);
  // A box (every board piece) from the settings just read or known current, without a call.
  physics::WorldShape shape =
      e.kind == ColliderKind::Box
          ? physics::MakeBoxShape({e.params[0], e.params[1]}, {e.params[2], e.params[3]}, PoseFor(*e.transform))
          : physics::MakeShape(c, e.kind, PoseFor(*e.transform));
  if (!shape.Finite()) {
    if (e.valid)
      Log::Warning("Collider on {0} has a non-finite position, rotation or size; physics ignores it until that is fixed",
                   c.name());
    bool was = e.valid;
    e.valid = false;
    e.shape = shape;
    SetBroad(slot);
    DropContacts(slot);
    Unplace(slot);
    return was;
  }
  // Set to the same place again (or moved and back within the frame): nothing for detection to do.
  if (hadShape && shape == e.shape && !triggerChanged) return false;
  b2Vec2 move = hadShape ? shape.center - e.shape.center : b2Vec2(0, 0);
  e.valid = true;
  e.shape = shape;
  e.aabb = e.shape.Bounds();
  SetBroad(slot);
  if (move.LengthSquared() > kMaxPredictedMove * kMaxPredictedMove) move.SetZero();
  Place(slot, move);
  return true;
}

[[gnu::always_inline]] inline physics::WorldPose PhysicsService::PoseFor(const Transform& t) {
  const Transform* parent = t.parent();
  if (!inSync_ || !parent) return physics::PoseOf(t);
  // The pieces of a snake are listed one after another: their parent's pose is worked out once.
  if (parent != poseParent_) {
    parentPose_ = physics::PoseOf(*parent);
    poseParent_ = parent;
  }
  physics::WorldPose pose;
  pose.matrix = parentPose_.matrix * t.LocalMatrix();
  pose.rotation = parentPose_.rotation + t.localRotation();
  Vector3 s = t.localScale();
  pose.scale = {parentPose_.scale.x * s.x, parentPose_.scale.y * s.y};
  return pose;
}

[[gnu::always_inline]] inline void PhysicsService::SetBroad(int slot) {
  const Entry& e = slots_[static_cast<size_t>(slot)];
  Broad& b = broad_[static_cast<size_t>(slot)];
  b.box = e.aabb;
  b.valid = e.valid;
}

[[gnu::always_inline]] inline void PhysicsService::SyncBelow(Transform* root) {
  walk_.clear();
  walk_.push_back(root);
  while (!walk_.empty()) {
    Transform* t = walk_.back();
    walk_.pop_back();
    for (int k = t->physicsSlot_; k >= 0;) {
      int next = slots_[static_cast<size_t>(k)].nextOnObject;
      if (slots_[static_cast<size_t>(k)].syncPass != syncPass_ && Resync(k, true)) MarkDirty(k);
      k = next;
    }
    for (const auto& child : t->children_) {
      Transform* c = child->transform();
      // A leaf without colliders (a segment's marker, its effect) has nothing to sync.
      if (c->physicsSlot_ >= 0 || !c->children_.empty()) walk_.push_back(c);
    }
  }
}

// ---------------------------------------------------------------- broad phase

namespace {
// Cell coordinates stay far inside int range; bounds beyond this go to the tree.
constexpr float kGridLimit = 1e6f;

// floor() for values well inside int range, without the library call: truncation, one down for a
// negative value with a fraction.
int FloorToInt(float v) {
  const int i = static_cast<int>(v);
  return static_cast<float>(i) > v ? i - 1 : i;
}

uint64_t CellKey(int x, int y) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}
int CellX(uint64_t key) { return static_cast<int>(static_cast<uint32_t>(key >> 32)); }
int CellY(uint64_t key) { return static_cast<int>(static_cast<uint32_t>(key)); }
}  // namespace

namespace physics {

namespace {
size_t HashKey(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  return static_cast<size_t>(k);
}
}  // namespace

int CellMap::HashedIndexOf(int x, int y) const {
  if (table_.empty()) return -1;
  const uint64_t key = CellKey(x, y);
  size_t mask = table_.size() - 1;
  for (size_t i = HashKey(key) & mask;; i = (i + 1) & mask) {
    int c = table_[i];
    if (c < 0 || cells_[static_cast<size_t>(c)].key == key) return c;
  }
}

int CellMap::Insert(int x, int y, int windowIndex) {
  const uint64_t key = CellKey(x, y);
  if ((cells_.size() + 1) * 2 > table_.size()) {
    Rebuild(std::max<size_t>(64, table_.size() * 2), /*indicesKept=*/true);
    windowIndex = WindowIndex(x, y);  // the window may have moved
  }
  size_t mask = table_.size() - 1;
  size_t i = HashKey(key) & mask;
  for (;; i = (i + 1) & mask) {
    int c = table_[i];
    if (c < 0) break;
    if (cells_[static_cast<size_t>(c)].key == key) return c;
  }
  const int index = static_cast<int>(cells_.size());
  table_[i] = index;
  if (windowIndex >= 0) window_[static_cast<size_t>(windowIndex)] = index;
  cells_.push_back(Cell{key, {}});
  cells_.back().slots.reserve(8);  // a cell on a board holds a few pieces; this saves its first regrowths
  return index;
}

void CellMap::DropEmpty() {
  cells_.erase(std::remove_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.slots.empty(); }),
               cells_.end());
  size_t capacity = 64;
  while (capacity < cells_.size() * 2 + 2) capacity *= 2;
  Rebuild(capacity, /*indicesKept=*/false);
}

void CellMap::Rebuild(size_t capacity, bool indicesKept) {
  table_.assign(capacity, -1);
  size_t mask = capacity - 1;
  for (size_t c = 0; c < cells_.size(); ++c) {
    size_t i = HashKey(cells_[c].key) & mask;
    while (table_[i] >= 0) i = (i + 1) & mask;
    table_[i] = static_cast<int>(c);
  }
  PlaceWindow(indicesKept);
}

void CellMap::PlaceWindow(bool indicesKept) {
  // Over the occupied cells' bounds and as much again on every side (and 32 cells more), so a board still
  // being built or a snake running off it stays inside; nothing when that is far more room than there
  // are cells.
  long long x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool any = false;
  for (const Cell& c : cells_) {
    if (c.slots.empty()) continue;
    const long long x = CellX(c.key), y = CellY(c.key);
    if (!any) {
      x0 = x1 = x, y0 = y1 = y;
      any = true;
    }
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  // A window that still holds the occupied cells with half that room around them stays where it is, when
  // the cells kept their indices (the table grew): its entries are all still right.
  if (any && indicesKept && ww_ > 0) {
    const long long kx = (x1 - x0) / 2 + 16, ky = (y1 - y0) / 2 + 16;
    if (x0 - kx >= wx0_ && y0 - ky >= wy0_ && x1 + kx < static_cast<long long>(wx0_) + ww_ &&
        y1 + ky < static_cast<long long>(wy0_) + wh_)
      return;
  }
  const long long mx = (x1 - x0) + 32, my = (y1 - y0) + 32;
  const long long w = x1 - x0 + 1 + 2 * mx, h = y1 - y0 + 1 + 2 * my;
  constexpr long long kMaxArea = 1 << 18;
  if (!any || w * h > std::max<long long>(kMaxArea, 8 * static_cast<long long>(cells_.size()))) {
    ww_ = wh_ = 0;
    window_.clear();
    return;
  }
  wx0_ = static_cast<int>(x0 - mx), wy0_ = static_cast<int>(y0 - my);
  ww_ = static_cast<int>(w), wh_ = static_cast<int>(h);
  window_.assign(static_cast<size_t>(w * h), -1);
  for (size_t c = 0; c < cells_.size(); ++c) {
    const int at = WindowIndex(CellX(cells_[c].key), CellY(cells_[c].key));
    if (at >= 0) window_[static_cast<size_t>(at)] = static_cast<int>(c);
  }
}

}  // namespace physics

[[gnu::always_inline]] inline bool PhysicsService::CellRange(const b2AABB& box, int& x0, int& y0, int& x1, int& y1) {
  float lim = kGridLimit * kCellSize;
  if (!(std::fabs(box.lowerBound.x) < lim && std::fabs(box.lowerBound.y) < lim && std::fabs(box.upperBound.x) < lim &&
        std::fabs(box.upperBound.y) < lim))
    return false;
  x0 = FloorToInt((box.lowerBound.x - kCellOrigin) / kCellSize);
  y0 = FloorToInt((box.lowerBound.y - kCellOrigin) / kCellSize);
  x1 = FloorToInt((box.upperBound.x - kCellOrigin) / kCellSize);
  y1 = FloorToInt((box.upperBound.y - kCellOrigin) / kCellSize);
  return true;
}

[[gnu::always_inline]] inline void PhysicsService::Place(int slot, b2Vec2 move) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  int x0, y0, x1, y1;
  bool grid = CellRange(e.aabb, x0, y0, x1, y1) && x1 - x0 < kMaxCellSpan && y1 - y0 < kMaxCellSpan;
  if (grid) {
    // Small moves usually stay within the same cells: nothing to do then.
    if (e.inGrid && x0 == e.cx0 && y0 == e.cy0 && x1 == e.cx1 && y1 == e.cy1) return;
    // A mover mostly shifts by one cell: it leaves only the cells it no longer reaches, stays listed
    // in the ones it still does, and enters only the new ones.
    const int ox0 = e.cx0, oy0 = e.cy0, ox1 = e.cx1, oy1 = e.cy1, oh = oy1 - oy0 + 1;
    const bool indexed = (x1 - x0 + 1) * (y1 - y0 + 1) <= kIndexedCells;
    const bool stored = e.inGrid && (ox1 - ox0 + 1) * oh <= kStoredCells;  // the old cells' indices are known
    const bool was = stored && indexed && (ox1 - ox0 + 1) * oh <= kIndexedCells;
    int old[kStoredCells];
    if (stored) std::copy(std::begin(e.cellIndex), std::end(e.cellIndex), old);
    if (was) {
      for (int x = ox0; x <= ox1; ++x)
        for (int y = oy0; y <= oy1; ++y)
          if (x < x0 || x > x1 || y < y0 || y > y1) EraseValue(cells_.At(old[(x - ox0) * oh + (y - oy0)]), slot);
    } else {
      Unplace(slot);  // out of the tree, or out of every cell it was in
    }
    int n = 0;
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) {
        const bool inOld = stored && x >= ox0 && x <= ox1 && y >= oy0 && y <= oy1;
        int index;
        if (was && inOld) {
          index = old[(x - ox0) * oh + (y - oy0)];
        } else {
          // A cell it was in before exists still: its index needs no lookup.
          index = inOld ? old[(x - ox0) * oh + (y - oy0)] : cells_.GetIndex(x, y);
          cells_.At(index).push_back(slot);
        }
        e.cellIndex[n++] = index;
      }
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
  ++treeProxies_;
}

void PhysicsService::Unplace(int slot) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  if (e.inGrid) {
    int n = (e.cx1 - e.cx0 + 1) * (e.cy1 - e.cy0 + 1);
    if (n <= kStoredCells) {
      for (int k = 0; k < n; ++k) EraseValue(cells_.At(e.cellIndex[k]), slot);
    } else {
      for (int x = e.cx0; x <= e.cx1; ++x)
        for (int y = e.cy0; y <= e.cy1; ++y)
          if (physics::CellList* list = cells_.Find(x, y)) EraseValue(*list, slot);
    }
    e.inGrid = false;
  }
  if (e.proxy != b2_nullNode) {
    tree_.DestroyProxy(e.proxy);
    e.proxy = b2_nullNode;
    --treeProxies_;
  }
}

uint32_t PhysicsService::NextVisit() const {
  if (++visitStamp_ == 0) {  // wrapped: clear the marks so no old one looks current
    for (const Broad& b : broad_) b.visit = 0;
    visitStamp_ = 1;
  }
  return visitStamp_;
}

template <class F>
void PhysicsService::ForEachNear(const b2AABB& box, F&& fn) const {
  uint32_t visit = NextVisit();
  auto take = [&](const physics::CellList& list) {
    for (int slot : list) {
      const Broad& e = broad_[static_cast<size_t>(slot)];
      if (e.visit == visit) continue;
      e.visit = visit;
      fn(slot);
    }
  };
  int x0, y0, x1, y1;
  if (!cells_.empty()) {
    if (!CellRange(box, x0, y0, x1, y1)) {
      // Bounds too large for cell coordinates: whatever is in the grid may touch them.
      for (const auto& cell : cells_.cells()) take(cell.slots);
    } else if (static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) >
               static_cast<double>(cells_.size())) {
      for (const auto& cell : cells_.cells())
        if (CellX(cell.key) >= x0 && CellX(cell.key) <= x1 && CellY(cell.key) >= y0 && CellY(cell.key) <= y1)
          take(cell.slots);
    } else {
      for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
          if (const physics::CellList* list = cells_.Find(x, y)) take(*list);
    }
  }
  ForEachInTree(box, fn);
}

template <class F>
void PhysicsService::ForEachInTree(const b2AABB& box, F&& fn) const {
  if (treeProxies_ == 0) return;
  QueryFn query{[&](int32 proxy) {
    fn(static_cast<int>(reinterpret_cast<intptr_t>(tree_.GetUserData(proxy))));
    return true;
  }};
  tree_.Query(&query, box);
}

void PhysicsService::ReindexCells() {
  for (Entry& e : slots_) {
    if (!e.collider || !e.inGrid || (e.cx1 - e.cx0 + 1) * (e.cy1 - e.cy0 + 1) > kStoredCells) continue;
    int n = 0;
    for (int x = e.cx0; x <= e.cx1; ++x)
      for (int y = e.cy0; y <= e.cy1; ++y) e.cellIndex[n++] = cells_.IndexOf(x, y);
  }
}

template <class F>
void PhysicsService::ForEachOnRay(b2Vec2 p1, b2Vec2 p2, F&& fn) const {
  uint32_t visit = NextVisit();
  auto cell = [&](int x, int y) {
    const physics::CellList* list = cells_.Find(x, y);
    if (!list) return;
    for (int slot : *list) {
      const Broad& e = broad_[static_cast<size_t>(slot)];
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
    const b2Vec2 origin(kCellOrigin, kCellOrigin);
    b2Vec2 a = (1.0f / kCellSize) * (p1 - origin), b = (1.0f / kCellSize) * (p2 - origin);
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
  if (treeProxies_ == 0) return;
  b2RayCastInput input{p1, p2, 1.0f};
  RayFn ray{[&](int32 proxy) { fn(static_cast<int>(reinterpret_cast<intptr_t>(tree_.GetUserData(proxy)))); }};
  tree_.RayCast(&ray, input);
}

[[gnu::always_inline]] inline void PhysicsService::MarkDirty(int slot) {
  Entry& e = slots_[static_cast<size_t>(slot)];
  if (e.dirty) return;
  e.dirty = true;
  moved_.push_back(slot);
}

void PhysicsService::SyncTransforms() {
  if (++syncPass_ == 0) {  // wrapped: clear the marks so no old one looks current
    for (Entry& e : slots_) e.syncPass = 0;
    syncPass_ = 1;
  }
  // A shape setting was assigned somewhere: compare the settings of every collider (this happens in the
  // frames a board is built, not in a frame where nothing is edited).
  uint64_t edits = physics::shapeEdits.load(std::memory_order_relaxed);
  if (edits != seenShapeEdits_) {
    seenShapeEdits_ = edits;
    for (size_t i = 0; i < slots_.size(); ++i) {
      Entry& e = slots_[i];
      if (e.collider && SettingsChanged(e) && Resync(static_cast<int>(i))) MarkDirty(static_cast<int>(i));
    }
  }
  if (changes_) {
    // An object moved under another parent: colliders below it may belong to another body now.
    if (changes_->reparents != seenReparents_) {
      seenReparents_ = changes_->reparents;
      ++bodyGeneration_;
    }
    // Index loop: nothing in here changes a transform, but the list is the engine's. With nothing
    // moving meanwhile, a parent's pose can be remembered from one child to the next.
    inSync_ = true;
    poseParent_ = nullptr;
    for (size_t i = 0; i < changes_->items.size(); ++i)
      if (Transform* t = changes_->items[i]) SyncBelow(t);
    inSync_ = false;
    poseParent_ = nullptr;
    changes_->Drain();
  }
  // Cells left empty by movers stay for reuse, until they clearly outnumber the colliders.
  if (cells_.size() > 4 * static_cast<size_t>(liveCount_) + 1024) {
    cells_.DropEmpty();
    ReindexCells();
  }
}

// ---------------------------------------------------------------- contacts

[[gnu::always_inline]] inline Rigidbody2D* PhysicsService::BodyOf(Entry& e) {
  Broad& b = broad_[static_cast<size_t>(&e - slots_.data())];
  if (b.bodyGeneration != bodyGeneration_) {
    b.body = e.collider->attachedRigidbody();
    b.bodyGeneration = bodyGeneration_;
  }
  return b.body;
}

[[gnu::always_inline]] inline bool PhysicsService::Reportable(Entry& a, Entry& b, bool& trigger) {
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
  ++contactBegins_;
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

// Inlined into the detection loop: called for every cell of every moved collider.
[[gnu::always_inline]] inline void PhysicsService::OthersIn(int cell, const Rigidbody2D* body, const int*& begin,
                                                            const int*& end) {
  if (!body) {  // no body of its own: every entry
    const physics::CellList& list = cells_.At(cell);
    begin = list.data();
    end = begin + list.size();
    return;
  }
  OthersOf& o = othersOf_[static_cast<size_t>(cell)];
  if (o.stamp != detectPass_ || o.body != body) {
    o.stamp = detectPass_;
    o.body = body;
    o.begin = static_cast<uint32_t>(othersPool_.size());
    const uint32_t generation = bodyGeneration_;
    for (int j : cells_.At(cell)) {
      const Broad& b = broad_[static_cast<size_t>(j)];
      if (b.body != body || b.bodyGeneration != generation) othersPool_.push_back(j);
    }
    o.end = static_cast<uint32_t>(othersPool_.size());
  }
  begin = othersPool_.data() + o.begin;
  end = othersPool_.data() + o.end;
}

void PhysicsService::DetectContacts() {
  // No user code runs in here, so slots_ cannot grow and references into it stay valid.
  if (mark_.size() < slots_.size()) mark_.resize(slots_.size(), 0);
  // Nor does a cell change: each pass starts the cells' lists of other bodies' entries afresh.
  if (othersOf_.size() < cells_.size()) othersOf_.resize(cells_.size());
  othersPool_.clear();
  if (++detectPass_ == 0) {  // wrapped: clear the marks so no old one looks current
    for (Broad& b : broad_) b.done = 0;
    for (OthersOf& o : othersOf_) o.stamp = 0;
    detectPass_ = 1;
  }
  for (size_t m = 0; m < moved_.size(); ++m) {
    int i = moved_[m];
    Entry& a = slots_[static_cast<size_t>(i)];
    if (!a.collider || !a.dirty) continue;
    a.dirty = false;
    bool fresh = std::exchange(a.fresh, false);
    // A body at rest where it appeared looks for nothing: whatever moves into it finds it.
    if (fresh) {
      Rigidbody2D* body = BodyOf(a);
      if (body && body->sleepMode == RigidbodySleepMode2D::StartAsleep) continue;
    }
    found_.clear();
    broad_[static_cast<size_t>(i)].done = detectPass_;
    if (a.valid) {
      // Parts of one body never touch each other: a candidate whose body the broad phase knows to be
      // ours is passed over without reading its entry.
      const Rigidbody2D* ownBody = BodyOf(a);
      // Every collider is listed wherever its bounds reach, so our own bounds find all we can overlap.
      // A partner that moved too and came earlier in this pass has settled the pair already (both
      // shapes were final by then), for both contact lists.
      // First the candidates whose boxes overlap ours (read from the packed broad-phase array only),
      // then the pair rules and the exact test for those.
      const b2AABB box = a.aabb;
      const uint32_t pass = detectPass_, generation = bodyGeneration_;
      near_.clear();
      auto consider = [&](int j) {
        const Broad& near = broad_[static_cast<size_t>(j)];
        if (j == i || near.done == pass || !near.valid) return;
        if (ownBody && near.body == ownBody && near.bodyGeneration == generation) return;
        if (b2TestOverlap(box, near.box)) near_.push_back(j);
      };
      const int cellCount = (a.cx1 - a.cx0 + 1) * (a.cy1 - a.cy0 + 1);
      if (a.inGrid && cellCount <= kStoredCells && static_cast<size_t>(cellCount) <= cells_.size()) {
        // The collider's own cells, in the order ForEachNear would walk them for its bounds; with a body,
        // only their entries not known to be of that body (see OthersIn).
        const uint32_t visit = NextVisit();
        for (int k = 0; k < cellCount; ++k) {
          const int *begin, *end;
          OthersIn(a.cellIndex[k], ownBody, begin, end);
          for (const int* p = begin; p != end; ++p) {
            const Broad& near = broad_[static_cast<size_t>(*p)];
            if (near.visit == visit) continue;
            near.visit = visit;
            consider(*p);
          }
        }
        ForEachInTree(box, consider);
      } else {
        ForEachNear(box, consider);
      }
      for (int j : near_) {
        Entry& b = slots_[static_cast<size_t>(j)];
        bool trigger = false;
        if (Reportable(a, b, trigger) && physics::Overlap(a.shape, a.aabb, b.shape, b.aabb))
          found_.emplace_back(j, trigger);
      }
    }
    UpdateContacts(i);
  }
  moved_.clear();
}

[[gnu::always_inline]] inline void PhysicsService::UpdateContacts(int i) {
  Entry& a = slots_[static_cast<size_t>(i)];
  // Marks: found this pass (stamp), and of those, already touching (stamp + 1). Linear in the number of
  // partners however deep a stack of overlapping colliders is.
  if (markStamp_ >= 0xfffffff0u) {
    std::fill(mark_.begin(), mark_.end(), 0);
    markStamp_ = 0;
  }
  const uint32_t foundMark = markStamp_ += 2, keptMark = foundMark + 1;
  for (const auto& f : found_) mark_[static_cast<size_t>(f.first)] = foundMark;
  size_t kept = 0;
  for (int j : a.contacts) {
    if (mark_[static_cast<size_t>(j)] == foundMark || broad_[static_cast<size_t>(j)].done == detectPass_) {
      mark_[static_cast<size_t>(j)] = keptMark;
      a.contacts[kept++] = j;
    } else {
      EraseValue(slots_[static_cast<size_t>(j)].contacts, i);
      --contactCount_;
    }
  }
  a.contacts.resize(kept);
  for (auto [j, trigger] : found_) {
    if (mark_[static_cast<size_t>(j)] != foundMark) continue;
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

bool PhysicsService::Registered(const Pending& p) const {
  Collider2D* a = p.a.get();
  Collider2D* b = p.b.get();
  if (!a || !b || a->world_ != this || b->world_ != this) return false;
  // Disabled and enabled again since: that is a new registration with contacts of its own.
  return slots_[static_cast<size_t>(a->slot_)].seq == p.seqA && slots_[static_cast<size_t>(b->slot_)].seq == p.seqB;
}

bool PhysicsService::Live(const Pending& p) const {
  if (!Registered(p)) return false;
  return !GoingAway(p.a.get()->gameObject()) && !GoingAway(p.b.get()->gameObject());
}

void PhysicsService::Deliver(std::vector<Pending>& events) {
  const Engine* engine = Engine::HasCurrent() ? &Engine::Current() : nullptr;
  for (const Pending& ev : events) {
    // Live's walk up both objects' parents (is either on its way out?) gives a new answer only after
    // something was marked for destruction or moved under another parent: until then its last answer
    // stands, and the cheap checks alone are made again before every call.
    long seenMarks = -1, seenReparents = -1;
    bool away = false;
    auto live = [&] {
      if (!engine || !changes_) return Live(ev);
      if (!Registered(ev)) return false;
      if (engine->tree().destroyMarks() != seenMarks || changes_->reparents != seenReparents) {
        away = GoingAway(ev.a.get()->gameObject()) || GoingAway(ev.b.get()->gameObject());
        seenMarks = engine->tree().destroyMarks();
        seenReparents = changes_->reparents;
      }
      return !away;
    };
    for (int side = 0; side < 2; ++side) {
      if (!live()) break;
      Collider2D* self = side == 0 ? ev.a.get() : ev.b.get();
      Collider2D* other = side == 0 ? ev.b.get() : ev.a.get();
      GameObject* go = self->gameObject();
      Collision2D collision{other->gameObject(), other, self, ev.point};
      // Index loop with the size read each time: a hook may add components. Every call may change
      // anything, so the pair is checked again before the next one.
      for (size_t k = 0; k < go->components().size(); ++k) {
        // A component whose hook is the empty default is passed over without a call, so without the
        // check before it too (nothing ran since the last one).
        if (!go->components()[k]->HasContactHook(ev.trigger)) continue;
        if (!live()) break;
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
