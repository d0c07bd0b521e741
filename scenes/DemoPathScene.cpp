/*
 * Builds the waypoint follower's scene in one pass, in an order that matters. The camera and
 * waypoints come first, then the snake chain, which is placed along the path those waypoints form.
 * The controller follows, wired to the follower and the camera, and last the buttons, whose clicks
 * call the controller's handlers. If the snake's colour type can't be found, the chain is still
 * built, with renderers that have no sprite.
 */
#include "DemoPathScene.h"

#include <memory>
#include <string>
#include <vector>

#include "Scripts/BackgroundView.h"
#include "Scripts/SnakeMovementLib/DemoPath.h"
#include "Scripts/SnakeMovementLib/DemoPathController.h"
#include "Scripts/SnakeTypeDatabase.h"
#include "Scripts/SnakeTypeSO.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/UiBuild.h"

namespace serpentine {

namespace {

using namespace demo_path_layout;

// The follower turns its objects as if their art faced -y; the game's segment art faces +y. Each chain
// object therefore carries its sprite on a child turned half round.
eng::SpriteRenderer* AddSegmentSprite(eng::Engine& engine, eng::GameObject* segment, const char* name,
                                      const std::shared_ptr<eng::Sprite>& sprite, int order) {
  eng::GameObject* art = engine.tree().CreateGameObject(name, segment->transform());
  art->transform()->SetLocalRotation(180.0f);
  // Scales by width, the height following in proportion: art 0.8 units wide gets 1.2 / 0.8 = 1.5.
  // The check avoids a missing sprite and a division by zero.
  if (sprite && sprite->worldSize().x > 0) {
    const float scale = kSegmentSize / sprite->worldSize().x;
    art->transform()->SetLocalScale({scale, scale, 1});
  }
  auto* renderer = art->AddComponent<eng::SpriteRenderer>();
  renderer->sprite = sprite;
  renderer->sortingOrder = order;
  return renderer;
}

// A pill button in the game's interface art, its label on the pill's face.
eng::Button* MakePill(eng::GameObject* bar, const char* label, const char* art, float x) {
  // The label also names the button's object, so changing its wording changes the path, such as
  // "Canvas/ButtonBar/Start", that scripts use to find it.
  ui::ButtonStyle style;
  style.color = ui::Colors::White;
  style.sprite = art;
  style.label = label;
  style.labelSize = kButtonLabelSize;
  style.labelPos = {0, kButtonLabelLift};
  eng::Button* button = ui::MakeButton(bar, label, kButtonSize, {x, 0}, style);
  if (auto* image = button->gameObject()->GetComponent<eng::Image>()) {
    // Slicing keeps the round ends undistorted. Of the 300 units of art, 70 at each end keep their
    // width, and the middle 160 are squeezed into the 60 left on a 200 wide button.
    image->type = eng::ImageType::Sliced;
    image->spriteSize = kPillArtSize;
    image->border = {kPillBorder, 0, kPillBorder, 0};
  }
  return button;
}

// Expects a controller that already exists: it receives the button bar here and is the target of
// the five click listeners.
void BuildInterface(eng::Engine& engine, DemoPathController* controller) {
  eng::GameObject* canvas = ui::MakeCanvas(engine, "Canvas");
  ui::MakeText(canvas, "Help", "Drag the waypoints, then press Start", kHelpTextSize, kHelpColor, ui::Anchor::Top,
               kHelpSize, {0, -kHelpTop});
  eng::GameObject* bar = ui::MakeRect(canvas, "ButtonBar", ui::Anchor::Bottom, kBarSize, {0, kBarBottom});
  controller->buttonBar = bar->GetComponent<eng::RectTransform>();

  // The listeners hold this reference rather than the raw pointer, so a click that comes after the
  // controller is gone finds null and does nothing.
  const eng::Ref<DemoPathController> c = controller;
  struct Entry {
    const char* label;
    const char* art;
    void (DemoPathController::*handler)();
    bool darkLabel;
  };
  const Entry entries[] = {
      {"Start", "UI/button_green", &DemoPathController::OnStartButtonClicked, false},
      {"Back", "UI/button_blue", &DemoPathController::OnBackButtonClicked, false},
      {"Stop", "UI/button_coral", &DemoPathController::OnStopButtonClicked, false},
      {"Reset", "UI/button_blue", &DemoPathController::OnResetButtonClicked, false},
      {"Random", "UI/button_gold", &DemoPathController::OnRandomButtonClicked, true},
  };
  // Centres five buttons on the bar: -424, -212, 0, 212 and 424. The outer edges reach 524 either
  // side, inside the bar's half width of 540, with gaps of 12 between buttons.
  float x = -2 * kButtonStep;
  for (const Entry& e : entries) {
    eng::Button* button = MakePill(bar, e.label, e.art, x);
    // Dark lettering goes without the outline. A button with no "Text" child keeps its styling as
    // made.
    if (e.darkLabel)
      if (eng::Transform* label = button->transform()->Find("Text"))
        if (auto* text = label->gameObject()->GetComponent<eng::Text>()) {
          text->color = kGoldLabelColor;
          text->outlineWidth = 0;
        }
    // The handler is copied into the listener because the table of entries is gone once this
    // function returns.
    button->onClick.AddListener([c, handler = e.handler] {
      if (DemoPathController* target = c.get()) (target->*handler)();
    });
    x += kButtonStep;
  }
}

}  // namespace

void BuildDemoPathScene(eng::Engine& engine) {
  eng::GameObject* cameraObject = engine.tree().CreateGameObject("Main Camera");
  cameraObject->transform()->SetPosition({0, 0, kCameraZ});
  auto* camera = cameraObject->AddComponent<eng::Camera>();
  camera->backgroundColor = eng::Color::Hex(kBackgroundColor);
  camera->orthographicSize = kCameraSize;
  cameraObject->AddComponent<BackgroundView>();

  eng::GameObject* pathObject = engine.tree().CreateGameObject("DemoPath");
  // The follower is filled in piece by piece below: waypoints, head, body objects, then tail. They
  // must all be in place before the segments are laid out.
  auto* demo = pathObject->AddComponent<DemoPath>();

  eng::GameObject* waypointRoot = engine.tree().CreateGameObject("Waypoints", pathObject->transform());
  // One sprite is loaded and shared by all the waypoints.
  const std::shared_ptr<eng::Sprite> handle =
      eng::Sprite::LoadSVG("Sprites/waypoint_handle", kWaypointSize, kWaypointSize);
  int index = 0;
  // The waypoints are added in table order, tail end first, and named Waypoint_0 to Waypoint_5.
  for (const eng::Vector2 p : kWaypoints) {
    eng::GameObject* w =
        engine.tree().CreateGameObject("Waypoint_" + std::to_string(index++), waypointRoot->transform());
    w->transform()->SetPosition({p.x, p.y, 0});
    auto* renderer = w->AddComponent<eng::SpriteRenderer>();
    renderer->sprite = handle;
    renderer->sortingOrder = kWaypointSortingOrder;
    demo->AddWaypoint(w);
  }

  // The chain: head, body objects, tail, drawn head on top as the board draws its snakes.
  SnakeTypeDatabase* types = SnakeTypeDatabase::Shipped();
  // Comes before the colour type's sprites are read below, so that they are there to hand to the
  // renderers.
  if (types) types->EnsureSprites();
  const SnakeTypeSO* look = types ? types->GetSnakeTypeByColorID(kColorId) : nullptr;
  const std::shared_ptr<eng::Sprite> none;
  eng::GameObject* snake = engine.tree().CreateGameObject("Snake", pathObject->transform());
  // Counts down as the chain is built, so each piece is drawn over the one behind it. With ten
  // body objects it starts at 24 for the head, gives the body 23 to 14, the tail 13 and its tip
  // 12, all above the waypoints at -10.
  int order = 2 * (kBodyCount + 2);
  eng::GameObject* head = engine.tree().CreateGameObject("Head", snake->transform());
  AddSegmentSprite(engine, head, "Sprite", look ? look->headSprite : none, order--);
  demo->headObject = head;
  for (int i = 0; i < kBodyCount; ++i) {
    eng::GameObject* body = engine.tree().CreateGameObject("Body_" + std::to_string(i), snake->transform());
    AddSegmentSprite(engine, body, "Sprite", look ? look->bodySprite : none, order--);
    demo->bodyObjects.emplace_back(body);
  }
  eng::GameObject* tail = engine.tree().CreateGameObject("Tail", snake->transform());
  // The tail is two sprites on one object, so they move and turn together, the tip drawn beneath.
  AddSegmentSprite(engine, tail, "Sprite", look ? look->tailSprite[0] : none, order--);
  AddSegmentSprite(engine, tail, "TailTip", look ? look->tailSprite[1] : none, order--);
  demo->tailObject = tail;

  // Lay the chain on the start of the path, tail on the first waypoint, every object one spacing apart;
  // the follower measures it there in its first frame.
  demo->segmentDistances.clear();
  // Distances run along the path from the first waypoint, in the order head, body, tail: 11
  // spacings for the head, 10 to 1 for the body and 0 for the tail. That makes twelve entries for
  // twelve objects.
  for (int i = kBodyCount + 1; i >= 0; --i) demo->segmentDistances.push_back(demo->segmentSpacing * static_cast<float>(i));
  demo->UpdateAllSegments();
  // Only the positions just set are kept; the distances used to reach them are dropped.
  demo->segmentDistances.clear();

  eng::GameObject* controllerObject = engine.tree().CreateGameObject("DemoPathController");
  auto* controller = controllerObject->AddComponent<DemoPathController>();
  // Both links are set before the interface is built, so the controller is complete by the time
  // its buttons exist.
  controller->demoPath = demo;
  controller->mainCamera = camera;
  BuildInterface(engine, controller);
}

}  // namespace serpentine
