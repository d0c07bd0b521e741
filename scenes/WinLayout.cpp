#include "WinLayout.h"

#include <vector>

#include "Scripts/CoinUI.h"
#include "Scripts/WinUI.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiParticleSystem.h"
#include "Scripts/ScreenLayout.h"
#include "scenes/ScreenParts.h"
#include "scenes/UiBuild.h"

namespace serpentine {

namespace {

constexpr eng::Vector2 kCardSize{840, 940};
constexpr float kCardY = 40;

// The snakes' colours, so the celebration looks like the board it follows.
const std::vector<eng::Color>& SnakeColours() {
  static const std::vector<eng::Color> colours{
      eng::Color::Hex(0xE69F00), eng::Color::Hex(0x56B4E9), eng::Color::Hex(0x009E73), eng::Color::Hex(0xF0E442),
      eng::Color::Hex(0x0072B2), eng::Color::Hex(0xD55E00), eng::Color::Hex(0xCC79A7)};
  return colours;
}

eng::UiParticleSystem* AddConfetti(eng::GameObject* go) {
  auto* confetti = go->AddComponent<eng::UiParticleSystem>();
  confetti->colors = SnakeColours();
  confetti->shapes = {{"UI/confetti_rect", {34, 17}}, {"UI/confetti_rect", {26, 13}}, {"UI/confetti_dot", {17, 17}}};
  return confetti;
}

// Rain from above the top edge over the whole screen, and two cannons in the lower corners that throw
// pieces up and inwards; all of it falls, spins and flutters down past the card.
void BuildConfetti(eng::GameObject* root) {
  eng::GameObject* vfx = ui::MakeRect(root, "ConfettiVfx", ui::Anchor::Stretch, {0, 0});
  eng::UiParticleSystem* rain = AddConfetti(vfx);
  rain->burstCount = 90;
  rain->emitCenter = {0.5f, 1.04f};
  rain->emitSize = {1.1f, 0.08f};
  rain->direction = -90;
  rain->spread = 50;
  rain->speedMin = 150;
  rain->speedMax = 450;
  rain->lifetime = 3.6f;

  const auto cannon = [vfx](const char* name, float x, float direction) {
    eng::GameObject* go = ui::MakeRect(vfx, name, ui::Anchor::Stretch, {0, 0});
    eng::UiParticleSystem* c = AddConfetti(go);
    c->burstCount = 55;
    c->emitCenter = {x, 0.2f};
    c->emitSize = {0.02f, 0.02f};
    c->direction = direction;
    c->spread = 24;
    c->speedMin = 1500;
    c->speedMax = 2500;
    c->drag = 1.9f;
    c->lifetime = 3.2f;
  };
  cannon("BurstLeft", 0.0f, 68);
  cannon("BurstRight", 1.0f, 112);
}

}  // namespace

WinUI* BuildWinScreen(eng::GameObject* canvas) {
  eng::GameObject* root = parts::HiddenPanel(canvas, "WinUI");
  parts::Dim(root);
  // The confetti flies behind the card, over the dim around it: never across the card's texts and
  // buttons (it never takes taps).
  BuildConfetti(root);

  eng::GameObject* content = ui::MakeRect(root, "Content", ui::Anchor::Center, kCardSize, {0, kCardY});
  parts::CardArt(content);
  const float top = kCardSize.y / 2;
  parts::CardText(content, "CurrentLevelText", "Level 1", 96, {0, top - 130}, {760, 120});
  parts::CardText(content, "Subtitle", "cleared!", 56, {0, top - 226}, {760, 80}, true, parts::kSuccess);

  eng::GameObject* reward = ui::MakeRect(content, "Reward", ui::Anchor::Stretch, {0, 0});
  // The coin and the reward side by side, meeting just right of the centre.
  eng::GameObject* value = ui::MakeRect(reward, "Value", ui::Anchor::Center, {600, 140}, {0, top - 360});
  parts::Icon(value, "Coin", "UI/coin", {-60, 0}, 120);
  eng::Text* amount = ui::MakeText(value, "rewardText", "40", 84, ui::Colors::CardText, ui::Anchor::Center, {240, 120},
                                   {130, 0});
  amount->alignment = eng::HAlign::Left;

  eng::GameObject* buttons = ui::MakeRect(reward, "Button", ui::Anchor::Stretch, {0, 0});
  eng::Button* next = parts::Pill(buttons, "NextBtn", "button_green", {0, top - 540});
  parts::Label(next->gameObject(), "Text", "Next +", 40, eng::HAlign::Right, 300);
  parts::Label(next->gameObject(), "rewardText", "40", 40, eng::HAlign::Left, 200);
  // The daily level's way on (its coins are paid at the clear): shown instead of "Next +".
  parts::Label(next->gameObject(), "DailyText", "Continue", 0, eng::HAlign::Center, 600)->gameObject()->SetActive(false);

  // The advert icon, "Watch x2 =" and the doubled reward read as one line centred on the button.
  eng::Button* dbl = parts::Pill(buttons, "DoubleBtn", "button_blue", {0, top - 730});
  // The daily level shows its streak where the advert offer stands on other levels.
  parts::CardText(content, "StreakText", "Streak: 1 day", 60, {0, top - 730}, {760, 90}, true, parts::kSuccess)
      ->gameObject()->SetActive(false);
  parts::Icon(dbl->gameObject(), "Icon", "UI/icon_advert", {-214, parts::kFaceLift}, 84);
  parts::Label(dbl->gameObject(), "Text", "Watch \u00D72 =", 138, eng::HAlign::Right, 320, false, 52);
  parts::Label(dbl->gameObject(), "rewardX2Text", "80", 152, eng::HAlign::Left, 140, false, 52);

  // The home button sits on the card's lower edge.
  eng::GameObject* topGroup = ui::MakeRect(root, "Top", ui::Anchor::Stretch, {0, 0});
  parts::Round(topGroup, "HomeBtn", "round_coral", "UI/icon_home", {0, kCardY - kCardSize.y / 2 + 10});


  // The card and the home button on its edge stay inside the safe area, off the banner strip.
  auto* fit = root->AddComponent<SafeAreaFit>();
  const float homeBottom = kCardY - kCardSize.y / 2 + 10 - parts::kRoundButton / 2;
  fit->design = {-kCardSize.x / 2, homeBottom, kCardSize.x, kCardY + kCardSize.y / 2 - homeBottom};
  for (eng::GameObject* go : {content, topGroup}) {
    auto* rect = go->GetComponent<eng::RectTransform>();
    fit->Add(rect, rect);
  }

  auto* win = root->AddComponent<WinUI>();
  win->canvasGroup = root->GetComponent<eng::CanvasGroup>();
  win->rectTransform = root->GetComponent<eng::RectTransform>();
  return win;
}

CoinUI* BuildCoinCounter(eng::GameObject* canvas) {
  eng::GameObject* root = parts::HiddenPanel(canvas, "CoinUI");
  eng::GameObject* topBar = ui::MakeRect(root, "Top", ui::Anchor::StretchTop, {0, 220});
  eng::GameObject* view = ui::MakeRect(topBar, "CurrencyView", ui::Anchor::TopLeft, {360, 112}, {40, -44});
  ui::AddSlicedArt(view, "panel_dark");
  parts::Icon(view, "Coin", "UI/coin", {-124, 0}, 92);
  eng::Text* value = ui::MakeText(view, "coinValueText", "0", 56, ui::Colors::White, ui::Anchor::Center, {200, 100},
                                  {30, 2});
  value->alignment = eng::HAlign::Left;
  // A finger-sized target around a small add badge at the pill's right end.
  eng::GameObject* plus = ui::MakeRect(view, "plus", ui::Anchor::Right, {132, 132}, {66 + 10, 0});
  auto* target = ui::AddImage(plus, eng::Color{1, 1, 1, 0}, "", 0, true);
  auto* button = plus->AddComponent<eng::Button>();
  button->targetGraphic = target;
  parts::Icon(plus, "Badge", "UI/badge_plus", {0, 0}, 72);

  auto* coins = root->AddComponent<CoinUI>();
  coins->canvasGroup = root->GetComponent<eng::CanvasGroup>();
  coins->rectTransform = root->GetComponent<eng::RectTransform>();
  return coins;
}

}  // namespace serpentine
