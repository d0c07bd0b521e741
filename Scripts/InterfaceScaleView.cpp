/*
 * Each update works out the largest permitted interface scale from the player's choice and the
 * screen size, and applies it to the canvas on the same object.
 */
#include "InterfaceScaleView.h"

#include <algorithm>

#include "AccessibilitySettings.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

float InterfaceScaleView::ScaleThatFits(float requested, float baseScale, int pixelWidth, int pixelHeight) {
  if (requested <= 1 || baseScale <= 0 || pixelWidth <= 0 || pixelHeight <= 0) return 1;
  // Past this the screens' layouts would run out of room (buttons over one another or off the edge).
  const float roomW = static_cast<float>(pixelWidth) / (kMinLayoutWidth * baseScale);
  const float roomH = static_cast<float>(pixelHeight) / (kMinLayoutHeight * baseScale);
  // At 1080 x 1920 with a base of 1, the room is 1.25 by about 1.37, so a request of 1.5 gives
  // 1.25. The early return keeps requested above 1, as clamp needs.
  return std::clamp(std::min(roomW, roomH), 1.0f, requested);
}

void InterfaceScaleView::Update() {
  auto* canvas = gameObject()->GetComponent<eng::Canvas>();
  if (!canvas) return;
  const eng::EngineConfig& config = eng::Engine::Current().config();
  const float current = canvas->userScale > 0 ? canvas->userScale : 1.0f;
  // Divides out the scale already applied, so it does not feed into the next result.
  const float base = canvas->ScaleFactorFor(config.screenWidth, config.screenHeight) / current;
  const float requested = static_cast<float>(a11y::InterfaceScalePercent()) / 100.0f;
  const float scale = ScaleThatFits(requested, base, config.screenWidth, config.screenHeight);
  if (canvas->userScale == scale) return;
  canvas->userScale = scale;
  eng::Engine::Current().pacing().RequestRedraw();
}
