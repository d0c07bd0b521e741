#pragma once
// Debug overlay: lines, circles and filled discs in world space, drawn on top of the world only while enabled
// (off by default). Shapes last one frame unless given a duration in seconds.
#include "engine/core/Math.h"

namespace eng::DebugDraw {
void SetEnabled(bool on);
bool enabled();
void Line(Vector2 from, Vector2 to, Color color, float duration = 0);
void Circle(Vector2 center, float radius, Color color, float duration = 0);
// A solid disc (a sphere seen from the front).
void Disc(Vector2 center, float radius, Color color, float duration = 0);
}  // namespace eng::DebugDraw
