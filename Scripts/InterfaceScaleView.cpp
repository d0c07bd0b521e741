#include "InterfaceScaleView.h"

#include "AccessibilitySettings.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

void InterfaceScaleView::Update() {
  auto* canvas = gameObject()->GetComponent<eng::Canvas>();
  if (!canvas) return;
  const float scale = static_cast<float>(a11y::InterfaceScalePercent()) / 100.0f;
  if (canvas->userScale == scale) return;
  canvas->userScale = scale;
  eng::Engine::Current().RequestRedraw();
}
