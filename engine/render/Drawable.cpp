#include "engine/render/Drawable.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderService.h"

namespace eng {

namespace {
// Starts at one so that zero never names a drawable.
uint64_t g_nextSerial = 1;
}  // namespace

DrawableSlot::DrawableSlot() : serial_(g_nextSerial++) {}

void DrawableSlot::List(Component& owner, DrawableKind kind) {
  if (!Engine::HasCurrent()) return;
  Engine& engine = Engine::Current();
  if (listedIn_ == &engine) return;
  listedIn_ = &engine;
  engine.services().Get<RenderService>().AddDrawable(owner, kind, serial_);
}

}  // namespace eng
