#pragma once
// What the drawable components (sprites, lines, particle effects) share: a creation serial, the stable
// last key of the draw order, and being listed with the render service of the engine they run in.
#include <cstdint>

namespace eng {

class Engine;
class Component;

enum class DrawableKind { Sprite, Line, Particles };

// A member of every drawable component. A copy (Instantiate) is a new drawable: it gets a new serial and
// is listed again when it is first enabled.
class DrawableSlot {
 public:
  DrawableSlot();
  DrawableSlot(const DrawableSlot&) : DrawableSlot() {}
  DrawableSlot& operator=(const DrawableSlot&) { return *this; }

  uint64_t serial() const { return serial_; }
  // Lists owner with the current engine's render service, once per engine. Drawables call this from
  // OnEnable, so a subclass that overrides OnEnable must call the base version.
  void List(Component& owner, DrawableKind kind);

 private:
  uint64_t serial_;
  const Engine* listedIn_ = nullptr;
};

}  // namespace eng
