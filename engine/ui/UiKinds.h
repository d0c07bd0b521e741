#pragma once
// Which of the interface's component kinds a component is, worked out with real casts once per
// component and kept on it: the layout and the buttons ask for every component of many objects every
// frame.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"

namespace eng::ui {

enum LayoutKind : uint8_t {
  kKindKnown = 1,
  kKindRect = 2,
  kKindCanvas = 4,
  kKindGroup = 8,
  kKindGraphic = 16,
  kKindMask = 32,
};

inline uint8_t KindOf(const Component* c) {
  uint8_t kind = c->serviceKind();
  if (kind) return kind;
  kind = kKindKnown;
  if (ComponentCast<RectTransform>(c)) kind |= kKindRect;
  if (ComponentCast<Canvas>(c)) kind |= kKindCanvas;
  if (ComponentCast<CanvasGroup>(c)) kind |= kKindGroup;
  if (ComponentCast<Graphic>(c)) kind |= kKindGraphic;
  if (ComponentCast<RectMask>(c)) kind |= kKindMask;
  c->SetServiceKind(kind);
  return kind;
}

}  // namespace eng::ui
