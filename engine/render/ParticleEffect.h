#pragma once
// A small burst emitter: Play() emits burstCount particles from the object's position; they fly out
// within spread degrees around the object's up direction, fall with gravity, fade and shrink over life.
// Particles live in world space, so moving the object afterwards does not drag a burst along. Play()
// on a playing effect starts a fresh burst. The effect draws its own random numbers, so visual effects
// never shift the game's shared random sequence.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Drawable.h"
#include "engine/render/Texture.h"

namespace eng {

class GameObject;

class ParticleEffect : public Behaviour<ParticleEffect> {
 public:
  int burstCount = 12;
  float lifetime = 0.6f;       // seconds
  float speed = 3.0f;          // world units per second (randomised +-30 %)
  float spread = 360.0f;       // degrees
  float gravity = 0.0f;        // world units per second squared, downward
  std::vector<Color> colors{Color::White()};  // each particle picks one
  float startSize = 0.15f;     // world units
  float endSize = 0.0f;
  std::shared_ptr<Sprite> sprite;  // null: a round dot
  int sortingLayer = 0;
  int sortingOrder = 100;
  bool playOnAwake = false;

  void Play();  // does nothing while the effect is inactive or disabled
  void Stop();  // removes live particles
  bool isPlaying() const { return !particles.empty(); }
  // Plays every effect on the object and its children (active ones).
  static void PlayAll(GameObject* root);

  struct Particle {
    Vector2 position, velocity;
    float age = 0;
    Color color;
  };
  std::vector<Particle> particles;

  void Awake() override;
  void OnEnable() override { drawSlot.List(*this, DrawableKind::Particles); }
  void Update() override;
  // Advances the live particles by dt seconds (what Update does with the frame delta).
  void Advance(float dt);

  DrawableSlot drawSlot;

 private:
  float NextRandom01();
  uint32_t rng_ = 0;
};

}  // namespace eng
