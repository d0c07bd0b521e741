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

namespace serpentine {

namespace {

using namespace demo_path_layout;

// The follower turns its objects as if their art faced -y; the game's segment art faces +y. Each chain
// object therefore carries its sprite on a child turned half round.
eng::SpriteRenderer* AddSegmentSprite(eng::Engine& engine, eng::GameObject* segment, const char* name,
                                      const std::shared_ptr<eng::Sprite>& sprite, int order) {
  eng::GameObject* art = engine.CreateGameObject(name, segment->transform());
  art->transform()->SetLocalRotation(180.0f);
  if (sprite && sprite->worldSize().x > 0) {
    const float scale = kSegmentSize / sprite->worldSize().x;
    art->transform()->SetLocalScale({scale, scale, 1});
  }
  auto* renderer = art->AddComponent<eng::SpriteRenderer>();
  renderer->sprite = sprite;
  renderer->sortingOrder = order;
  return renderer;
}

}  // namespace

void BuildDemoPathScene(eng::Engine& engine) {
  eng::GameObject* cameraObject = engine.CreateGameObject("Main Camera");
  cameraObject->transform()->SetPosition({0, 0, kCameraZ});
  auto* camera = cameraObject->AddComponent<eng::Camera>();
  camera->backgroundColor = eng::Color::Hex(kBackgroundColor);
  camera->orthographicSize = kCameraSize;
  cameraObject->AddComponent<BackgroundView>();

  eng::GameObject* pathObject = engine.CreateGameObject("DemoPath");
  auto* demo = pathObject->AddComponent<DemoPath>();

  eng::GameObject* waypointRoot = engine.CreateGameObject("Waypoints", pathObject->transform());
  const std::shared_ptr<eng::Sprite> handle =
      eng::Sprite::LoadSVG("Sprites/waypoint_handle", kWaypointSize, kWaypointSize);
  int index = 0;
  for (const eng::Vector2 p : kWaypoints) {
    eng::GameObject* w = engine.CreateGameObject("Waypoint_" + std::to_string(index++), waypointRoot->transform());
    w->transform()->SetPosition({p.x, p.y, 0});
    auto* renderer = w->AddComponent<eng::SpriteRenderer>();
    renderer->sprite = handle;
    renderer->sortingOrder = kWaypointSortingOrder;
    demo->AddWaypoint(w);
  }

  // The chain: head, body objects, tail, drawn head on top as the board draws its snakes.
  const SnakeTypeDatabase* types = SnakeTypeDatabase::Shipped();
  const SnakeTypeSO* look = types ? types->GetSnakeTypeByColorID(kColorId) : nullptr;
  const std::shared_ptr<eng::Sprite> none;
  eng::GameObject* snake = engine.CreateGameObject("Snake", pathObject->transform());
  int order = 2 * (kBodyCount + 2);
  eng::GameObject* head = engine.CreateGameObject("Head", snake->transform());
  AddSegmentSprite(engine, head, "Sprite", look ? look->headSprite : none, order--);
  demo->headObject = head;
  for (int i = 0; i < kBodyCount; ++i) {
    eng::GameObject* body = engine.CreateGameObject("Body_" + std::to_string(i), snake->transform());
    AddSegmentSprite(engine, body, "Sprite", look ? look->bodySprite : none, order--);
    demo->bodyObjects.emplace_back(body);
  }
  eng::GameObject* tail = engine.CreateGameObject("Tail", snake->transform());
  AddSegmentSprite(engine, tail, "Sprite", look ? look->tailSprite[0] : none, order--);
  AddSegmentSprite(engine, tail, "TailTip", look ? look->tailSprite[1] : none, order--);
  demo->tailObject = tail;

  // Lay the chain on the start of the path, tail on the first waypoint, every object one spacing apart;
  // the follower measures it there in its first frame.
  demo->segmentDistances.clear();
  for (int i = kBodyCount + 1; i >= 0; --i) demo->segmentDistances.push_back(demo->segmentSpacing * static_cast<float>(i));
  demo->UpdateAllSegments();
  demo->segmentDistances.clear();

  eng::GameObject* controllerObject = engine.CreateGameObject("DemoPathController");
  auto* controller = controllerObject->AddComponent<DemoPathController>();
  controller->demoPath = demo;
  controller->mainCamera = camera;
}

}  // namespace serpentine
