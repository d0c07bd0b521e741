#include "RescueLayouts.h"

#include <string>

#include "Scripts/CoinOfferUI.h"
#include "Scripts/LevelFailUI.h"
#include "Scripts/LifeOutUI.h"
#include "Scripts/MoreHintUI.h"
#include "Scripts/TimeOutUI.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "Scripts/ScreenLayout.h"
#include "scenes/ScreenParts.h"
#include "scenes/UiBuild.h"

namespace serpentine {

namespace {

constexpr eng::Vector2 kCardSize{840, 1040};
// The coin counter shows at the top left while a rescue is offered, where the HUD has its pause button
// and level card. A strip of the night background under the dim covers the HUD's top bar meanwhile, so
// the counter never sits on top of them; dimmed with everything else it meets the background unseen.
constexpr float kHudCoverHeight = 212;
constexpr eng::Color kHudCover = eng::Color::Hex(0x262C49);

// What differs between the three rescue offers; the shape is shared.
struct RescueLook {
  const char* name;         // the popup's object
  const char* title;
  const char* reasonName;   // the picture under "Reason"
  const char* reasonArt;
  const char* message;
  const char* adName;       // the children the popup looks up
  const char* coinName;
  const char* adReward;     // what the advertisement gives, on its button
};

// Root (dim overlay, taps stop here) / "Content" (grows in; the popup's scale target) / "Board" (the card)
// with the title, the reason picture, one sentence, the two offers under "Button" and the round close
// button at the top right. Returns the root; the card's rect is the popup's rect transform.
template <class Popup>
Popup* BuildRescue(eng::GameObject* canvas, const RescueLook& look) {
  eng::GameObject* root = parts::HiddenPanel(canvas, look.name);
  ui::AddImage(ui::MakeRect(root, "HudCover", ui::Anchor::StretchTop, {0, kHudCoverHeight}), kHudCover);
  parts::Dim(root);
  eng::GameObject* content = ui::MakeRect(root, "Content", ui::Anchor::Center, kCardSize, {0, 20});
  eng::GameObject* board = ui::MakeRect(content, "Board", ui::Anchor::Stretch, {0, 0});
  parts::CardArt(board);
  const float top = kCardSize.y / 2;
  parts::CardText(board, "Title", look.title, 84, {0, top - 120}, {640, 110});
  eng::GameObject* reason = ui::MakeRect(board, "Reason", ui::Anchor::Center, {220, 220}, {0, top - 300});
  parts::Icon(reason, look.reasonName, look.reasonArt, {0, 0}, 200);
  eng::Text* message = parts::CardText(board, "Message", look.message, 44, {0, top - 490}, {660, 130}, false);
  message->lineSpacing = 1.1f;

  eng::GameObject* buttons = ui::MakeRect(board, "Button", ui::Anchor::Stretch, {0, 0});
  eng::Button* coin = parts::Pill(buttons, look.coinName, "button_gold", {0, -150});
  parts::Icon(coin->gameObject(), "Icon", "UI/coin", {-50, parts::kFaceLift}, 92);
  parts::Label(coin->gameObject(), "Text", "300", 10, eng::HAlign::Left, 240, true, 60);
  eng::Button* ad = parts::Pill(buttons, look.adName, "button_blue", {0, -340});
  parts::Icon(ad->gameObject(), "Icon", "UI/icon_advert", {-90, parts::kFaceLift}, 88);
  parts::Label(ad->gameObject(), "Text", look.adReward, -30, eng::HAlign::Left, 330, false, 56);

  eng::Button* close = parts::Round(board, "Close", "close", "", {0, 0}, parts::kRoundButton);
  ui::Place(close->GetComponent<eng::RectTransform>(), ui::Anchor::TopRight, {parts::kRoundButton, parts::kRoundButton},
            {36, 36});

  // The card and its close button stay inside the safe area; the card's own scale is the grow tween, so
  // the board inside it shrinks when the area is shorter than the card.
  auto* fit = root->AddComponent<SafeAreaFit>();
  fit->design = {-kCardSize.x / 2 - 36, 20 - top, kCardSize.x + 72, kCardSize.y + 36};
  fit->Add(content->GetComponent<eng::RectTransform>(), board->GetComponent<eng::RectTransform>());

  auto* popup = root->AddComponent<Popup>();
  popup->canvasGroup = root->GetComponent<eng::CanvasGroup>();
  popup->rectTransform = content->GetComponent<eng::RectTransform>();
  return popup;
}

}  // namespace

LifeOutUI* BuildLifeOutPopup(eng::GameObject* canvas) {
  return BuildRescue<LifeOutUI>(canvas, {"LifeOutUI", "Out of lives", "Heart", "UI/heart_empty",
                                         "Get all three lives back and keep playing this level.", "Ad", "Coin",
                                         "+1 life"});
}

TimeOutUI* BuildTimeOutPopup(eng::GameObject* canvas) {
  return BuildRescue<TimeOutUI>(canvas, {"TimeOutUI", "Out of time", "Clock", "UI/clock",
                                         "Buy 45 more seconds to finish this level.", "AdBtn", "CoinBtn", "+15 s"});
}

MoreHintUI* BuildMoreHintPopup(eng::GameObject* canvas) {
  return BuildRescue<MoreHintUI>(canvas, {"MoreHintUI", "More hints", "Bulb", "UI/hint_bulb",
                                          "Three hints, each showing a snake that can get out now.", "Ad", "Coin",
                                          "+1 hint"});
}

LevelFailUI* BuildLevelFailPopup(eng::GameObject* canvas) {
  eng::GameObject* root = parts::HiddenPanel(canvas, "LevelFailUI");
  parts::Dim(root);
  const eng::Vector2 card{840, 820};
  eng::GameObject* content = ui::MakeRect(root, "Content", ui::Anchor::Center, card, {0, 20});
  parts::CardArt(content);
  const float top = card.y / 2;
  parts::CardText(content, "Title", "Level failed", 84, {0, top - 120}, {700, 110});

  eng::GameObject* reason = ui::MakeRect(content, "Reason", ui::Anchor::Center, {700, 320}, {0, top - 360});
  const auto mode = [reason](const char* name, const char* art, const char* text) {
    eng::GameObject* go = ui::MakeRect(reason, name, ui::Anchor::Stretch, {0, 0});
    parts::Icon(go, "Icon", art, {0, 60}, 180);
    parts::CardText(go, "Text", text, 52, {0, -100}, {660, 80}, true, ui::Colors::Close);
    return go;
  };
  mode("OutOfHeart", "UI/heart_empty", "Out of lives");
  mode("OutOfTime", "UI/clock", "Out of time");

  eng::GameObject* buttons = ui::MakeRect(content, "Button", ui::Anchor::Stretch, {0, 0});
  eng::Button* restart = parts::Pill(buttons, "RestartBtn", "button_green", {0, -top + 150});
  parts::Icon(restart->gameObject(), "Icon", "UI/icon_replay", {-150, parts::kFaceLift}, 84);
  parts::Label(restart->gameObject(), "Text", "Try again", -90, eng::HAlign::Left, 360);

  // The card fits any safe area; it only moves off the banner strip.
  auto* fit = root->AddComponent<SafeAreaFit>();
  fit->design = {-card.x / 2, 20 - top, card.x, card.y};
  fit->Add(content->GetComponent<eng::RectTransform>(), nullptr);

  auto* fail = root->AddComponent<LevelFailUI>();
  fail->canvasGroup = root->GetComponent<eng::CanvasGroup>();
  fail->rectTransform = content->GetComponent<eng::RectTransform>();
  return fail;
}

CoinOfferUI* BuildCoinOfferPopup(eng::GameObject* canvas) {
  eng::GameObject* root = parts::HiddenPanel(canvas, "CoinOfferUI");
  parts::Dim(root);
  const eng::Vector2 card{840, 820};
  eng::GameObject* content = ui::MakeRect(root, "Content", ui::Anchor::Center, card, {0, 20});
  eng::GameObject* board = ui::MakeRect(content, "Board", ui::Anchor::Stretch, {0, 0});
  parts::CardArt(board);
  const float top = card.y / 2;
  parts::CardText(board, "Title", "Free coins", 84, {0, top - 120}, {640, 110});
  eng::GameObject* reason = ui::MakeRect(board, "Reason", ui::Anchor::Center, {220, 220}, {0, top - 300});
  parts::Icon(reason, "Coin", "UI/coin", {0, 0}, 180);
  parts::CardText(board, "Message", "Watch an advert for 50 coins", 48, {0, top - 480}, {660, 90}, false);

  eng::GameObject* buttons = ui::MakeRect(board, "Button", ui::Anchor::Stretch, {0, 0});
  eng::Button* ad = parts::Pill(buttons, "Ad", "button_blue", {0, -top + 150});
  parts::Icon(ad->gameObject(), "Icon", "UI/icon_advert", {-90, parts::kFaceLift}, 88);
  parts::Label(ad->gameObject(), "Text", "+50", -30, eng::HAlign::Left, 330, false, 56);

  eng::Button* close = parts::Round(board, "Close", "close", "", {0, 0}, parts::kRoundButton);
  ui::Place(close->GetComponent<eng::RectTransform>(), ui::Anchor::TopRight, {parts::kRoundButton, parts::kRoundButton},
            {36, 36});

  // As the rescue offers: inside the safe area, off the banner strip.
  auto* fit = root->AddComponent<SafeAreaFit>();
  fit->design = {-card.x / 2 - 36, 20 - top, card.x + 72, card.y + 36};
  fit->Add(content->GetComponent<eng::RectTransform>(), board->GetComponent<eng::RectTransform>());

  auto* offer = root->AddComponent<CoinOfferUI>();
  offer->canvasGroup = root->GetComponent<eng::CanvasGroup>();
  offer->rectTransform = content->GetComponent<eng::RectTransform>();
  return offer;
}

}  // namespace serpentine
