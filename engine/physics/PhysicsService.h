#pragma once
// Overlap detection and queries for the 2D colliders (see Collider2D.h for the rules).
//
// Broad phase: small colliders (bounds up to kMaxCellSpan cells across, which covers every board piece)
// sit in a uniform grid of kCellSize cells, listed in each cell their bounds touch; larger or far-away
// ones sit in a Box2D dynamic tree. The grid is there because on a full board (6,000 boxes on a 0.5
// grid) a tree query walks about fifty nodes scattered in memory and costs about a microsecond, while
// a cell lookup touches one short list. Each physics step:
//  1. sync: compare each collider's transform, its parents and its settings with what was last synced,
//     and move only the proxies that changed (a transform has no dirty flag, so the comparison is the
//     cheap way; parents shared by many colliders are compared once);
//  2. detect: for each changed collider, look up the colliders its bounds touch and run the exact shape
//     test; pairs that start to overlap are recorded as touching and queued, pairs that stopped are
//     dropped. Pairs where neither side changed keep their state without a test;
//  3. deliver: call the contact hooks for the queued pairs, checking before every call that both
//     colliders are still registered and neither object is being destroyed.
#include <box2d/b2_dynamic_tree.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "../core/EngineService.h"
#include "../core/Object.h"
#include "Collider2D.h"
#include "WorldShape.h"

namespace eng {

class Transform;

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
  bool IsTouching(const Collider2D& a, const Collider2D& b) const;

 private:
  static constexpr float kCellSize = 1.0f;
  static constexpr int kMaxCellSpan = 3;
  // A transform's own pose values (local position x, y, rotation, scale x, y) as last synced.
  struct Pose {
    float v[5];
  };
  // An ancestor transform of registered colliders, shared by all of them, so each parent is compared
  // once per sync however many colliders hang below it.
  struct Node {
    const Transform* transform = nullptr;
    Pose pose{};
    int parent = -1;  // node of transform's parent; -1 for a root
    int refs = 0;     // entries and nodes linking here
    uint32_t stamp = 0;  // sync pass that last compared it
    bool changed = false;
  };
  struct alignas(64) Entry {
    // First cache line: what the sync scan reads for every collider every frame.
    Collider2D* collider = nullptr;  // null: a free slot
    const Transform* transform = nullptr;
    Pose pose{};
    float params[5] = {};  // offset and size/radius/direction as last synced
    int node = -1;         // node of the parent transform; -1 for a root object
    bool isTrigger = false;
    bool dirty = false;   // changed since the last detection pass; listed in moved_
    bool valid = true;    // the shape is finite; an invalid one is kept out of every test
    bool linked = false;  // node has been set up
    // What detection and queries read.
    b2AABB aabb{};
    physics::WorldShape shape;
    GameObject* gameObject = nullptr;
    uint64_t seq = 0;  // registration order; the later one is on top
    int proxy = b2_nullNode;  // in the tree, or
    bool inGrid = false;      // in the grid cells [cx0, cx1] x [cy0, cy1]
    int cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
    mutable uint32_t visit = 0;  // last query that saw it, so a collider in several cells counts once
    ColliderKind kind = ColliderKind::Box;
    uint32_t bodyGeneration = 0;  // 0: not looked up yet
    Ref<Rigidbody2D> body;
    std::vector<int> contacts;  // slots of the colliders this one touches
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
  static Pose PoseValues(const Transform& t);
  bool Changed(Entry& e);
  bool NodeChanged(int node);
  int AcquireNode(const Transform* t);
  void ReleaseNode(int node);
  void Resync(int slot);
  static bool CellRange(const b2AABB& box, int& x0, int& y0, int& x1, int& y1);
  void Place(int slot, b2Vec2 move);
  void Unplace(int slot);
  uint32_t NextVisit() const;
  // Calls fn(slot) once for every collider whose broad-phase entry may touch box.
  template <class F>
  void ForEachNear(const b2AABB& box, F&& fn) const;
  template <class F>
  void ForEachOnRay(b2Vec2 p1, b2Vec2 p2, F&& fn) const;
  void MarkDirty(int slot);
  void DetectContacts();
  void Deliver(std::vector<Pending>& events);
  bool Live(const Pending& p) const;
  bool Reportable(Entry& a, Entry& b, bool& trigger);
  Rigidbody2D* BodyOf(Entry& e);
  void AddContact(int a, int b);
  void RemoveContact(int a, int b);
  void DropContacts(int slot);

  b2DynamicTree tree_;
  std::vector<Entry> slots_;
  std::vector<int> free_;
  std::vector<Node> nodes_;
  std::vector<int> freeNodes_;
  std::unordered_map<const Transform*, int> nodeOf_;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
  mutable uint32_t visitStamp_ = 0;
  mutable std::vector<RayHit> rayScratch_;
  std::vector<int> moved_;
  std::vector<Pending> pending_;
  std::vector<std::pair<int, bool>> found_;  // detection scratch: partner slot, trigger
  uint64_t nextSeq_ = 1;
  uint32_t bodyGeneration_ = 1;
  uint32_t stamp_ = 0;
  int liveCount_ = 0;
  size_t contactCount_ = 0;
};

}  // namespace eng
