#pragma once
// Overlap detection and queries for the 2D colliders (see Collider2D.h for the rules).
//
// Broad phase: small colliders (bounds up to kMaxCellSpan cells across, which covers every board piece)
// sit in a uniform grid of kCellSize cells, listed in each cell their bounds touch; larger or far-away
// ones sit in a Box2D dynamic tree. The grid is there because on a full board (6,000 boxes on a 0.5
// grid) a tree query walks about fifty nodes scattered in memory and costs about a microsecond, while
// a cell lookup touches one short list. Each physics step:
//  1. sync: only colliders at or below a transform that changed since the last step (the engine lists
//     changed transforms as their setters run) are re-shaped, plus, in a step after a shape setting was
//     assigned, every collider whose settings differ from what was last synced. A frame where nothing
//     moved touches no collider at all;
//  2. detect: for each collider whose shape changed, look up the colliders its bounds touch and run the
//     exact shape test; pairs that start to overlap are recorded as touching and queued, pairs that
//     stopped are dropped. Pairs where neither side changed keep their state without a test; a
//     collider of a body that starts asleep looks for nothing until it moves;
//  3. deliver: call the contact hooks for the queued pairs, checking before every call that both
//     colliders are still registered and neither object is being destroyed.
#include <box2d/b2_dynamic_tree.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/EngineService.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/WorldShape.h"

namespace eng {

namespace physics {
using CellList = std::vector<int>;  // the slots of the colliders listed in a cell

// Grid cells by key, each with the colliders listed in it: open addressing over a flat table, so a
// lookup is a hash and a probe or two rather than a node walk. Cells are never taken out one by one (a
// mover comes back to them); DropEmpty rebuilds without the empty ones. The cells of a window around
// the occupied ones (a board is one dense patch of cells) are also found by their coordinates in a
// flat array, without hashing: a ray's walk looks up every cell it passes, a mover the cells it enters.
class CellMap {
 public:
  struct Cell {
    uint64_t key;
    CellList slots;
  };
  const CellList* Find(int x, int y) const {
    const int c = IndexOf(x, y);
    return c < 0 ? nullptr : &cells_[static_cast<size_t>(c)].slots;
  }
  CellList* Find(int x, int y) { return const_cast<CellList*>(std::as_const(*this).Find(x, y)); }
  // The cell's index in cells(), -1 when there is none. Indices stay valid until DropEmpty.
  int IndexOf(int x, int y) const {
    const int w = WindowIndex(x, y);
    return w >= 0 ? window_[static_cast<size_t>(w)] : HashedIndexOf(x, y);
  }
  // The cell's index, creating the cell; earlier references into cells may move, indices do not.
  int GetIndex(int x, int y) {
    const int w = WindowIndex(x, y);
    if (w >= 0 && window_[static_cast<size_t>(w)] >= 0) return window_[static_cast<size_t>(w)];
    return Insert(x, y, w);
  }
  CellList& At(int index) { return cells_[static_cast<size_t>(index)].slots; }
  const CellList& At(int index) const { return cells_[static_cast<size_t>(index)].slots; }
  size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }
  const std::vector<Cell>& cells() const { return cells_; }
  void DropEmpty();

 private:
  // Place of cell (x, y) in window_, -1 outside the window.
  int WindowIndex(int x, int y) const {
    const unsigned dx = static_cast<unsigned>(x - wx0_), dy = static_cast<unsigned>(y - wy0_);
    if (dx >= static_cast<unsigned>(ww_) || dy >= static_cast<unsigned>(wh_)) return -1;
    return static_cast<int>(dx) * wh_ + static_cast<int>(dy);
  }
  int HashedIndexOf(int x, int y) const;
  int Insert(int x, int y, int windowIndex);
  // indicesKept: every cell has the index it had (the table only grew).
  void Rebuild(size_t capacity, bool indicesKept);
  // Places the window over the occupied cells and a margin, or over nothing when they are too spread out.
  void PlaceWindow(bool indicesKept);
  std::vector<int> table_;  // cell index, -1 empty; size a power of two
  std::vector<Cell> cells_;
  std::vector<int> window_;  // cell index by place in the window, -1 for none
  int wx0_ = 0, wy0_ = 0, ww_ = 0, wh_ = 0;
};
}  // namespace physics

