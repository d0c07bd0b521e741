/*
 * Keeps one piece of a snake looking right for its kind and lets a running head react to a bump.
 * The owning snake hands out the sprites and switches the hint marker, and the segment's kind
 * decides which sprites and renderers are touched. Trigger and collision contacts both end in one
 * handler, which works only for a head whose snake is moving forward. That handler plays the
 * effect and sound, takes a life through the HUD, then sends the snake back along its path.
 */
#include "SnakeBodySegment.h"

#include "Scripts/GameManager.h"
#include "Scripts/GameUI.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/SnakeTypeSO.h"
#include "Scripts/SoundManager.h"
#include "Scripts/UIManager.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/services/Haptics.h"

void SnakeBodySegment::SetParentSnake(SnakeManager* snake) { parentSnake = snake; }

// ---------------------------------------------------------------- sprites and draw order

std::vector<eng::SpriteRenderer*> SnakeBodySegment::GetSpriteRenderers() const {
  // The second renderer counts only on a tail; one assigned to a head or body is ignored here and
  // in the setters below.
  if (HasTailSecond()) return {spriteRenderer.get(), tailSpriteRenderer.get()};
  return {spriteRenderer.get()};
}

void SnakeBodySegment::SetSprite(const std::shared_ptr<eng::Sprite>& sprite) {
  if (spriteRenderer && sprite) spriteRenderer->sprite = sprite;
}

void SnakeBodySegment::SetTailSecondSprite(const std::shared_ptr<eng::Sprite>& sprite) {
  if (HasTailSecond() && sprite) tailSpriteRenderer->sprite = sprite;
}

// The kind picks the sprites, so SetType has to come first. SnakeManager::ApplyColor calls this
// for each segment of the snake.
void SnakeBodySegment::ApplySprites(const SnakeTypeSO* snakeType) {
  if (!snakeType) {
    eng::Log::Warning("SnakeTypeSO is null, cannot apply sprites!");
    return;
  }
  switch (type) {
    case SegmentType::TAIL:
      // The list may be short: with one entry only the main sprite changes and the second renderer
      // keeps its own, with none both stay as they are. Entries past the second are not used.
      if (snakeType->tailSprite.size() >= 1) SetSprite(snakeType->tailSprite[0]);
      if (snakeType->tailSprite.size() >= 2) SetTailSecondSprite(snakeType->tailSprite[1]);
      break;
    case SegmentType::BODY:
      SetSprite(snakeType->bodySprite);
      break;
    case SegmentType::HEAD:
      SetSprite(snakeType->headSprite);
      break;
  }
}

void SnakeBodySegment::SetSortingOrder(int order) {
  if (spriteRenderer) spriteRenderer->sortingOrder = order;
}

void SnakeBodySegment::SetTailSecondSortingOrder(int order) {
  if (HasTailSecond()) tailSpriteRenderer->sortingOrder = order;
}

void SnakeBodySegment::SetAllSortingOrders(int baseOrder) {
  SetSortingOrder(baseOrder);
  SetTailSecondSortingOrder(baseOrder + 1);
}

void SnakeBodySegment::SetSortingLayer(const std::string& layerName) {
  if (spriteRenderer) spriteRenderer->sortingLayer = eng::SortingLayers::Id(layerName.c_str());
}

void SnakeBodySegment::SetTailSecondSortingLayer(const std::string& layerName) {
  if (HasTailSecond()) tailSpriteRenderer->sortingLayer = eng::SortingLayers::Id(layerName.c_str());
}

void SnakeBodySegment::SetAllSortingLayers(const std::string& layerName) {
  SetSortingLayer(layerName);
  SetTailSecondSortingLayer(layerName);
}

void SnakeBodySegment::SetSorting(const std::string& layerName, int baseOrder) {
  SetAllSortingLayers(layerName);
  SetAllSortingOrders(baseOrder);
}

// Reports the main renderer only. The fallback 0 cannot be told from a real order of 0.
int SnakeBodySegment::GetSortingOrder() const { return spriteRenderer ? spriteRenderer->sortingOrder : 0; }

