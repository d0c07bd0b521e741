#pragma once
// Short helpers for building screen layouts by code. Every number is in reference-canvas units
// (1080 x 1920 portrait, y up, origin at the lower left of the parent). Screens keep their own layout
// numbers in scenes/<Screen>Layout.cpp and build with these.
//
//   auto* canvas = ui::MakeCanvas(engine, "Canvas");
//   auto* card = ui::MakeRect(canvas, "Card", ui::Anchor::Center, {900, 1100});
//   ui::AddImage(card, ui::Colors::Card, "", 48);
//   ui::MakeText(card, "Title", "Paused", 80, ui::Colors::CardText, ui::Anchor::Top, {800, 120}, {0, -100});
//   auto* ok = ui::MakeButton(card, "Button", {480, 150}, {0, 120}, {ui::Colors::Primary, "Resume"});
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "Scripts/ScreenLayout.h"

namespace eng {
class Button;
class CanvasGroup;
class Engine;
class GameObject;
class Image;
class RectTransform;
class ScrollView;
class Text;
}  // namespace eng

namespace ui {

// Where a rectangle hangs in its parent: anchors and pivot together.
enum class Anchor {
  Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight,
  Stretch,        // fills the parent (size is then added to the parent's size; {0, 0} = same size)
  StretchTop,     // full width at the top (size.x added to the width)
  StretchBottom,  // full width at the bottom
};

// The game's interface colours.
namespace Colors {
inline constexpr eng::Color Card = eng::Color::Hex(0xF6F3EE);
inline constexpr eng::Color CardText = eng::Color::Hex(0x2B2D42);
inline constexpr eng::Color Primary = eng::Color::Hex(0x3DBB6B);
inline constexpr eng::Color Secondary = eng::Color::Hex(0x3D8BFF);
inline constexpr eng::Color Close = eng::Color::Hex(0xFF6B5E);
inline constexpr eng::Color Coin = eng::Color::Hex(0xFFC83D);
inline constexpr eng::Color Heart = eng::Color::Hex(0xFF4D5E);
inline constexpr eng::Color White = eng::Color::White();
inline constexpr eng::Color Dim{0, 0, 0, 0.55f};
}  // namespace Colors

// A screen-space canvas (reference 1080 x 1920, scaled by the screen's shorter side).
eng::GameObject* MakeCanvas(eng::Engine& engine, const std::string& name, int sortingOrder = 0);
// A child with a RectTransform placed by anchor, size and position (from the anchor point).
eng::GameObject* MakeRect(eng::GameObject* parent, const std::string& name, Anchor anchor, eng::Vector2 size,
                          eng::Vector2 pos = {0, 0});
void Place(eng::RectTransform* rt, Anchor anchor, eng::Vector2 size, eng::Vector2 pos = {0, 0});
// The same placement as a value, for a piece that sits elsewhere when the screen is turned.
RectPlacement Placement(Anchor anchor, eng::Vector2 size, eng::Vector2 pos = {0, 0});
// A full-screen panel root: a stretched rect with a canvas group (the panel's fade and input switch),
// not blocking and not interactable until the panel is shown.
eng::GameObject* MakePanel(eng::GameObject* parent, const std::string& name);

// An image on the object: a sprite path under Resources ("UI/card"), or a plain (rounded) rectangle.
eng::Image* AddImage(eng::GameObject* go, eng::Color color, const std::string& sprite = "", float cornerRadius = 0,
                     bool raycastTarget = false);
// A nine-sliced image: the art at spriteSize keeps its corners (border) while the middle stretches.
eng::Image* AddSliced(eng::GameObject* go, const std::string& sprite, eng::Vector2 spriteSize, eng::Borders border,
                      eng::Color color = eng::Color::White());

// A piece of the interface art with its slicing, from Resources/UI/nine_slice.json ("card", "button_green",
// "bar_fill" ...). ok is false (and a warning logged once) for a name the table lacks.
struct SlicedArt {
  bool ok = false;
  std::string sprite;   // "UI/card"
  eng::Vector2 size;    // native size, reference units
  eng::Borders border;  // corners kept
  eng::Borders face;    // where the visible face lies inside the picture
};
SlicedArt FindSlicedArt(const std::string& name, bool warnIfMissing = true);
// The named art, sliced (a plain rectangle in the colour when the table lacks it).
eng::Image* AddSlicedArt(eng::GameObject* go, const std::string& name, eng::Color color = eng::Color::White());

struct TextStyle {
  float size = 40;
  eng::Color color = Colors::CardText;
  bool bold = true;
  float outline = 0;
  eng::Color outlineColor{0, 0, 0, 0.35f};
};
// A text child filling a rect; alignment follows the anchor's horizontal side (centre by default).
eng::Text* MakeText(eng::GameObject* parent, const std::string& name, const std::string& text, float size,
                    eng::Color color, Anchor anchor = Anchor::Stretch, eng::Vector2 rectSize = {0, 0},
                    eng::Vector2 pos = {0, 0});
eng::Text* AddText(eng::GameObject* go, const std::string& text, const TextStyle& style);

struct ButtonStyle {
  eng::Color color = Colors::Primary;  // the rounded rectangle's colour; art is drawn untinted
  std::string label;           // "Text" child when not empty (white, bold, soft outline)
  std::string icon;            // "Icon" child sprite when not empty
  std::string sprite;          // the button's own art ("UI/button_green": sliced when the art table
                               // lists it); empty: a rounded rectangle
  float cornerRadius = 40;
  float labelSize = 52;
  eng::Vector2 iconSize{96, 96};
  eng::Vector2 iconPos{0, 0};  // from the button's centre
  eng::Vector2 labelPos{0, 0};
};
// A button child: image (the ray-cast target), Button, optional "Icon" and "Text" children.
eng::Button* MakeButton(eng::GameObject* parent, const std::string& name, eng::Vector2 size, eng::Vector2 pos,
                        const ButtonStyle& style, Anchor anchor = Anchor::Center);

// A vertical scroll view: "name" (mask, ray-cast background) / "Viewport" / "Content" (top-anchored,
// contentHeight tall).
eng::ScrollView* MakeScrollView(eng::GameObject* parent, const std::string& name, Anchor anchor, eng::Vector2 size,
                                eng::Vector2 pos, float contentHeight);

}  // namespace ui
