#include "HomeLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Scripts/DailyLevel.h"
#include "Scripts/DailyProgress.h"
#include "Scripts/GameManager.h"
#include "Scripts/HomeUI.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "scenes/ScreenParts.h"
#include "Scripts/ScreenLayout.h"
#include "scenes/UiBuild.h"

namespace serpentine {

namespace {

constexpr float kEdge = 40;
constexpr float kRoundButton = 150;
constexpr float kContentHeight = 2790;
constexpr float kNodeSize = 150;
constexpr float kCurrentNodeSize = 280;
constexpr float kDotSize = 22;
constexpr float kDotSpacing = 46;
constexpr float kNodeFont = 56;
constexpr float kPassedFont = 60;
constexpr float kCurrentNodeFont = 96;
constexpr float kCurrentNodeFace = 240;  // the yellow face inside the current node's glow ring
constexpr float kDigitWidth = 0.6f;      // a digit's advance in Quicksand Bold, in em
constexpr eng::Color kRoadColor = eng::Color::Hex(0x8E94AD);
constexpr eng::Color kLockedText = eng::Color::Hex(0xD5D8E6);
// The daily button beside the play button, its face level with the play button's.
constexpr float kDailySize = 170;
constexpr eng::Vector2 kDailyPos{330, 290};
constexpr eng::Color kDailyInk = eng::Color::Hex(0x9A5B00);     // "Daily" on the calendar's white band
constexpr eng::Color kStreakBadge = eng::Color::Hex(0xE8604C);  // coral, as the failure screens' accents
constexpr float kTopBarHeight = 220;
// The night sky at the top of the screen: the top bar is opaque, so the road scrolls out of sight under it.
constexpr eng::Color kTopBarBackdrop = eng::Color::Hex(0x262C49);
// The part of the road that must show at once, from the content's bottom: the play button, the passed
// levels, the current one and two after it, and the top bar over them. A screen shorter than this (a
// turned phone) shows the road smaller.
constexpr float kRoadShownHeight = 1380 + kTopBarHeight;

// Road positions from the content's bottom centre: the play button, two passed levels, then the current
// level and the ones after it, winding up the screen.
// The play button keeps clear of the banner strip along the bottom edge (160).
constexpr eng::Vector2 kPlayPos{-100, 290};
constexpr eng::Vector2 kPassed[] = {{-40, 650}, {-240, 510}};  // level - 1, level - 2
constexpr eng::Vector2 kRoad[] = {{150, 890},  {-70, 1110}, {-270, 1280}, {-130, 1480}, {130, 1650},
                                  {260, 1850}, {50, 2040},  {-200, 2210}, {-70, 2410},  {170, 2590}};
constexpr int kRoadNodes = sizeof(kRoad) / sizeof(kRoad[0]);

float Radius(int roadIndex) { return (roadIndex == 0 ? kCurrentNodeSize * 0.36f : kNodeSize * 0.5f); }

// Dots from a to b (content coordinates) under parent, whose centre sits at origin; the ends inside the
// node circles are left out.
void DotsBetween(eng::GameObject* parent, eng::Vector2 origin, eng::Vector2 a, float ra, eng::Vector2 b, float rb) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float span = length - ra - rb;
  if (span <= 0) return;
  const int count = static_cast<int>(span / kDotSpacing);
  const float step = span / (count + 1);
  for (int i = 1; i <= count; ++i) {
    const float d = ra + step * i;
    const eng::Vector2 p{a.x + dx * d / length - origin.x, a.y + dy * d / length - origin.y};
    eng::GameObject* dot = ui::MakeRect(parent, "Dot", ui::Anchor::Center, {kDotSize, kDotSize}, p);
    ui::AddImage(dot, kRoadColor, "UI/road_dot");
  }
}

eng::Vector2 FromBottom(eng::Vector2 p) { return {p.x, p.y - kContentHeight}; }

// One road node: "name" / "Node" (the picture) and "Node" / "levelText" (its number).
eng::GameObject* MakeNode(eng::GameObject* parent, const std::string& name, eng::Vector2 pos, float size,
                          const char* sprite, float textSize, eng::Color textColor) {
  eng::GameObject* node = ui::MakeRect(parent, name, ui::Anchor::Top, {size, size}, FromBottom(pos) + eng::Vector2{0, size / 2});
  eng::GameObject* picture = ui::MakeRect(node, "Node", ui::Anchor::Stretch, {0, 0});
  ui::AddImage(picture, ui::Colors::White, sprite)->preserveAspect = true;
  // A number that never ticks: its digits keep their own widths, so "11" reads as one word.
  ui::MakeText(picture, "levelText", "1", textSize, textColor, ui::Anchor::Center,
               {size, textSize * 1.4f}, {0, 4})->fixedDigits = false;
  return node;
}

// Font size for a number of `digits` digits on a node `size` wide: the base size while it fits the
// node's face, smaller for long numbers (generated levels go on past four digits).
float NodeFontSize(float base, float size, int digits) {
  return std::min(base, size * 0.8f / (kDigitWidth * static_cast<float>(digits)));
}

int DigitCount(long long n) { return static_cast<int>(std::to_string(n).size()); }

// Keeps the road fitting the current level: the passed levels below it shown with their numbers while
// those levels exist, every node's number sized to its face, the play button's "Play" and "Level N"
// centred as one line, and the road scrolled back to the current level whenever it changes.
class HomeRoadView : public eng::Behaviour<HomeRoadView> {
 public:
  eng::Ref<eng::ScrollView> scroll;
  std::vector<eng::Ref<eng::GameObject>> passed;  // level - 1, level - 2, ...
  std::vector<eng::Ref<eng::Text>> passedTexts;
  std::vector<eng::Ref<eng::Text>> roadTexts;  // the current level first, then the ones after it
  eng::Ref<eng::Text> playWord, playLevel;
  eng::Ref<eng::RectTransform> road;  // the whole road (the scroll view's holder), shrunk on short screens

