/*
 * Ties a component to its object, the scene tree and the routine scheduler, giving null or empty
 * answers while it has no object.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {

Component::~Component() { MarkDead(); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  NoteStructureEdit();
  // A registered component reports the change even when its object is inactive; the hooks below
  // also need an active object and awoken_ set.
  if (registered_ && Engine::HasCurrent()) Engine::Current().tree().OnRunnableChanged(*this);
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_ || !Engine::HasCurrent()) return;
  if (on)
    Engine::Current().tree().OnBecameActive(*this);
  else if (enabledCalled_) {
    // Cleared before the hook, so code called from OnDisable already finds the component marked as
    // disabled.
    enabledCalled_ = false;
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return Engine::Current().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
  if (handle) Engine::Current().routines().Stop(handle);
  // Emptied in every case, so a second stop through the same handle does nothing.
  handle = {};
}

void Component::StopAllRoutines() { Engine::Current().routines().StopAllOf(*this); }

bool Component::IsRoutineRunning(const RoutineHandle& handle) const {
  return Engine::HasCurrent() && Engine::Current().routines().IsRunning(handle);
}

}  // namespace eng
