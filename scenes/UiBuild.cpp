/*
 * Turns short calls into interface objects: each Make helper creates a game object, places its
 * RectTransform and adds the components it needs, while the Add helpers put one component on an
 * object that already exists. Placement goes through a single table from Anchor to anchor points
 * and pivot, so rects, panels, texts, buttons and scroll views follow the same rules. Sliced art
 * is looked up in a JSON table that is kept between calls, and a missing entry falls back to a
 * simpler image. Children are created in the current engine's tree, so an engine must be current
 * before they are built; MakeCanvas is handed its engine instead.
 */
#include "UiBuild.h"

#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/Json.h"
#include "engine/storage/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace ui {

namespace {

struct AnchorSpec {
  eng::Vector2 min, max, pivot;
};

// For a single-point anchor the pivot equals the anchor, so a position is the gap between matching
// edges or corners: Top with {0, -36} puts the rect's top edge 36 below the parent's top.
AnchorSpec Spec(Anchor a) {
  switch (a) {
    case Anchor::Center: return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    case Anchor::Top: return {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}};
    case Anchor::Bottom: return {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}};
    case Anchor::Left: return {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}};
    case Anchor::Right: return {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}};
    case Anchor::TopLeft: return {{0, 1}, {0, 1}, {0, 1}};
    case Anchor::TopRight: return {{1, 1}, {1, 1}, {1, 1}};
    case Anchor::BottomLeft: return {{0, 0}, {0, 0}, {0, 0}};
    case Anchor::BottomRight: return {{1, 0}, {1, 0}, {1, 0}};
    // Where min and max differ, the size on that axis is added to the parent's: {8, 8} here gives
    // a rect 4 larger on each side, because the pivot is central.
    case Anchor::Stretch: return {{0, 0}, {1, 1}, {0.5f, 0.5f}};
    case Anchor::StretchTop: return {{0, 1}, {1, 1}, {0.5f, 1}};
    case Anchor::StretchBottom: return {{0, 0}, {1, 0}, {0.5f, 0}};
  }
  // Every enumerator returns above; this covers a value cast from outside the enum and gives the
  // function a return on all paths.
  return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
}

// Reuses a rect that is already there, so adding an image or text keeps the placement the object
// was given.
eng::RectTransform* RectOf(eng::GameObject* go) {
  auto* rt = go->GetComponent<eng::RectTransform>();
  return rt ? rt : go->AddComponent<eng::RectTransform>();
}

}  // namespace

eng::GameObject* MakeCanvas(eng::Engine& engine, const std::string& name, int sortingOrder) {
  eng::GameObject* go = engine.tree().CreateGameObject(name);
  RectOf(go)->Stretch();
  auto* canvas = go->AddComponent<eng::Canvas>();
  canvas->sortingOrder = sortingOrder;
  canvas->scaleByShorterSide = true;
  return go;
}

// Overwrites anchors, pivot, size and position together. A caller that wants another pivot must
// set it afterwards, and the same position then refers to the new pivot, as BuildToast does to
// place its pill by the centre.
void Place(eng::RectTransform* rt, Anchor anchor, eng::Vector2 size, eng::Vector2 pos) {
  AnchorSpec s = Spec(anchor);
  rt->anchorMin = s.min;
  rt->anchorMax = s.max;
  rt->pivot = s.pivot;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
}

// Position comes before size in the returned value, the reverse of the parameters. Both are
// Vector2, so a swap would still compile.
RectPlacement Placement(Anchor anchor, eng::Vector2 size, eng::Vector2 pos) {
  AnchorSpec s = Spec(anchor);
  return {s.min, s.max, s.pivot, pos, size};
}

eng::GameObject* MakeRect(eng::GameObject* parent, const std::string& name, Anchor anchor, eng::Vector2 size,
                          eng::Vector2 pos) {
  eng::GameObject* go = eng::Engine::Current().tree().CreateGameObject(name, parent ? parent->transform() : nullptr);
  Place(RectOf(go), anchor, size, pos);
  return go;
}

