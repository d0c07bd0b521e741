/*
 * Turns local position, rotation and scale into world values by walking up the parent chain on
 * each call, and turns world values back through the parent's inverse. Setters and reorderings go
 * through Touch, which takes a new stamp and lists the transform once until the next Drain.
 * Parents own their children, so SetParent moves ownership by way of the engine's SceneTree.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

void NoteStructureEdit() {
  if (Engine::HasCurrent()) ++Engine::Current().transformChanges().structure;
}

Affine2D Affine2D::Inverse() const {
  Affine2D r;
  float det = a * d - b * c;
  // A map flattened by a zero scale has no inverse and gives identity, so SetPosition under such a
  // parent stores the world point as local.
  if (std::fabs(det) < 1e-12f) return r;
  float inv = 1.0f / det;
  r.a = d * inv;
  r.b = -b * inv;
  r.c = -c * inv;
  r.d = a * inv;
  // Uses the inverse 2x2 set just above: scale 2 with tx 6 gives a 0.5 and tx -3, so world 10 maps
  // back to 2.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  r.tz = -tz;
  return r;
}

void TransformChanges::Drain() {
  for (Transform* t : items)
    if (t) t->changeIndex_ = -1;
  items.clear();
}

Transform::Transform() {
  wantsUpdate_ = false;
  if (Engine::HasCurrent()) {
    changes_ = &Engine::Current().transformChanges();
    editStamp_ = ++changes_->stamps;
  }
}

// Of this class's own fields only the local values are copied: the copy starts without parent or
// children, unlisted, with its own stamp.
Transform::Transform(const Transform& o)
    : Behaviour<Transform>(o), localPosition_(o.localPosition_), localRotation_(o.localRotation_),
      localScale_(o.localScale_) {
  wantsUpdate_ = false;
  if (Engine::HasCurrent()) {
    changes_ = &Engine::Current().transformChanges();
    editStamp_ = ++changes_->stamps;
  }
}

Transform::~Transform() {
  // Blanks the slot rather than erasing it, since later entries' changeIndex_ values would no
  // longer match their places.
  if (changeIndex_ >= 0) changes_->items[static_cast<size_t>(changeIndex_)] = nullptr;
}

void Transform::List() {
  changeIndex_ = static_cast<int>(changes_->items.size());
  changes_->items.push_back(this);
  ++changes_->changes;
}

Affine2D Transform::LocalToWorld() const {
  Affine2D m = LocalMatrix();
  return parent_ ? parent_->LocalToWorld() * m : m;
}

Vector3 Transform::position() const {
  return parent_ ? parent_->LocalToWorld().Apply(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? parent_->LocalToWorld().Inverse().Apply(world) : world);
}

float Transform::rotation() const { return parent_ ? parent_->rotation() + localRotation_ : localRotation_; }

void Transform::SetRotation(float worldDegrees) {
  SetLocalRotation(parent_ ? worldDegrees - parent_->rotation() : worldDegrees);
}

// Multiplies scales axis by axis and ignores rotation: an unscaled child turned 90 degrees under
// scale (2, 1) still reports (2, 1).
Vector2 Transform::lossyScale() const {
  Vector2 s{localScale_.x, localScale_.y};
  if (parent_) {
    Vector2 p = parent_->lossyScale();
    s = {s.x * p.x, s.y * p.y};
  }
  return s;
}

Vector2 Transform::up() const {
  float sn, cs;
  Mathf::SinCosDegrees(rotation(), sn, cs);
  return {-sn, cs};
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)]->transform();
}

// Takes the first child of each name and never backtracks: with two children named A, "A/B" fails
// if only the second holds B.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto& ch : cur->children_)
      if (ch->name() == part) {
        next = ch->transform();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == gameObject()) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  int cur = GetSiblingIndex();
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  auto item = std::move(sib[static_cast<size_t>(cur)]);
  // The index counts places after the removal: in A B C D, moving A to 2 gives B C A D.
  sib.erase(sib.begin() + cur);
  sib.insert(sib.begin() + index, std::move(item));
  Touch();  // the drawing order changed
  NoteStructureEdit();
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  GameObject* go = gameObject();
  if (newParent && newParent->IsChildOf(this)) {
    Log::Error("Cannot parent {0} under its own descendant {1}", go->name(), newParent->gameObject()->name());
    return;
  }
  if (newParent && newParent->gameObject()->inScene() != go->inScene()) {
    Log::Error("Cannot move {0} between a template and the scene", go->name());
    return;
  }
  Vector3 worldPos = position();
  float worldRot = rotation();
  Engine& engine = Engine::Current();
  std::unique_ptr<GameObject> owned = engine.tree().DetachOwned(go);
  if (!owned) return;
  parent_ = newParent;
  if (newParent)
    newParent->children_.push_back(std::move(owned));
  else
    engine.tree().AttachRoot(std::move(owned));
  // parent_ is already the new one, so the local values are worked out against it; scale is not
  // adjusted.
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
  }
  // Needed even when the local values come out equal: the setters skip Touch then, yet the parent
  // has changed.
  Touch();
  if (changes_) ++changes_->reparents;
  NoteStructureEdit();
  go->RefreshActive();
}

}  // namespace eng
