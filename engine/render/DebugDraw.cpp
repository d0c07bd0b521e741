/*
 * Passes debug shapes to the current engine's render service, each with an absolute end time,
 * behind one switch shared by all engines.
 */
#include "engine/render/DebugDraw.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderService.h"

namespace eng::DebugDraw {

namespace {
bool g_enabled = false;
}

// Switching off only stops new shapes; nothing already recorded is removed here.
void SetEnabled(bool on) { g_enabled = on; }
bool enabled() { return g_enabled; }

// While the overlay is off nothing is recorded, so calls left in game code cost next to nothing.
void Line(Vector2 from, Vector2 to, Color color, float duration) {
  // Without a current engine the shape is silently dropped.
  if (!g_enabled || !Engine::HasCurrent()) return;
  Engine& e = Engine::Current();
  // At time 12, a duration of 0.5 passes 12.5.
  e.services().Get<RenderService>().AddDebugLine(from, to, color, e.time().time + std::max(0.0f, duration));
}

void Circle(Vector2 center, float radius, Color color, float duration) {
  if (!g_enabled || !Engine::HasCurrent()) return;
  Engine& e = Engine::Current();
  // A negative duration counts as 0, so the end time is never in the past.
  e.services().Get<RenderService>().AddDebugCircle(center, radius, color, e.time().time + std::max(0.0f, duration));
}

void Disc(Vector2 center, float radius, Color color, float duration) {
  if (!g_enabled || !Engine::HasCurrent()) return;
  Engine& e = Engine::Current();
  e.services().Get<RenderService>().AddDebugDisc(center, radius, color, e.time().time + std::max(0.0f, duration));
}

}  // namespace eng::DebugDraw