eng::GameObject* MakePanel(eng::GameObject* parent, const std::string& name) {
  eng::GameObject* go = MakeRect(parent, name, Anchor::Stretch, {0, 0});
  // A panel starts invisible; it also starts inert, so an unseen screen never swallows a tap. Show
  // turns both switches on.
  auto* group = go->AddComponent<eng::CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;
  return go;
}

eng::Image* AddImage(eng::GameObject* go, eng::Color color, const std::string& sprite, float cornerRadius,
                     bool raycastTarget) {
  RectOf(go);
  auto* img = go->AddComponent<eng::Image>();
  img->color = color;
  img->sprite = sprite;
  img->cornerRadius = cornerRadius;
  img->raycastTarget = raycastTarget;
  return img;
}

eng::Image* AddSliced(eng::GameObject* go, const std::string& sprite, eng::Vector2 spriteSize, eng::Borders border,
                      eng::Color color) {
  eng::Image* img = AddImage(go, color, sprite);
  img->type = eng::ImageType::Sliced;
  img->spriteSize = spriteSize;
  img->border = border;
  return img;
}

// The parsed table lives in statics and is read again only when the resource root changes, as when
// tests switch to a temporary folder. Edits to the file under the same root are not picked up.
SlicedArt FindSlicedArt(const std::string& name, bool warnIfMissing) {
  static std::string loadedRoot;
  static std::optional<eng::json::Json> table;
  if (!table || loadedRoot != eng::Resources::Root()) {
    loadedRoot = eng::Resources::Root();
    table.reset();
    // Stays empty when the text could not be loaded at all, so the warning then ends without a
    // reason.
    std::string why;
    if (auto text = eng::Resources::LoadText("UI/nine_slice")) table = eng::json::Parse(*text, &why);
    if (!table) {
      eng::Log::Warning("Interface art table UI/nine_slice cannot be read{0}", why.empty() ? "" : ": " + why);
      // An empty table stands in after a failure, so later calls under this root neither retry the
      // file nor repeat this warning; each name simply counts as missing.
      table = eng::json::Json::object();
    }
  }
  SlicedArt art;
  auto it = table->find(name);
  if (it == table->end() || !it->is_object()) {
    if (warnIfMissing) eng::Log::Warning("Interface art {0} is not in UI/nine_slice", name);
    return art;
  }
  // A side left out of the entry counts as 0.
  auto edges = [](const eng::json::Json& j, const char* key) {
    eng::Borders b;
    auto e = j.find(key);
    if (e == j.end() || !e->is_object()) return b;
    b.left = e->value("left", 0.0f);
    b.top = e->value("top", 0.0f);
    b.right = e->value("right", 0.0f);
    b.bottom = e->value("bottom", 0.0f);
    return b;
  };
  const eng::json::Json& j = *it;
  auto size = j.find("size");
  if (size != j.end() && size->is_array() && size->size() == 2 && (*size)[0].is_number() && (*size)[1].is_number())
    art.size = {(*size)[0].get<float>(), (*size)[1].get<float>()};
  art.border = edges(j, "border");
  art.face = edges(j, "face");
  art.sprite = "UI/" + name;
  // Being listed is not enough: a size of [96, 0] leaves ok false even though sprite is filled in,
  // so callers must test ok.
  art.ok = art.size.x > 0 && art.size.y > 0;
  return art;
}

eng::Image* AddSlicedArt(eng::GameObject* go, const std::string& name, eng::Color color) {
  SlicedArt art = FindSlicedArt(name);
  if (!art.ok) return AddImage(go, color);
  return AddSliced(go, art.sprite, art.size, art.border, color);
}

eng::Text* AddText(eng::GameObject* go, const std::string& text, const TextStyle& style) {
  RectOf(go);
  auto* t = go->AddComponent<eng::Text>();
  t->text = text;
  t->fontSize = style.size;
  t->color = style.color;
  t->bold = style.bold;
  t->outlineWidth = style.outline;
  t->outlineColor = style.outlineColor;
  return t;
}

