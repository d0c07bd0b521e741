#include "PauseSettingLayout.h"

#include "Scripts/AccessibilityCard.h"
#include "Scripts/PauseSettingUI.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "Scripts/ScreenLayout.h"
#include "scenes/UiBuild.h"

namespace serpentine {

namespace {

constexpr eng::Vector2 kCardSize{840, 1200};
constexpr float kRowWidth = 740;
constexpr float kRowHeight = 150;
constexpr float kRowGap = 30;
constexpr float kFirstRowTop = -200;  // from the card's top
constexpr eng::Vector2 kPairButton{340, 160};
constexpr float kPairGap = 40;
constexpr float kPairBottom = 70;  // from the card's bottom
constexpr eng::Color kRowColor = eng::Color::Hex(0xE9E4DC);

// One row, the whole row a button: a coloured round with the glyph and the name; what the row sets goes
// at its right.
eng::GameObject* MakeRow(eng::GameObject* parent, const char* name, const char* label, const char* icon,
                         const char* round, int row, float labelSize = 54) {
  const float y = kFirstRowTop - row * (kRowHeight + kRowGap);
  ui::ButtonStyle style;
  style.color = kRowColor;
  style.cornerRadius = 40;
  eng::Button* button = ui::MakeButton(parent, name, {kRowWidth, kRowHeight}, {0, y}, style, ui::Anchor::Top);
  eng::GameObject* go = button->gameObject();
  eng::GameObject* badge = ui::MakeRect(go, "Badge", ui::Anchor::Left, {112, 112}, {24, 0});
  ui::AddImage(badge, ui::Colors::White, round);
  eng::GameObject* glyph = ui::MakeRect(badge, "Icon", ui::Anchor::Center, {64, 64}, {0, 4});
  ui::AddImage(glyph, ui::Colors::White, icon);
  eng::Text* text =
      ui::MakeText(go, "Label", label, labelSize, ui::Colors::CardText, ui::Anchor::Left, {380, 90}, {164, 0});
  text->alignment = eng::HAlign::Left;
  return go;
}

// A switch row: the switch's "On" and "Off" pictures at the right (one of them shows).
void MakeSwitchRow(eng::GameObject* parent, const char* name, const char* label, const char* icon,
                   const char* round, int row, float labelSize = 54) {
  eng::GameObject* go = MakeRow(parent, name, label, icon, round, row, labelSize);
  eng::GameObject* on = ui::MakeRect(go, "On", ui::Anchor::Right, {170, 100}, {-28, 0});
  ui::AddImage(on, ui::Colors::White, "UI/toggle_on")->preserveAspect = true;
  eng::GameObject* off = ui::MakeRect(go, "Off", ui::Anchor::Right, {170, 100}, {-28, 0});
  ui::AddImage(off, ui::Colors::White, "UI/toggle_off")->preserveAspect = true;
  off->SetActive(false);
}

// A pill button with its label (and an icon to the label's left when given).
void MakePill(eng::GameObject* parent, const char* name, const char* sprite, const char* label, const char* icon,
              float x) {
  ui::ButtonStyle style;
  style.color = ui::Colors::White;
  style.sprite = sprite;
  style.label = label;
  style.labelSize = 50;
  // With an icon the label moves 30 right to balance the picture on its left; without one it stays
  // centred.
  style.labelPos = {icon ? 30.0f : 0.0f, 8};
  if (icon) {
    style.icon = icon;
    style.iconSize = {72, 72};
    style.iconPos = {-110, 8};
  }
  ui::MakeButton(parent, name, kPairButton, {x, kPairBottom}, style, ui::Anchor::Bottom);
}

}  // namespace

PauseSettingUI* BuildPauseSetting(eng::GameObject* canvas) {
  eng::GameObject* root = ui::MakePanel(canvas, "PauseSettingUI");
  auto* group = root->GetComponent<eng::CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;

  // The dim takes the taps around the card, so nothing behind the popup reacts while it is up.
  eng::GameObject* dim = ui::MakeRect(root, "Dim", ui::Anchor::Stretch, {0, 0});
  ui::AddImage(dim, ui::Colors::Dim, "", 0, true);

  eng::GameObject* content = ui::MakeRect(root, "Content", ui::Anchor::Stretch, {0, 0});
  eng::GameObject* board = ui::MakeRect(content, "Board", ui::Anchor::Center, kCardSize, {0, 20});
  ui::AddSlicedArt(board, "card");

  eng::GameObject* top = ui::MakeRect(board, "Top", ui::Anchor::StretchTop, {0, 170});
  ui::MakeText(top, "titleText", "Settings", 80, ui::Colors::CardText, ui::Anchor::Center, {600, 110}, {0, -20});

  ui::ButtonStyle closeStyle;
  closeStyle.color = ui::Colors::White;
  closeStyle.sprite = "UI/close";
  ui::MakeButton(board, "Close", {150, 150}, {40, 40}, closeStyle, ui::Anchor::TopRight);

  eng::GameObject* toggles = ui::MakeRect(board, "ToggleButtons", ui::Anchor::Stretch, {0, 0});
  MakeSwitchRow(toggles, "Music", "Music", "UI/icon_music", "UI/round_blue", 0);
  MakeSwitchRow(toggles, "Sound", "Sound", "UI/icon_sound", "UI/round_green", 1);
  MakeSwitchRow(toggles, "Vibration", "Vibration", "UI/icon_vibration", "UI/round_gold", 2);
  // The way to the second card: reduced motion, a larger interface, the left hand.
  eng::GameObject* entry =
      MakeRow(board, "AccessibilityEntry", "Accessibility", "UI/icon_accessibility", "UI/round_coral", 3);
  ui::MakeText(entry, "Chevron", ">", 64, ui::Colors::CardText, ui::Anchor::Right, {80, 90}, {-40, 4});

  eng::GameObject* access = ui::MakeRect(board, "AccessibilityButtons", ui::Anchor::Stretch, {0, 0});
  MakeSwitchRow(access, "ReducedMotion", "Reduced motion", "UI/icon_motion", "UI/round_blue", 0, 46);
  eng::GameObject* scale = MakeRow(access, "InterfaceScale", "Larger interface", "UI/icon_text_size",
                                   "UI/round_green", 1, 46);
  ui::MakeText(scale, "Value", "100 %", 54, ui::Colors::CardText, ui::Anchor::Right, {170, 90}, {-28, 0})
      ->fixedDigits = false;
  MakeSwitchRow(access, "LeftHanded", "Left-handed", "UI/icon_left_hand", "UI/round_gold", 2, 46);
  {
    ui::ButtonStyle style;
    style.color = ui::Colors::White;
    style.sprite = "UI/button_blue";
    style.label = "Back";
    style.labelSize = 50;
    style.labelPos = {0, 8};
    ui::MakeButton(access, "Back", kPairButton, {0, kPairBottom}, style, ui::Anchor::Bottom);
  }
  access->SetActive(false);

  const float half = (kPairButton.x + kPairGap) / 2;
  eng::GameObject* settings = ui::MakeRect(board, "SettingButtonGroup", ui::Anchor::Stretch, {0, 0});
  MakePill(settings, "Privacy", "UI/button_blue", "Privacy", "UI/icon_privacy", -half);
  MakePill(settings, "Contact", "UI/button_gold", "Rate Us", "UI/icon_rate", half);
  eng::GameObject* pause = ui::MakeRect(board, "PauseButtonGroup", ui::Anchor::Stretch, {0, 0});
  MakePill(pause, "QuitGame", "UI/button_coral", "Quit", "UI/icon_home", -half);
  MakePill(pause, "Resume", "UI/button_green", "Resume", "UI/icon_play", half);
  pause->SetActive(false);

  // The card and its close button stay inside the safe area (a turned phone is shorter than the card).
  auto* fit = root->AddComponent<SafeAreaFit>();
  fit->design = {-kCardSize.x / 2 - 40, 20 - kCardSize.y / 2, kCardSize.x + 80, kCardSize.y + 40};
  auto* contentRect = content->GetComponent<eng::RectTransform>();
  fit->Add(contentRect, contentRect);

  auto* popup = root->AddComponent<PauseSettingUI>();
  root->AddComponent<AccessibilityCard>();
  popup->canvasGroup = group;
  // The card grows and shrinks; the dim only fades with the group.
  popup->rectTransform = board->GetComponent<eng::RectTransform>();
  return popup;
}

}  // namespace serpentine
