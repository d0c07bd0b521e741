#include "SnakeTemplates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace serpentine {

namespace {

// Colour type whose art the templates carry: the neutral grey.
constexpr int kTemplateColorId = 8;
constexpr float kMoveOutDelta = 0.5f;

std::string SnakeArt(const char* kind, int colorId) {
  return std::string("Sprites/Snakes/") + kind + "_" + std::to_string(colorId);
}

constexpr const char* kHintMarkerSprite = "Sprites/hint_marker";
constexpr const char* kSparkSprite = "Sprites/Snakes/spark";
constexpr float kSparkSize = 0.16f;

// The hint marker: an inactive glow ring under the segment, drawn below every snake so that on a hinted
// snake the rings merge into one bright outline.
eng::GameObject* AddHintMarker(eng::Engine& engine, eng::GameObject* segment) {
  eng::GameObject* marker = engine.tree().CreateGameObject("HintMarker", segment->transform());
  auto* sr = marker->AddComponent<eng::SpriteRenderer>();
  sr->sprite = eng::Sprite::LoadSVG(kHintMarkerSprite, kHintMarkerSize, kHintMarkerSize);
  sr->sortingOrder = 0;
  marker->SetActive(false);
  return marker;
}

eng::GameObject* MakeSegment(eng::Engine& engine, const char* name, SegmentType kind) {
  eng::GameObject* go = engine.tree().CreateTemplate(name);
  auto* sr = go->AddComponent<eng::SpriteRenderer>();
  const char* art = kind == SegmentType::HEAD ? "head" : kind == SegmentType::TAIL ? "tail" : "body";
  sr->sprite = eng::Sprite::LoadSVG(SnakeArt(art, kTemplateColorId), kSnakeSpriteSize, kSnakeSpriteSize);
  // Solid colliders on a kinematic snake body that asks for full contacts: a bump is a collision
  // contact (the heavy haptic pulse plays), and nothing is ever pushed.
  auto* box = go->AddComponent<eng::BoxCollider2D>();
  box->size = {SnakeBodySegment::kColliderSize, SnakeBodySegment::kColliderSize};
  box->isTrigger = false;
  auto* seg = go->AddComponent<SnakeBodySegment>();
  seg->type = kind;
  seg->spriteRenderer = sr;
  seg->hintLineObject = AddHintMarker(engine, go);
  return go;
}

}  // namespace

float RequiredMoveOutDistance(int gridWidth, int gridHeight, float moveOutDelta) {
  const int w = std::max(gridWidth, 1), h = std::max(gridHeight, 1);
  // In node spacings, with node (0, 0) at the origin: the rectangle is [0, w-1] x [0, h-1].
  const float maxX = static_cast<float>(w - 1), maxY = static_cast<float>(h - 1);
  constexpr Direction kAll[] = {Direction::UP,         Direction::DOWN,     Direction::LEFT,
                                Direction::RIGHT,      Direction::UP_RIGHT, Direction::UP_LEFT,
                                Direction::DOWN_RIGHT, Direction::DOWN_LEFT};
  float farthest = 0;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      for (Direction d : kAll) {
        const eng::Vector3 v = direction::Vector(d);
        // The tail is out once it is moveOutDelta past any one side; take the side it reaches first.
        float reach = std::numeric_limits<float>::max();
        if (v.x > 0) reach = std::min(reach, (maxX - x + moveOutDelta) / v.x);
        if (v.x < 0) reach = std::min(reach, (x + moveOutDelta) / -v.x);
        if (v.y > 0) reach = std::min(reach, (maxY - y + moveOutDelta) / v.y);
        if (v.y < 0) reach = std::min(reach, (y + moveOutDelta) / -v.y);
        farthest = std::max(farthest, reach);
      }
  // The longest snake a level may hold spans every cell of the grid (what level validation allows),
  // each stretch at most a diagonal long.
  const float longestPath = static_cast<float>(w * h) * std::sqrt(2.0f);
  return longestPath + farthest;
}

void PrepareSnakeTemplateArt() {
  eng::Sprite::PrepareSVG(kHintMarkerSprite, kHintMarkerSize, kHintMarkerSize);
  for (const char* kind : {"head", "body", "tail", "tail2"})
    eng::Sprite::PrepareSVG(SnakeArt(kind, kTemplateColorId), kSnakeSpriteSize, kSnakeSpriteSize);
  eng::Sprite::PrepareSVG(kSparkSprite, kSparkSize, kSparkSize);
}

SnakeTemplates CreateSnakeTemplates(eng::Engine& engine) {
  SnakeTemplates t;

  t.head = MakeSegment(engine, "Head", SegmentType::HEAD);
  {
    // The head's hit effect: a short burst of sparks.
    eng::GameObject* vfx = engine.tree().CreateGameObject("HitVfx", t.head->transform());
    auto* fx = vfx->AddComponent<eng::ParticleEffect>();
    fx->burstCount = 14;
    fx->lifetime = 0.45f;
    fx->speed = 2.6f;
    fx->spread = 360.0f;
    fx->colors = {eng::Color::Hex(0xFFF3B0), eng::Color::Hex(0xFFC83D), eng::Color::White()};
    fx->startSize = kSparkSize;
    fx->endSize = 0.02f;
    fx->sprite = eng::Sprite::LoadSVG(kSparkSprite, kSparkSize, kSparkSize);
    fx->sortingOrder = 1000;
    t.head->GetComponent<SnakeBodySegment>()->collisionVfx = fx;
  }

  t.body = MakeSegment(engine, "Body", SegmentType::BODY);

  t.tail = MakeSegment(engine, "Tail", SegmentType::TAIL);
  {
    // The tail's tip: a second sprite the board draws just below the main one.
    eng::GameObject* tip = engine.tree().CreateGameObject("TailTip", t.tail->transform());
    auto* sr = tip->AddComponent<eng::SpriteRenderer>();
    sr->sprite =
        eng::Sprite::LoadSVG(SnakeArt("tail2", kTemplateColorId), kSnakeSpriteSize, kSnakeSpriteSize);
    t.tail->GetComponent<SnakeBodySegment>()->tailSpriteRenderer = sr;
  }

  t.snake = engine.tree().CreateTemplate("Snake");
  // One kinematic body for the whole snake: its segment colliders report collision contacts with other
  // snakes' segments without any push.
  auto* body = t.snake->AddComponent<eng::Rigidbody2D>();
  body->bodyType = eng::RigidbodyType2D::Kinematic;
  body->gravityScale = 0;
  body->useFullKinematicContacts = true;
  // Standing snakes never need contacts with each other (a level may stack them on the same cells):
  // only a snake that moves looks for what it runs into.
  body->sleepMode = eng::RigidbodySleepMode2D::StartAsleep;
  auto* snake = t.snake->AddComponent<SnakeManager>();
  eng::GameObject* renderer = engine.tree().CreateGameObject("Renderer", t.snake->transform());
  eng::GameObject* tracer = engine.tree().CreateGameObject("Tracer", t.snake->transform());
  snake->rendererContainer = renderer;
  snake->tracerContainer = tracer;
  snake->headTemplate = t.head;
  snake->bodyTemplate = t.body;
  snake->tailTemplate = t.tail;
  snake->moveOutDelta = kMoveOutDelta;
  snake->moveOutDistance =
      std::ceil(RequiredMoveOutDistance(kLargestGridWidth, kLargestGridHeight, kMoveOutDelta));
  return t;
}

}  // namespace serpentine