  void Update() override {
    FitRoad();
    // A new fit, a turned screen or a resized window changes the viewport's size, but only at a layout
    // that reaches it: a home screen hidden during a level keeps the rectangles of its last one until it
    // is shown again. Scroll back to the current level whenever the laid-out size has changed.
    if (scroll && scroll->viewport) {
      const eng::Vector2 size = scroll->viewport->size();
      if (size.x != viewportSize_.x || size.y != viewportSize_.y) {
        viewportSize_ = size;
        scroll->SetVerticalNormalizedPosition(0);
      }
    }
    GameManager* gm = GameManager::Existing();
    const int level = gm ? gm->GetCurrentLevel() : 1;
    // A change of the interface's size changes the road's viewport: scroll back to the current level then.
    float canvasScale = 0;
    for (eng::Transform* t = transform(); t; t = t->parent())
      if (auto* canvas = t->gameObject()->GetComponent<eng::Canvas>()) canvasScale = canvas->scaleFactor();
    if (canvasScale != shownScale_ && scroll) {
      shownScale_ = canvasScale;
      scroll->SetVerticalNormalizedPosition(0);
    }
    if (level == shownLevel_) return;
    shownLevel_ = level;
    for (size_t i = 0; i < passed.size(); ++i) {
      const int n = level - 1 - static_cast<int>(i);
      if (passed[i]) passed[i]->SetActive(n >= 1);
      if (i < passedTexts.size() && passedTexts[i]) {
        passedTexts[i]->text = std::to_string(n);
        passedTexts[i]->fontSize = NodeFontSize(kPassedFont, kNodeSize, DigitCount(std::max(n, 1)));
      }
    }
    for (size_t i = 0; i < roadTexts.size(); ++i) {
      if (!roadTexts[i]) continue;
      const int digits = DigitCount(static_cast<long long>(level) + static_cast<long long>(i));
      roadTexts[i]->fontSize = i == 0 ? NodeFontSize(kCurrentNodeFont, kCurrentNodeFace, digits)
                                      : NodeFontSize(kNodeFont, kNodeSize, digits);
    }
    LayOutPlayLabel(DigitCount(level));
    if (scroll) scroll->SetVerticalNormalizedPosition(0);
  }
  void RemapRefs(const eng::RefRemap& remap) override {
    remap(scroll);
    for (auto& p : passed) remap(p);
    for (auto& t : passedTexts) remap(t);
    for (auto& t : roadTexts) remap(t);
    remap(playWord);
    remap(playLevel);
    remap(road);
  }

