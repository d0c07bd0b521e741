/*
 * Builds small interface pieces on top of the ui helpers, for popups and screens to combine. A
 * layout starts from the hidden root, adds the dim and the card, then hangs buttons on the card
 * and puts labels and icons on them. Nothing is kept between calls: each piece belongs to the
 * parent passed in, and the returned pointer lets the caller adjust it further.
 */
#include "ScreenParts.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "scenes/UiBuild.h"

namespace serpentine::parts {

eng::GameObject* HiddenPanel(eng::GameObject* canvas, const std::string& name) {
  eng::GameObject* root = ui::MakePanel(canvas, name);
  auto* group = root->GetComponent<eng::CanvasGroup>();
  // Alpha only hides the picture; the two flags below keep the unseen panel from taking taps.
  // Whatever shows the panel must restore all three.
  group->alpha = 0;
  group->blocksRaycasts = false;
  group->interactable = false;
  return root;
}

eng::GameObject* Dim(eng::GameObject* parent) {
  eng::GameObject* dim = ui::MakeRect(parent, "Dim", ui::Anchor::Stretch, {0, 0});
  ui::AddImage(dim, ui::Colors::Dim, "", 0, true);
  return dim;
}

void CardArt(eng::GameObject* go) { ui::AddSlicedArt(go, "card"); }

eng::Button* Pill(eng::GameObject* parent, const std::string& name, const std::string& art, eng::Vector2 pos,
                  float width) {
  ui::ButtonStyle style;
  style.color = ui::Colors::White;
  // The folder is added here, so callers pass the bare art name; Icon's sprite and Round's icon
  // need the full path.
  style.sprite = "UI/" + art;
  return ui::MakeButton(parent, name, {width, kPillHeight}, pos, style);
}

eng::Button* Round(eng::GameObject* parent, const std::string& name, const std::string& art,
                   const std::string& icon, eng::Vector2 pos, float size) {
  ui::ButtonStyle style;
  style.color = ui::Colors::White;
  style.sprite = "UI/" + art;
  style.icon = icon;
  style.iconSize = {size * 0.5f, size * 0.5f};
  // The lift scales with the button: 8 units at size 160, 4 at size 80.
  style.iconPos = {0, kFaceLift * size / kRoundButton};
  return ui::MakeButton(parent, name, {size, size}, pos, style);
}

eng::Text* Label(eng::GameObject* button, const std::string& name, const std::string& text, float x,
                 eng::HAlign align, float width, bool gold, float size) {
  // The rectangle hangs from x by its aligned side, so neighbouring labels meet at x.
  float centre = x;
  // With x = 10 and width 240, a left-aligned label is centred at 130 and spans 10 to 250.
  if (align == eng::HAlign::Left) centre = x + width / 2;
  if (align == eng::HAlign::Right) centre = x - width / 2;
  eng::GameObject* go = ui::MakeRect(button, name, ui::Anchor::Center, {width, kPillHeight}, {centre, kFaceLift});
  ui::TextStyle style;
  style.size = size;
  style.color = ui::Colors::White;
  style.outline = 3;
  style.outlineColor = gold ? kGoldLabelOutline : kLabelOutline;
  eng::Text* t = ui::AddText(go, text, style);
  t->alignment = align;
  // Text longer than the width stays on one line.
  t->wrap = false;
  return t;
}

eng::GameObject* Icon(eng::GameObject* parent, const std::string& name, const std::string& sprite, eng::Vector2 pos,
                      float size) {
  eng::GameObject* go = ui::MakeRect(parent, name, ui::Anchor::Center, {size, size}, pos);
  ui::AddImage(go, ui::Colors::White, sprite)->preserveAspect = true;
  return go;
}

eng::Text* CardText(eng::GameObject* parent, const std::string& name, const std::string& text, float size,
                    eng::Vector2 pos, eng::Vector2 rect, bool bold, eng::Color color) {
  eng::Text* t = ui::MakeText(parent, name, text, size, color, ui::Anchor::Center, rect, pos);
  t->bold = bold;
  return t;
}

}  // namespace serpentine::parts