std::string SnakeBodySegment::GetSortingLayer() const {
  return spriteRenderer ? eng::SortingLayers::Name(spriteRenderer->sortingLayer) : "Default";
}

// ---------------------------------------------------------------- hint marker

void SnakeBodySegment::ShowHintLine(bool show) {
  // The flag is kept even when there is no marker object, so IsHintVisible tells what was last
  // asked for, not what is on screen.
  isHintVisible = show;
  if (hintLineObject) hintLineObject->SetActive(show);
}

// ---------------------------------------------------------------- creation and contacts

void SnakeBodySegment::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<eng::SpriteRenderer>();
  SizeCollider();
}

void SnakeBodySegment::SizeCollider() {
  eng::Collider2D* collider = GetComponent<eng::Collider2D>();
  if (auto* box = eng::ComponentCast<eng::BoxCollider2D>(collider)) {
    box->size = {kColliderSize, kColliderSize};
  } else if (auto* circle = eng::ComponentCast<eng::CircleCollider2D>(collider)) {
    // Half the size, so the circle is as wide as the box: radius 0.24 gives a diameter of 0.48.
    circle->radius = kColliderSize / 2;
  } else if (auto* capsule = eng::ComponentCast<eng::CapsuleCollider2D>(collider)) {
    capsule->size = {kColliderSize, kColliderSize};
  }
}

void SnakeBodySegment::OnTriggerEnter2D(eng::Collider2D& other) {
  HandleHeadContact(other.gameObject(), false);
}

void SnakeBodySegment::OnCollisionEnter2D(const eng::Collision2D& collision) {
  HandleHeadContact(collision.gameObject, true);
}

void SnakeBodySegment::HandleHeadContact(eng::GameObject* other, bool collisionContact) {
  // Only a running head reacts; a snake that has bumped is going backward, so later contacts of the
  // same bump are ignored and one bump costs one life.
  if (type != SegmentType::HEAD || !parentSnake) return;
  SnakeManager* own = parentSnake.get();
  // Both tests are needed: SnakeManager::Stop clears only the moving state and leaves the forward
  // flag of the last run set.
  if (!own->IsMoving() || !own->IsMovingForward()) return;
  SnakeBodySegment* otherSegment = other ? other->GetComponent<SnakeBodySegment>() : nullptr;
  if (!otherSegment) return;
  SnakeManager* otherSnake = otherSegment->GetParentSnake();
  // Snakes in motion pass through each other; only a standing snake stops a run.
  if (!otherSnake || otherSnake == own || otherSnake->IsMoving()) return;

  eng::Log::Info("Snake {0} collided with {1}! Stopping and returning...", own->name(), otherSnake->name());
  if (collisionVfx) collisionVfx->Play();
  SoundManager* sound = SoundManager::Instance.get();
  if (sound) sound->PlayRandomSFX(sound->snakeCollisionClip, 1.0f);
  // The vibration setting is read from the sound manager, so without one there is no pulse. A
  // trigger contact gives none either, but still costs the life.
  if (collisionContact && sound && sound->IsVibrationEnabled()) eng::Haptics::HeavyImpact();
  // The life is the in-game HUD's to take (game manager -> screen registry -> HUD).
  if (GameManager* gm = GameManager::Existing())
    if (UIManager* ui = gm->GetUIManager())
      if (GameUI* hud = ui->GameUI()) hud->DecreaseLife();
  // Stop comes first because Return may refuse: with the head within 0.01 of its start along the
  // path it leaves the movement state alone, and the snake would run on into the blocker.
  own->Stop();
  own->Return();
}

// Each Ref field of the class is listed; a new one must be added here too, or it is left out of
// the remapping.
void SnakeBodySegment::RemapRefs(const eng::RefRemap& remap) {
  remap(spriteRenderer);
  remap(collisionVfx);
  remap(hintLineObject);
  remap(tailSpriteRenderer);
  remap(parentSnake);
}