 private:
  // "Play" right-aligned against "Level N" left-aligned, the pair centred on the button by the widths
  // the font gives them (Quicksand Bold: "Play" about 2 em, "Level " about 2.6 em, a digit 0.6 em).
  void LayOutPlayLabel(int digits) {
    if (!playWord || !playLevel) return;
    const float font = playLevel->fontSize;
    const float wordWidth = 2.02f * font, gap = 0.15f * font;
    const float levelWidth = (2.62f + kDigitWidth * static_cast<float>(digits)) * font;
    const float left = -(wordWidth + gap + levelWidth) / 2;
    const float split = left + wordWidth;
    auto* word = playWord->GetComponent<eng::RectTransform>();
    auto* label = playLevel->GetComponent<eng::RectTransform>();
    if (!word || !label) return;
    word->anchoredPosition = {split - word->sizeDelta.x / 2, word->anchoredPosition.y};
    label->anchoredPosition = {split + gap + label->sizeDelta.x / 2, label->anchoredPosition.y};
  }

  // Shrinks the road and makes its rectangle larger by as much, so it still fills the screen and shows
  // the play button and the current level under the top bar.
  void FitRoad() {
    if (!road) return;
    const eng::Vector2 canvas = screens::CanvasSize(gameObject());
    const float s = std::min(1.0f, canvas.y / kRoadShownHeight);
    const eng::Vector2 grow{canvas.x * (1 / s - 1), canvas.y * (1 / s - 1)};
    if (s == fittedScale_ && grow.x == road->sizeDelta.x && grow.y == road->sizeDelta.y) return;
    fittedScale_ = s;
    road->SetLocalScale({s, s, 1});
    road->sizeDelta = grow;
    // Shrunk about the banner strip's top edge, so the play button stays clear of the banner.
    road->anchoredPosition = {0, screens::kBannerStripHeight * (1 - s)};
  }

  int shownLevel_ = 0;
  float shownScale_ = 0;
  float fittedScale_ = 0;
  eng::Vector2 viewportSize_{0, 0};
};

// The daily button's face: the day of the month on the calendar, the streak on its badge (hidden while
// there is none), a tick once today's board is cleared. Follows the date and the store as they change.
class DailyButtonView : public eng::Behaviour<DailyButtonView> {
 public:
  eng::Ref<eng::Text> dayText;
  eng::Ref<eng::GameObject> streakBadge;
  eng::Ref<eng::Text> streakText;
  eng::Ref<eng::GameObject> clearedTick;

  void Update() override {
    const int64_t today = daily::Today();
    const int streak = daily::StreakOn(today);
    const bool cleared = daily::ClearedOn(today);
    if (today == shownDay_ && streak == shownStreak_ && cleared == shownCleared_) return;
    shownDay_ = today;
    shownStreak_ = streak;
    shownCleared_ = cleared;
    if (dayText) dayText->text = std::to_string(daily::FromDayNumber(today).day);
    if (streakBadge) streakBadge->SetActive(streak > 0);
    if (streakText) streakText->text = std::to_string(streak);
    if (clearedTick) clearedTick->SetActive(cleared);
  }
  void RemapRefs(const eng::RefRemap& remap) override {
    remap(dayText);
    remap(streakBadge);
    remap(streakText);
    remap(clearedTick);
  }

