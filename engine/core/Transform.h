#pragma once
// Position, rotation about z (degrees, counter-clockwise) and scale of a GameObject, and its place in
// the hierarchy. A parent owns its children.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

// 2D affine map with z carried through unchanged (plus the parent's z offset).
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1;  // column-major 2x2: x' = a*x + c*y + tx, y' = b*x + d*y + ty
  float tx = 0, ty = 0, tz = 0;
  Vector3 Apply(Vector3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
  Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  Affine2D operator*(const Affine2D& o) const;
  Affine2D Inverse() const;
};

class Transform;
class GameObject;
// Owned objects (a transform's children, the engine's roots and templates), the list's memory from the
// engine's object pools: a board is thousands of objects, many with children.
using GameObjectList = std::vector<std::unique_ptr<GameObject>, detail::ObjectAllocator<std::unique_ptr<GameObject>>>;

// The transforms that changed (position, rotation, scale, parent or sibling order) since the list was
// last drained, each listed once, in the order of its first change. The physics layer drains it every
// step and re-syncs only the colliders at or below a listed transform; with no physics the engine drains
// it at the end of each frame. Entries of transforms destroyed since their listing are null.
struct TransformChanges {
  std::vector<Transform*> items;
  long changes = 0;    // listings since the engine was made (the frame loop's "something moved" signal)
  long reparents = 0;  // SetParent calls that moved an object, ever
  // Edits of the hierarchy's shape, ever: objects put under a parent, moved, reordered, switched on or
  // off or marked for destruction, components added, removed, enabled or disabled. What the interface
  // keeps of the hierarchy between frames (the layout, the buttons' groups) holds while it stays.
  long structure = 0;
  // Stamps handed to transforms, one for every change (see Transform::editStamp).
  uint64_t stamps = 0;
  bool drainedByPhysics = false;
  void Drain();        // clears the list and lets every listed transform be listed again
};

// Counts one edit of the hierarchy's shape in the current engine's TransformChanges::structure.
void NoteStructureEdit();

class Transform final : public Behaviour<Transform> {
 public:
  Transform();
  Transform(const Transform& o);
  ~Transform() override;

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) {
    if (p == localPosition_) return;  // the same value again is no change
    localPosition_ = p;
    Touch();
  }
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) {
    if (degrees == localRotation_) return;  // the same value again is no change
    localRotation_ = degrees;
    Touch();
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    if (s == localScale_) return;  // the same value again is no change
    localScale_ = s;
    Touch();
  }

  Vector3 position() const;
  void SetPosition(Vector3 worldPosition);
  float rotation() const;  // world rotation about z in degrees
  void SetRotation(float worldDegrees);
  Vector2 lossyScale() const;
  void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }

  Affine2D LocalToWorld() const;
  // This transform's own position, rotation and scale as a matrix (relative to its parent).
  Affine2D LocalMatrix() const;
  Vector3 TransformPoint(Vector3 local) const { return LocalToWorld().Apply(local); }
  Vector3 InverseTransformPoint(Vector3 world) const { return LocalToWorld().Inverse().Apply(world); }
  // The local +y axis in world space ("up" of a sprite that faces +y).
  Vector2 up() const;

  Transform* parent() const { return parent_; }
  // Moves this object under newParent (nullptr: a root of its scene or template store).
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  // Child by name, or a descendant by an "A/B/C" path; nullptr when absent.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;
  // A number of the engine's that this transform takes anew whenever its position, rotation, scale,
  // parent or sibling order changes (and when it is made), never the same for two changes: a map
  // worked out from a chain of transforms holds while each one's stamp is the one it was worked out
  // at. 0 for a transform made with no engine current, which never has one (it is never listed either).
  uint64_t editStamp() const { return editStamp_; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class SceneTree;
  friend class PhysicsService;
  friend struct TransformChanges;
  // Lists this transform in its engine's change list unless it is listed already.
  void Touch() {
    if (!changes_) return;
    editStamp_ = ++changes_->stamps;
    if (changeIndex_ < 0) List();
  }
  void List();

  TransformChanges* changes_ = nullptr;  // the engine's list, when made while an engine was current
  int changeIndex_ = -1;                 // place in changes_->items while listed
  int physicsSlot_ = -1;                 // the physics layer's first collider registered on this object
  uint64_t editStamp_ = 0;
  Vector3 localPosition_{};
  float localRotation_ = 0;
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  GameObjectList children_;
};

// Small and asked for by every sync of a moved piece: inline.
inline Affine2D Affine2D::operator*(const Affine2D& o) const {
  Affine2D r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  r.tz = o.tz + tz;
  return r;
}

inline Affine2D Transform::LocalMatrix() const {
  float sn, cs;
  Mathf::SinCosDegrees(localRotation_, sn, cs);
  Affine2D m;
  m.a = cs * localScale_.x;
  m.b = sn * localScale_.x;
  m.c = -sn * localScale_.y;
  m.d = cs * localScale_.y;
  m.tx = localPosition_.x;
  m.ty = localPosition_.y;
  m.tz = localPosition_.z;
  return m;
}

}  // namespace eng
