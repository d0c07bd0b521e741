#pragma once
// One segment object of a snake (head, body or tail): its kind and facing, its sprites and draw order,
// its hint marker, and the head's reaction when it runs into another snake.
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Direction.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteRenderer.h"

class SnakeManager;
class SnakeTypeSO;

class SnakeBodySegment : public eng::Behaviour<SnakeBodySegment> {
 public:
  // Collider size every segment gets on creation, whatever its template says (local units).
  static constexpr float kColliderSize = 0.48f;

  // --- fields, in declaration order
  SegmentType type = SegmentType::BODY;
  Direction currentDirection = Direction::RIGHT;     // the head's value decides where the snake runs out
  eng::Ref<eng::SpriteRenderer> spriteRenderer;      // main sprite; taken from this object when unset
  eng::Ref<eng::ParticleEffect> collisionVfx;        // a head's hit effect
  eng::Ref<eng::GameObject> hintLineObject;          // hint marker, active only while the snake is hinted
  eng::Ref<eng::SpriteRenderer> tailSpriteRenderer;  // a tail's second sprite, drawn just below the main one
  eng::Ref<SnakeManager> parentSnake;
  bool isHintVisible = false;

  // --- kind and facing
  void SetType(SegmentType segmentType) { type = segmentType; }
  SegmentType GetSegmentType() const { return type; }
  bool IsHead() const { return type == SegmentType::HEAD; }
  bool IsBody() const { return type == SegmentType::BODY; }
  bool IsTail() const { return type == SegmentType::TAIL; }
  // Records the facing only; turning the object is SnakeManager::ApplyRotationToSegment.
  void SetDirection(Direction direction) { currentDirection = direction; }
  Direction GetDirection() const { return currentDirection; }
  void SetParentSnake(SnakeManager* snake);
  SnakeManager* GetParentSnake() const { return parentSnake.get(); }

  // --- sprites and draw order
  // The main renderer, then (for a tail with one) the second renderer; entries may be null.
  std::vector<eng::SpriteRenderer*> GetSpriteRenderers() const;
  eng::SpriteRenderer* GetTailSecondRenderer() const { return tailSpriteRenderer.get(); }
  // Missing renderer or sprite: nothing changes.
  void SetSprite(const std::shared_ptr<eng::Sprite>& sprite);
  void SetTailSecondSprite(const std::shared_ptr<eng::Sprite>& sprite);
  // The colour type's sprite(s) for this segment's kind.
  void ApplySprites(const SnakeTypeSO* snakeType);
  void SetSortingOrder(int order);
  void SetTailSecondSortingOrder(int order);
  // Main renderer baseOrder, a tail's second renderer baseOrder + 1.
  void SetAllSortingOrders(int baseOrder);
  void SetSortingLayer(const std::string& layerName);
  void SetTailSecondSortingLayer(const std::string& layerName);
  void SetAllSortingLayers(const std::string& layerName);
  void SetSorting(const std::string& layerName, int baseOrder);
  int GetSortingOrder() const;
  std::string GetSortingLayer() const;

  // --- hint marker
  void ShowHintLine(bool show);
  bool IsHintVisible() const { return isHintVisible; }

  // --- hooks
  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D& other) override;
  void OnCollisionEnter2D(const eng::Collision2D& collision) override;
  void RemapRefs(const eng::RefRemap& remap) override;

 private:
  // Sizes the first collider on this object to the segment size.
  void SizeCollider();
  // What a head does when it touches another snake; collisionContact adds the haptic pulse.
  void HandleHeadContact(eng::GameObject* other, bool collisionContact);
  bool HasTailSecond() const { return type == SegmentType::TAIL && tailSpriteRenderer; }
};