 private:
  int64_t shownDay_ = INT64_MIN;
  int shownStreak_ = -1;
  bool shownCleared_ = false;
};

// "DailyBtn" beside the play button: a gold square with the calendar glyph, the day's number on its
// face and "Daily" on its header band.
void BuildDailyButton(eng::GameObject* roadContent, eng::GameObject* root) {
  ui::ButtonStyle style;
  style.color = ui::Colors::White;
  style.sprite = "UI/button_gold";
  eng::Button* daily = ui::MakeButton(roadContent, "DailyBtn", {kDailySize, kDailySize},
                                      FromBottom(kDailyPos) + eng::Vector2{0, kDailySize / 2}, style, ui::Anchor::Top);
  eng::GameObject* face = daily->gameObject();
  eng::GameObject* icon = ui::MakeRect(face, "Calendar", ui::Anchor::Center, {128, 128}, {0, 12});
  ui::AddImage(icon, ui::Colors::White, "UI/icon_calendar")->preserveAspect = true;
  eng::Text* word = ui::MakeText(icon, "DailyLabel", "Daily", 22, kDailyInk, ui::Anchor::Center, {84, 26}, {0, 20});
  word->wrap = false;
  eng::Text* day = ui::MakeText(icon, "DayText", "1", 44, ui::Colors::White, ui::Anchor::Center, {80, 56}, {0, -17});
  day->fixedDigits = false;
  day->outlineWidth = 2;
  // The streak: a small badge on the button's top right corner.
  eng::GameObject* badge = ui::MakeRect(face, "StreakBadge", ui::Anchor::TopRight, {64, 64}, {14, 14});
  ui::AddImage(badge, kStreakBadge, "UI/badge")->preserveAspect = true;
  eng::Text* streak = ui::MakeText(badge, "StreakText", "0", 34, ui::Colors::White, ui::Anchor::Center, {64, 48}, {0, 2});
  streak->fixedDigits = false;
  badge->SetActive(false);
  eng::GameObject* tick = ui::MakeRect(face, "ClearedTick", ui::Anchor::BottomRight, {56, 56}, {10, 4});
  ui::AddImage(tick, parts::kSuccess, "UI/icon_check")->preserveAspect = true;
  tick->SetActive(false);

  auto* view = root->AddComponent<DailyButtonView>();
  view->dayText = day;
  view->streakBadge = badge;
  view->streakText = streak;
  view->clearedTick = tick;
}

}  // namespace

