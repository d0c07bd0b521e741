#pragma once
#include "engine/core/Component.h"

namespace eng {

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
// StartAwake: colliders look for contacts as soon as they appear. StartAsleep: only once they move.
enum class RigidbodySleepMode2D { StartAwake, StartAsleep };

class Rigidbody2D : public Behaviour<Rigidbody2D> {
 public:
  Rigidbody2D() { wantsUpdate_ = false; }
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float gravityScale = 1;  // kept for completeness; bodies are moved by code, nothing falls
  bool useFullKinematicContacts = false;
  RigidbodySleepMode2D sleepMode = RigidbodySleepMode2D::StartAwake;

  // Tell the physics layer that which colliders belong to which body may have changed.
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace eng