// Only size and colour are passed on; the other TextStyle defaults apply, so the text is bold and
// has no outline.
eng::Text* MakeText(eng::GameObject* parent, const std::string& name, const std::string& text, float size,
                    eng::Color color, Anchor anchor, eng::Vector2 rectSize, eng::Vector2 pos) {
  eng::GameObject* go = MakeRect(parent, name, anchor, rectSize, pos);
  TextStyle style;
  style.size = size;
  style.color = color;
  eng::Text* t = AddText(go, text, style);
  switch (anchor) {
    case Anchor::Left:
    case Anchor::TopLeft:
    case Anchor::BottomLeft: t->alignment = eng::HAlign::Left; break;
    case Anchor::Right:
    case Anchor::TopRight:
    case Anchor::BottomRight: t->alignment = eng::HAlign::Right; break;
    default: t->alignment = eng::HAlign::Center; break;
  }
  return t;
}

eng::Button* MakeButton(eng::GameObject* parent, const std::string& name, eng::Vector2 size, eng::Vector2 pos,
                        const ButtonStyle& style, Anchor anchor) {
  eng::GameObject* go = MakeRect(parent, name, anchor, size, pos);
  eng::Image* bg = nullptr;
  // The table is keyed without the folder: "UI/button_green" becomes "button_green". A path that
  // does not start with "UI/" gives an empty name and skips the lookup.
  const std::string artName = style.sprite.rfind("UI/", 0) == 0 ? style.sprite.substr(3) : "";
  // No warning here, since art outside the table is a normal case: the picture is then drawn
  // unsliced.
  SlicedArt art = artName.empty() ? SlicedArt{} : FindSlicedArt(artName, false);
  if (art.ok)
    bg = AddSliced(go, art.sprite, art.size, art.border);
  else if (!style.sprite.empty())
    bg = AddImage(go, Colors::White, style.sprite);
  else
    bg = AddImage(go, style.color, "", style.cornerRadius);
  // AddImage leaves ray casts off by default, and the button needs its background to receive taps.
  bg->raycastTarget = true;
  auto* button = go->AddComponent<eng::Button>();
  button->targetGraphic = bg;
  if (!style.icon.empty()) {
    eng::GameObject* icon = MakeRect(go, "Icon", Anchor::Center, style.iconSize, style.iconPos);
    eng::Image* img = AddImage(icon, Colors::White, style.icon);
    img->preserveAspect = true;
  }
  if (!style.label.empty()) {
    // Keeps 12 free at each side: on a button 480 wide the label gets 456.
    eng::GameObject* label = MakeRect(go, "Text", Anchor::Stretch, {-24, 0}, style.labelPos);
    TextStyle ts;
    ts.size = style.labelSize;
    ts.color = Colors::White;
    ts.outline = 3;
    AddText(label, style.label, ts)->wrap = false;
  }
  return button;
}

eng::ScrollView* MakeScrollView(eng::GameObject* parent, const std::string& name, Anchor anchor, eng::Vector2 size,
                                eng::Vector2 pos, float contentHeight) {
  eng::GameObject* root = MakeRect(parent, name, anchor, size, pos);
  // A clear background that takes ray casts, so a drag anywhere in the view scrolls it.
  AddImage(root, eng::Color{1, 1, 1, 0}, "", 0, true);
  eng::GameObject* viewport = MakeRect(root, "Viewport", Anchor::Stretch, {0, 0});
  viewport->AddComponent<eng::RectMask>();
  // Hung from the top edge with its pivot there, so a later change of height extends the content
  // downwards and leaves its top in place.
  eng::GameObject* content = MakeRect(viewport, "Content", Anchor::StretchTop, {0, contentHeight});
  auto* view = root->AddComponent<eng::ScrollView>();
  view->viewport = viewport->GetComponent<eng::RectTransform>();
  view->content = content->GetComponent<eng::RectTransform>();
  return view;
}

}  // namespace ui
