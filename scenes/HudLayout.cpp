#include "HudLayout.h"

#include "Scripts/GameUI.h"
#include "Scripts/HandednessMirror.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "Scripts/ScreenLayout.h"
#include "scenes/UiBuild.h"

namespace serpentine {

namespace {

constexpr float kEdge = 40;          // distance of the corner buttons from the screen edges
constexpr float kRoundButton = 150;  // round icon buttons (the face is 132 of the 160 picture)
constexpr float kZoomButton = 140;
constexpr float kIconLift = 8;       // icons sit above the picture's centre, over the lip
constexpr float kGap = 24;           // between the controls and the board
constexpr eng::Vector2 kScoreboard{440, 170};
constexpr eng::Vector2 kCounter{260, 76};
constexpr float kCounterTop = 336;       // upright: under the hearts
constexpr float kTopBar = 200;
constexpr float kPauseButton = 140;
constexpr float kPauseTop = 30;
constexpr eng::Vector2 kZoomBarWide{2 * kZoomButton + 32, kZoomButton};

eng::Button* RoundButton(eng::GameObject* parent, const char* name, const char* base, const char* icon,
                         eng::Vector2 pos, ui::Anchor anchor, float size = kRoundButton) {
  ui::ButtonStyle style;
  style.color = ui::Colors::White;
  style.sprite = base;
  style.icon = icon;
  style.iconSize = {size * 0.5f, size * 0.5f};
  style.iconPos = {0, kIconLift * size / 160};
  return ui::MakeButton(parent, name, {size, size}, pos, style, anchor);
}

// One life: "On" (a full heart) and "Off" (a spent one) in the same place.
void MakeLife(eng::GameObject* row, const char* name, float x) {
  eng::GameObject* life = ui::MakeRect(row, name, ui::Anchor::Center, {96, 96}, {x, 0});
  eng::GameObject* on = ui::MakeRect(life, "On", ui::Anchor::Stretch, {0, 0});
  ui::AddImage(on, ui::Colors::White, "UI/heart_full")->preserveAspect = true;
  eng::GameObject* off = ui::MakeRect(life, "Off", ui::Anchor::Stretch, {0, 0});
  ui::AddImage(off, ui::Colors::White, "UI/heart_empty")->preserveAspect = true;
  off->SetActive(false);
}

}  // namespace

GameUI* BuildHud(eng::GameObject* canvas) {
  eng::GameObject* root = ui::MakePanel(canvas, "GameUI");
  // Hidden until the game manager shows it; a hidden HUD takes no taps.
  auto* group = root->GetComponent<eng::CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;

  // The content sits above the banner strip from the start (Init keeps it there).
  eng::GameObject* content = ui::MakeRect(root, "Content", ui::Anchor::Stretch, {0, 0});
  content->GetComponent<eng::RectTransform>()->SetOffsetMin({0, GameUI::kBannerHeight});
  // Upright, the controls sit in a band along the top and a row along the bottom; turned on its side,
  // the level card moves into a column at the left under the pause button, the counter to the top
  // right and the zoom bar into the column at the right above the hint button, so the board keeps the
  // screen's height.
  auto* turned = root->AddComponent<OrientationLayout>();
  const auto turn = [turned](eng::GameObject* go, ui::Anchor anchor, eng::Vector2 size, eng::Vector2 pos) {
    turned->Add(go->GetComponent<eng::RectTransform>(), ui::Placement(anchor, size, pos));
  };

  // --- top bar: a soft dark band that fades into the board, pause at the left
  eng::GameObject* top = ui::MakeRect(content, "Top", ui::Anchor::StretchTop, {0, kTopBar});
  ui::AddSlicedArt(top, "topbar");
  RoundButton(top, "PauseBtn", "UI/round_blue", "UI/icon_pause", {kEdge, -kPauseTop}, ui::Anchor::TopLeft,
              kPauseButton);

  // --- scoreboard: the level name and the timer on a light pill, the hearts below it
  eng::GameObject* board = ui::MakeRect(content, "Scoreboard", ui::Anchor::Top, kScoreboard, {0, -24});
  turn(board, ui::Anchor::TopLeft, kScoreboard, {kEdge, -kTopBar});
  ui::AddSlicedArt(board, "card");
  ui::MakeText(board, "CurrentLevelText", "Level 1", 48, ui::Colors::CardText, ui::Anchor::Top, {400, 64}, {0, -12});
  eng::GameObject* timer = ui::MakeRect(board, "Timer", ui::Anchor::Top, {400, 80}, {0, -62});
  eng::GameObject* clock = ui::MakeRect(timer, "Clock", ui::Anchor::Left, {56, 56}, {58, 0});
  ui::AddImage(clock, ui::Colors::White, "UI/clock")->preserveAspect = true;
  eng::Text* time = ui::MakeText(timer, "TimerText", "00:00", 64, ui::Colors::CardText, ui::Anchor::Center,
                                 {240, 80}, {22, 0});
  time->fixedDigits = true;

  eng::GameObject* lives = ui::MakeRect(board, "LifeCount", ui::Anchor::Bottom, {360, 100}, {0, -120});
  MakeLife(lives, "Life1", -112);
  MakeLife(lives, "Life2", 0);
  MakeLife(lives, "Life3", 112);

  // --- snake counter: "escaped / total" on a dark pill under the hearts
  eng::GameObject* count = ui::MakeRect(content, "Count", ui::Anchor::Top, kCounter, {0, -kCounterTop});
  // Turned: at the top right, level with the pause button.
  turn(count, ui::Anchor::TopRight, kCounter, {-kEdge, -(kPauseTop + (kPauseButton - kCounter.y) / 2)});
  ui::AddSlicedArt(count, "panel_solid");  // opaque: a snake on its way out passes under it
  eng::Text* moved = ui::MakeText(count, "MoveCountText", "0", 44, ui::Colors::White, ui::Anchor::Center,
                                  {110, 70}, {-71, 0});
  moved->alignment = eng::HAlign::Right;
  ui::MakeText(count, "Slash", "/", 44, {1, 1, 1, 0.6f}, ui::Anchor::Center, {28, 70}, {0, 0});
  eng::Text* total = ui::MakeText(count, "ArrowCountText", "0", 44, ui::Colors::White, ui::Anchor::Center,
                                  {110, 70}, {71, 0});
  total->alignment = eng::HAlign::Left;

  // --- replay at the bottom left, the hint button at the bottom right (above the banner strip)
  eng::Button* replay =
      RoundButton(content, "ReplayBtn", "UI/round_blue", "UI/icon_replay", {kEdge, kEdge}, ui::Anchor::BottomLeft);

  eng::GameObject* bottom = ui::MakeRect(content, "Bottom", ui::Anchor::StretchBottom, {0, 240});
  eng::Button* hint = RoundButton(bottom, "HintBtn", "UI/round_green", "UI/icon_hint", {-kEdge, kEdge},
                                  ui::Anchor::BottomRight);
  // The counter badge and the "add" badge sit side by side on the button's corner: one of the two shows.
  eng::GameObject* badge = ui::MakeRect(hint->gameObject(), "Count", ui::Anchor::TopRight, {68, 68}, {12, 12});
  ui::AddImage(badge, ui::Colors::White, "UI/badge");
  ui::MakeText(badge, "CountText", "0", 38, ui::Colors::White, ui::Anchor::Stretch, {0, 0}, {0, 2});
  eng::GameObject* add = ui::MakeRect(hint->gameObject(), "Add", ui::Anchor::TopRight, {68, 68}, {12, 12});
  ui::AddImage(add, ui::Colors::White, "UI/badge_plus");
  add->SetActive(false);

  // --- zoom bar, shown only where the grid allows zoom (zoom out left, in right): upright in the bottom
  // row between replay and hint; turned, in the side column above the hint button
  const float rowMiddle = GameUI::kBannerHeight + kEdge + kRoundButton / 2;
  eng::GameObject* zoom = ui::MakeRect(root, "ZoomBar", ui::Anchor::Bottom, kZoomBarWide,
                                       {0, rowMiddle - kZoomButton / 2});
  turn(zoom, ui::Anchor::BottomRight, kZoomBarWide, {-kEdge, GameUI::kBannerHeight + kEdge + kRoundButton + kGap});
  eng::Button* zoomIn = RoundButton(zoom, "ZoomInBtn", "UI/round_blue", "UI/icon_zoom_in", {0, 0},
                                    ui::Anchor::Right, kZoomButton);
  eng::Button* zoomOut = RoundButton(zoom, "ZoomOutBtn", "UI/round_blue", "UI/icon_zoom_out", {0, 0},
                                     ui::Anchor::Left, kZoomButton);
  zoom->SetActive(false);

  // Left-handed players get the hint button, the restart button and the zoom bar on the other sides.
  auto* mirror = root->AddComponent<HandednessMirror>();
  for (eng::GameObject* go : {replay->gameObject(), hint->gameObject(), zoom})
    mirror->targets.emplace_back(go->GetComponent<eng::RectTransform>());

  auto* hud = root->AddComponent<GameUI>();
  hud->canvasGroup = group;
  hud->rectTransform = root->GetComponent<eng::RectTransform>();
  hud->hintAddButton = add;
  hud->zoomBar = zoom;
  hud->zoomInBtn = zoomIn;
  hud->zoomOutBtn = zoomOut;
  // The board's free area: upright, under the counter and above the bottom row; turned, between the
  // columns (kept equal so the board stays centred) and under the top bar.
  const float bottomRow = GameUI::kBannerHeight + kEdge + kRoundButton + kGap;
  const float column = kEdge + kScoreboard.x + kGap;
  hud->portraitInsets = {0, 0, kCounterTop + kCounter.y + kGap, bottomRow};
  hud->landscapeInsets = {column, column, kTopBar, GameUI::kBannerHeight + kGap};
  return hud;
}

}  // namespace serpentine