class PhysicsService final : public EngineService {
 public:
  PhysicsService() = default;
  ~PhysicsService() override;
  PhysicsService(const PhysicsService&) = delete;
  PhysicsService& operator=(const PhysicsService&) = delete;

  void OnPhysics() override;
  void OnComponentDestroyed(Component& c) override;

  // Called by Collider2D::OnEnable / OnDisable (and its destructor). Registering takes the collider's
  // current pose at once, so queries find it before the next step. Registering twice is a no-op.
  void Register(Collider2D& c);
  void Unregister(Collider2D& c);
  // A Rigidbody2D was enabled or disabled: colliders look up their body again before the next use.
  void BodiesChanged() { ++bodyGeneration_; }

  // Step 1 alone (the physics step runs it anyway).
  void SyncTransforms();

  // Queries (see Physics2D in Collider2D.h); the list forms clear and fill the caller's vector.
  Collider2D* OverlapPoint(Vector2 point) const;
  void OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out) const;
  void RaycastAll(Vector2 origin, Vector2 direction, float distance, std::vector<RaycastHit2D>& out) const;

  int colliderCount() const { return liveCount_; }
  // Pairs currently touching (only pairs that report contacts are tracked).
  size_t contactCount() const { return contactCount_; }
  // Pairs that started touching, ever (for benchmarks comparing workloads).
  long contactBegins() const { return contactBegins_; }
  bool IsTouching(const Collider2D& a, const Collider2D& b) const;

 private:
  // About a board piece's size: a moving piece's bounds touch one to four cells, each holding only its
  // near neighbours (a cell of 1.0 held four times as many candidates to reject).
  static constexpr float kCellSize = 0.5f;
  // Cell edges sit a quarter cell off the half-unit lines, where board pieces are centred: a piece
  // standing on a node then lies in one cell (and one moving along a row or column in two), not in four
  // cells around it.
  static constexpr float kCellOrigin = 0.25f;
  static constexpr int kMaxCellSpan = 3;
  static constexpr int kIndexedCells = 4;
  static constexpr int kStoredCells = kMaxCellSpan * kMaxCellSpan;  // every span the grid takes
  struct Entry {
    Collider2D* collider = nullptr;  // null: a free slot
    const Transform* transform = nullptr;
    GameObject* gameObject = nullptr;
    int nextOnObject = -1;  // the next collider registered on the same object
    float params[5] = {};   // offset and size/radius/direction as last synced
    bool isTrigger = false;
    bool dirty = false;   // shape changed since the last detection pass; listed in moved_
    bool fresh = false;   // registered since the last detection pass
    bool valid = true;    // the shape is finite; an invalid one is kept out of every test
    uint32_t syncPass = 0;  // last sync pass that re-shaped it
    b2AABB aabb{};
    physics::WorldShape shape;
    uint64_t seq = 0;  // registration order; the later one is on top
    int proxy = b2_nullNode;  // in the tree, or
    bool inGrid = false;      // in the grid cells [cx0, cx1] x [cy0, cy1]
    int cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
    // Those cells' indices in cells_, x outer and y inner, so neither a move nor a detection pass
    // hashes its own cells again. A mover of up to kIndexedCells cells (every piece square to the
    // axes) is moved cell by cell; a larger one (a turned piece) leaves all its cells and enters all
    // the new ones, in that order, but by these indices too.
    int cellIndex[kStoredCells] = {};
    ColliderKind kind = ColliderKind::Box;
    std::vector<int> contacts;  // slots of the colliders this one touches
  };
  // What the broad phase reads for each candidate, packed apart from the rest of the entry so a query
  // walks a short array instead of pulling in whole entries.
  struct Broad {
    b2AABB box{};
    // The collider's body as BodyOf last found it, in generation bodyGeneration (0: not looked up yet).
    // A body that goes away, and any body enabled or disabled, starts a new generation, so the pointer
    // of the current generation is never stale.
    Rigidbody2D* body = nullptr;
    mutable uint32_t visit = 0;  // last query that saw it, so a collider in several cells counts once
    uint32_t done = 0;           // the detection pass that handled it
    uint32_t bodyGeneration = 0;
    bool valid = false;          // registered with a finite shape
  };
  struct RayHit {
    const Entry* entry;
    float fraction;
  };
  struct Pending {
    Ref<Collider2D> a, b;
    uint64_t seqA, seqB;
    bool trigger;
    Vector2 point;
  };

  static void ReadParams(const Collider2D& c, ColliderKind kind, float out[5]);
  bool SettingsChanged(const Entry& e) const;
  // Re-shapes the collider from its transform and settings; true when its shape or validity changed.
  // settingsCurrent: the entry's settings are known to be the collider's (a moved transform's walk, which
  // comes after every collider with edited settings was synced), so they are not read again.
  bool Resync(int slot, bool settingsCurrent = false);
  // The world pose of a transform; inside a sync pass the last parent's pose is reused.
  physics::WorldPose PoseFor(const Transform& t);
  void SyncBelow(Transform* root);
  static bool CellRange(const b2AABB& box, int& x0, int& y0, int& x1, int& y1);
  void Place(int slot, b2Vec2 move);
  void Unplace(int slot);
  uint32_t NextVisit() const;
  // Calls fn(slot) once for every collider whose broad-phase entry may touch box.
  template <class F>
  void ForEachNear(const b2AABB& box, F&& fn) const;
  // The tree part of ForEachNear: fn(slot) for every collider in the tree whose bounds may touch box.
  template <class F>
  void ForEachInTree(const b2AABB& box, F&& fn) const;
  void ReindexCells();
  template <class F>
  void ForEachOnRay(b2Vec2 p1, b2Vec2 p2, F&& fn) const;
  void MarkDirty(int slot);
  void DetectContacts();
  // The entries of a grid cell that are not known to be parts of body (all of them without a body), in
  // the cell's order, from a list made for the cell and body within a detection pass: a running snake's
  // segments that share a cell share it instead of each stepping over its own body's entries there (most
  // of them). Entries whose body became known since are still in it; the pair rules pass over them as
  // before.
  void OthersIn(int cell, const Rigidbody2D* body, const int*& begin, const int*& end);
  // After one moved collider's detection (its partners in found_): its contact list brought up to date
  // and the pairs that started to touch queued.
  void UpdateContacts(int slot);
  void Deliver(std::vector<Pending>& events);
  bool Live(const Pending& p) const;
  bool Registered(const Pending& p) const;  // both colliders still registered as they were
  bool Reportable(Entry& a, Entry& b, bool& trigger);
  Rigidbody2D* BodyOf(Entry& e);
  void AddContact(int a, int b);
  void RemoveContact(int a, int b);
  void DropContacts(int slot);

  b2DynamicTree tree_;
  int treeProxies_ = 0;  // colliders in the tree (none on a board): an empty tree is not queried
  std::vector<Entry> slots_;
  std::vector<int> free_;
  TransformChanges* changes_ = nullptr;  // the engine's changed-transform list, bound at the first Register
  long seenReparents_ = 0;
  uint64_t seenShapeEdits_ = 0;
  uint32_t syncPass_ = 0;
  std::vector<Transform*> walk_;  // SyncBelow scratch
  physics::CellMap cells_;
  std::vector<Broad> broad_;  // by slot
  void SetBroad(int slot);
  mutable uint32_t visitStamp_ = 0;
  mutable std::vector<RayHit> rayScratch_;
  std::vector<int> moved_;
  std::vector<Pending> pending_;
  std::vector<int> near_;                    // detection scratch: candidates whose boxes overlap
  std::vector<std::pair<int, bool>> found_;  // detection scratch: partner slot, trigger
  std::vector<uint32_t> mark_;               // detection scratch: per slot, the pass that found it
  struct OthersOf {
    uint32_t stamp = 0;  // the detection pass it was made in, for body; [begin, end) of othersPool_
    const Rigidbody2D* body = nullptr;
    uint32_t begin = 0, end = 0;
  };
  std::vector<OthersOf> othersOf_;  // detection scratch, by cell index (see OthersIn)
  std::vector<int> othersPool_;
  uint32_t markStamp_ = 0;
  uint32_t detectPass_ = 0;
  bool inSync_ = false;                      // inside SyncTransforms' walk of the changed transforms
  const Transform* poseParent_ = nullptr;
  physics::WorldPose parentPose_;
  uint64_t nextSeq_ = 1;
  uint32_t bodyGeneration_ = 1;
  int liveCount_ = 0;
  size_t contactCount_ = 0;
  long contactBegins_ = 0;
};

}  // namespace eng