HomeUI* BuildHome(eng::GameObject* canvas) {
  eng::GameObject* root = ui::MakePanel(canvas, "HomeUI");
  auto* group = root->GetComponent<eng::CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;

  eng::GameObject* content = ui::MakeRect(root, "Content", ui::Anchor::Stretch, {0, 0});
  eng::GameObject* screens = ui::MakeRect(content, "Screens", ui::Anchor::Stretch, {0, 0});
  eng::GameObject* home = ui::MakeRect(screens, "HomeScreen", ui::Anchor::Stretch, {0, 0});

  // --- the road, filling the screen under the top bar's buttons
  eng::GameObject* saga = ui::MakeRect(home, "SagaRoad", ui::Anchor::Stretch, {0, 0});
  eng::ScrollView* scroll = ui::MakeScrollView(saga, "Scroll View", ui::Anchor::Stretch, {0, 0}, {0, 0},
                                               kContentHeight);
  eng::GameObject* roadContent = scroll->content->gameObject();
  eng::GameObject* road = ui::MakeRect(roadContent, "Road", ui::Anchor::Top, {0, 0}, {0, -kContentHeight});
  for (int i = 0; i + 1 < kRoadNodes; ++i)
    DotsBetween(road, {0, 0}, kRoad[i], Radius(i), kRoad[i + 1], Radius(i + 1));

  // Passed levels (not road labels: their names keep them out of the home screen's count).
  auto* view = root->AddComponent<HomeRoadView>();
  view->scroll = scroll;
  eng::GameObject* passedHolder = ui::MakeRect(roadContent, "Passed", ui::Anchor::Top, {0, 0}, {0, 0});
  eng::Vector2 next = kRoad[0];
  float nextRadius = Radius(0);
  for (int i = 0; i < 2; ++i) {
    eng::GameObject* node = MakeNode(passedHolder, "Passed" + std::to_string(i + 1), kPassed[i], kNodeSize,
                                     "UI/node_passed", kPassedFont, ui::Colors::White);
    // The dots toward the next level belong to the passed node, so they hide with it.
    eng::GameObject* trail = ui::MakeRect(node, "Trail", ui::Anchor::Center, {0, 0});
    trail->transform()->SetSiblingIndex(0);
    DotsBetween(trail, kPassed[i], kPassed[i], kNodeSize * 0.5f, next, nextRadius);
    view->passed.emplace_back(node);
    view->passedTexts.emplace_back(node->transform()->Find("Node/levelText")->gameObject()->GetComponent<eng::Text>());
    next = kPassed[i];
    nextRadius = kNodeSize * 0.5f;
  }

  // The current level and the ones after it: "Saga" / "Node<i>" / "Node" / "levelText".
  eng::GameObject* sagaNodes = ui::MakeRect(roadContent, "Saga", ui::Anchor::Top, {0, 0}, {0, 0});
  for (int i = 0; i < kRoadNodes; ++i) {
    const bool current = i == 0;
    eng::GameObject* node =
        MakeNode(sagaNodes, "Node" + std::to_string(i), kRoad[i], current ? kCurrentNodeSize : kNodeSize,
                 current ? "UI/node_current" : "UI/node_locked", current ? kCurrentNodeFont : kNodeFont,
                 current ? ui::Colors::CardText : kLockedText);
    view->roadTexts.emplace_back(node->transform()->Find("Node/levelText")->gameObject()->GetComponent<eng::Text>());
    if (current) {
      // The current level's node is a way into it as well, as a player taps the level they see.
      eng::GameObject* picture = node->transform()->Find("Node")->gameObject();
      auto* face = picture->GetComponent<eng::Image>();
      face->raycastTarget = true;
      picture->AddComponent<eng::Button>()->targetGraphic = face;
    }
  }

  // The play button under the current node: "Play" and, in its own text, "Level N".
  ui::ButtonStyle playStyle;
  playStyle.color = ui::Colors::White;
  playStyle.sprite = "UI/button_green";
  eng::Button* play = ui::MakeButton(roadContent, "PlayBtn", {640, 170}, FromBottom(kPlayPos) + eng::Vector2{0, 85},
                                     playStyle, ui::Anchor::Top);
  eng::Text* word = ui::MakeText(play->gameObject(), "PlayLabel", "Play", 64, ui::Colors::White, ui::Anchor::Center,
                                 {220, 90}, {-165, 10});
  word->alignment = eng::HAlign::Right;
  word->outlineWidth = 3;
  eng::Text* label = ui::MakeText(play->gameObject(), "CurrentLevelText", "Level 1", 64, ui::Colors::White,
                                  ui::Anchor::Center, {420, 90}, {165, 10});
  label->alignment = eng::HAlign::Left;
  label->outlineWidth = 3;
  label->fixedDigits = false;
  label->wrap = false;  // "Level 12345" stays on one line
  view->playWord = word;
  view->playLevel = label;
  BuildDailyButton(roadContent, root);
  view->road = saga->GetComponent<eng::RectTransform>();

  // --- top bar: a soft band so the road scrolls under it; settings at the right, the coin counter's place
  // at the left
  eng::GameObject* top = ui::MakeRect(home, "Top", ui::Anchor::StretchTop, {0, kTopBarHeight});
  // Opaque, and it takes the taps that land on it, so a road node or the play button scrolled under it
  // can be neither seen nor pressed.
  ui::AddImage(ui::MakeRect(top, "Backdrop", ui::Anchor::Stretch, {0, 0}), kTopBarBackdrop, "", 0, true);
  ui::AddSlicedArt(ui::MakeRect(top, "Shade", ui::Anchor::Stretch, {0, 0}), "topbar");
  ui::ButtonStyle settingsStyle;
  settingsStyle.color = ui::Colors::White;
  settingsStyle.sprite = "UI/round_blue";
  settingsStyle.icon = "UI/icon_settings";
  settingsStyle.iconSize = {kRoundButton * 0.5f, kRoundButton * 0.5f};
  settingsStyle.iconPos = {0, 8 * kRoundButton / 160};
  ui::MakeButton(top, "SettingBtn", {kRoundButton, kRoundButton}, {-kEdge, -30}, settingsStyle,
                 ui::Anchor::TopRight);

  auto* screen = root->AddComponent<HomeUI>();
  screen->canvasGroup = group;
  screen->rectTransform = root->GetComponent<eng::RectTransform>();
  return screen;
}

}  // namespace serpentine
