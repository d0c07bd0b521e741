#pragma once
// Pieces the win screen, the coin counter and the popups are built from: a hidden panel root that takes
// no taps until shown, the dim overlay, the card, the pill and round buttons of the interface art, and a
// label or icon set on a button. Numbers are reference-canvas units (1080 x 1920).
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

namespace eng {
class Button;
class CanvasGroup;
class GameObject;
class Text;
}  // namespace eng

namespace serpentine::parts {

inline constexpr float kPillWidth = 680;
inline constexpr float kPillHeight = 160;  // the art's native height; the face is 132 of it
inline constexpr float kRoundButton = 160;
inline constexpr float kFaceLift = 8;      // labels and icons sit this far above the picture's centre
inline constexpr eng::Color kLabelOutline{0, 0, 0, 0.28f};
inline constexpr eng::Color kGoldLabelOutline = eng::Color::Hex(0x8A5A00);
inline constexpr eng::Color kSuccess = eng::Color::Hex(0x2FA45A);

// A full-screen panel root, hidden and inert until its screen shows it (a hidden screen takes no taps).
eng::GameObject* HiddenPanel(eng::GameObject* canvas, const std::string& name);
// The dim overlay behind a popup; it takes taps so nothing under it is pressed.
eng::GameObject* Dim(eng::GameObject* parent);
// The off-white card art filling the object.
void CardArt(eng::GameObject* go);

// A pill button of the interface art ("button_green", "button_blue", "button_gold" ...), no label.
eng::Button* Pill(eng::GameObject* parent, const std::string& name, const std::string& art, eng::Vector2 pos,
                  float width = kPillWidth);
// A round button: base art ("round_coral", "close") with an optional white icon on its face.
eng::Button* Round(eng::GameObject* parent, const std::string& name, const std::string& art,
                   const std::string& icon, eng::Vector2 pos, float size = kRoundButton);
// A white label on a button's face, centred on x (from the face's centre), aligned as given.
eng::Text* Label(eng::GameObject* button, const std::string& name, const std::string& text, float x,
                 eng::HAlign align, float width, bool gold = false, float size = 56);
// An icon on a button's face (or on a card), centred at pos.
eng::GameObject* Icon(eng::GameObject* parent, const std::string& name, const std::string& sprite, eng::Vector2 pos,
                      float size);
// A text on a card in the card's text colour.
eng::Text* CardText(eng::GameObject* parent, const std::string& name, const std::string& text, float size,
                    eng::Vector2 pos, eng::Vector2 rect, bool bold = true, eng::Color color = eng::Color::Hex(0x2B2D42));

}  // namespace serpentine::parts
