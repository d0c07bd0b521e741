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
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_ || !Engine::HasCurrent()) return;
  if (on)
    Engine::Current().OnBecameActive(*this);
  else if (enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return Engine::Current().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
  if (handle) Engine::Current().StopRoutine(handle);
  handle = {};
}

void Component::StopAllRoutines() { Engine::Current().StopRoutinesOf(*this); }

bool Component::IsRoutineRunning(const RoutineHandle& handle) const {
  return Engine::HasCurrent() && Engine::Current().IsRoutineRunning(handle);
}

}  // namespace eng
