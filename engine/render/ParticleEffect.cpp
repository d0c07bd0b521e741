/*
 * Simulates particle bursts on the CPU. Play replaces the particles vector with a new burst,
 * Update ages and moves it through Advance, and Stop empties it. That vector is the whole playing
 * state: while it is empty, Update returns before asking for a redraw.
 */
#include "engine/render/ParticleEffect.h"

#include "engine/core/Engine.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace eng {

float ParticleEffect::NextRandom01() {
  // xorshift32, seeded from the creation serial so runs repeat exactly.
  if (rng_ == 0) rng_ = static_cast<uint32_t>(drawSlot.serial() * 2654435761u) | 1u;
  // Zero would stay zero through these shifts, which is why the seed is forced odd.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEffect::Awake() {
  if (playOnAwake) Play();
}

void ParticleEffect::Play() {
  // An effect that cannot update would leave its burst frozen on screen.
  if (!isActiveAndEnabled()) return;
  particles.clear();
  int n = burstCount > 0 ? burstCount : 0;
  particles.reserve(static_cast<size_t>(n));
  Vector2 origin = transform()->position();
  Vector2 up = transform()->up();
  float baseAngle = std::atan2(up.y, up.x);
  for (int i = 0; i < n; ++i) {
    float angle = baseAngle + (NextRandom01() - 0.5f) * spread * Mathf::Deg2Rad;
    float s = speed * (0.7f + 0.6f * NextRandom01());
    Particle p;
    p.position = origin;
    p.velocity = {std::cos(angle) * s, std::sin(angle) * s};
    // With three colours, a draw of 0.5 gives 1.5 and so index 1.
    size_t pick = colors.empty() ? 0 : static_cast<size_t>(NextRandom01() * static_cast<float>(colors.size()));
    p.color = colors.empty() ? Color::White() : colors[std::min(pick, colors.size() - 1)];
    particles.push_back(p);
  }
}

void ParticleEffect::Stop() { particles.clear(); }

void ParticleEffect::Update() {
  if (particles.empty()) return;
  Advance(Time::deltaTime());
  // Also reached when Advance has just dropped the last particle, so one more redraw clears it.
  Engine::Current().pacing().RequestRedraw();  // live particles move every frame
}

void ParticleEffect::Advance(float dt) {
  if (particles.empty()) return;
  size_t w = 0;
  for (size_t i = 0; i < particles.size(); ++i) {
    // Survivors move down in order; w never passes i, so no unread particle is overwritten.
    Particle p = particles[i];
    p.age += dt;
    if (p.age >= lifetime) continue;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    particles[w++] = p;
  }
  particles.resize(w);
}

void ParticleEffect::PlayAll(GameObject* root) {
  if (!root) return;
  for (ParticleEffect* e : root->GetComponentsInChildren<ParticleEffect>()) e->Play();
}

}  // namespace eng
