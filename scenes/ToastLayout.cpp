#include "ToastLayout.h"

#include "Scripts/InterfaceScaleView.h"
#include "Scripts/ToastUI.h"
#include "UiBuild.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace serpentine {

namespace {
// Above the HUD, the popups and their dim overlay.
constexpr int kToastSortingOrder = 100;
// Low on the screen, between the banner strip (160 high) and the bottom edge of a centred rescue card
// (460 up), with room on both sides; it pops from its own centre.
constexpr eng::Vector2 kToastSize{900, 150};
constexpr eng::Vector2 kToastCentre{0, 310};
constexpr float kPillRadius = kToastSize.y / 2;
constexpr eng::Color kPillColor = eng::Color::Hex(0x151A2D);
// A faint light rim keeps the pill apart from the night background.
constexpr float kRimWidth = 4;
constexpr eng::Color kRimColor{1, 1, 1, 0.14f};
constexpr eng::Vector2 kShadowOffset{0, -8};
constexpr eng::Color kShadowColor{0, 0, 0, 0.3f};
constexpr eng::Vector2 kTextPadding{-96, -24};
constexpr float kTextSize = 44;
}  // namespace

ToastUI* BuildToast(eng::Engine& engine) {
  eng::GameObject* canvas = ui::MakeCanvas(engine, "ToastCanvas", kToastSortingOrder);
  canvas->AddComponent<InterfaceScaleView>();
  eng::GameObject* toast = ui::MakeRect(canvas, "Toast", ui::Anchor::Bottom, kToastSize, kToastCentre);
  auto* rect = toast->GetComponent<eng::RectTransform>();
  rect->pivot = {0.5f, 0.5f};  // the anchored position is now the centre
  rect->anchoredPosition = kToastCentre;
  eng::GameObject* content = ui::MakeRect(toast, "Content", ui::Anchor::Stretch, {0, 0});
  eng::GameObject* shadow = ui::MakeRect(content, "shadow", ui::Anchor::Stretch, {0, 0}, kShadowOffset);
  ui::AddImage(shadow, kShadowColor, "", kPillRadius);
  eng::GameObject* rim = ui::MakeRect(content, "rim", ui::Anchor::Stretch, {2 * kRimWidth, 2 * kRimWidth});
  ui::AddImage(rim, kRimColor, "", kPillRadius + kRimWidth);
  eng::GameObject* background = ui::MakeRect(content, "background", ui::Anchor::Stretch, {0, 0});
  // A ray-cast target, so while the toast shows a tap on it does not also reach the board below.
  ui::AddImage(background, kPillColor, "", kPillRadius, true);
  eng::Text* text = ui::MakeText(background, "messageText", "", kTextSize, eng::Color::White(), ui::Anchor::Stretch,
                                 kTextPadding);
  text->bold = true;
  return toast->AddComponent<ToastUI>();
}

}  // namespace serpentine
