#pragma once
// A burst of small pictures drawn on a canvas: confetti and the like. Play() emits burstCount pieces from
// an emission box inside the object's own rectangle; each flies out within spread degrees around
// direction, slows in the air (drag), falls with gravity, spins, flutters (its width swings as if it
// turned over in the air) and fades over the last part of its life. Positions are reference units inside
// the object's rectangle, so the burst scales with the canvas. It never takes taps. Play() on a playing
// system starts a fresh burst. It draws its own random numbers, so it never shifts the game's shared
// random sequence.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace eng {

class UiParticleSystem final : public Behaviour<UiParticleSystem, Graphic> {
 public:
  UiParticleSystem() {
    raycastTarget = false;
    wantsUpdate_ = true;
  }

  struct Shape {
    std::string sprite;  // Resources path of white art ("UI/confetti_rect"); tinted by the piece's colour
    Vector2 size;        // reference units
  };

  int burstCount = 60;
  float lifetime = 2.5f;        // seconds, each piece +-20 %
  float fadeTime = 0.6f;        // the last seconds of a life fade out
  Vector2 emitCenter{0.5f, 1};  // fraction of the rectangle
  Vector2 emitSize{1, 0};       // fraction of the rectangle: the emission box around emitCenter
  float direction = -90;        // degrees, 0 right, 90 up
  float spread = 40;            // degrees, the whole fan
  float speedMin = 200, speedMax = 700;  // reference units per second
  float gravity = 900;          // reference units per second squared, downward
  float drag = 1.5f;            // share of the speed lost per second (air)
  float terminalSpeed = 420;    // the fall never gets faster than this (pieces of paper float)
  float spinMax = 600;          // degrees per second, either way
  float flutterMin = 1.5f, flutterMax = 4;  // turns per second of the width swing
  float sway = 60;              // reference units of sideways drift while falling
  float scaleMin = 0.8f, scaleMax = 1.3f;
  std::vector<Color> colors{Color::White()};
  std::vector<Shape> shapes;    // empty: plain squares of 24 units

  void Play();
  void Stop();
  bool isPlaying() const { return !particles.empty(); }
  // Advances the live pieces by dt seconds (what Update does with the frame delta).
  void Advance(float dt);
  // Counts every change of the pieces (a burst, a step, a stop): what the system shows differs from one
  // count to the next, which tells the interface's drawing by regions that it moved.
  uint64_t changes() const { return changes_; }

  struct Particle {
    Vector2 position, velocity;  // reference units inside the rectangle, origin lower left
    float age = 0, life = 1;
    float angle = 0, spin = 0;   // degrees, degrees per second
    float flutterPhase = 0, flutterRate = 1;
    float swayPhase = 0;
    float scale = 1;
    int shape = 0;
    Color color;
  };
  std::vector<Particle> particles;

  void Update() override;
  void Draw(UIService& ui, SDL_Renderer* renderer, const UiDrawItem& item, int targetHeight) override;

 private:
  float Random01();
  float Range(float a, float b) { return a + (b - a) * Random01(); }
  uint32_t rng_ = 0;
  uint64_t changes_ = 0;
  Vector2 size_{0, 0};  // the rectangle's size in reference units at the last draw
};

}  // namespace eng
