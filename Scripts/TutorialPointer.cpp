#include "TutorialPointer.h"

#include <cmath>

#include "AccessibilitySettings.h"
#include "BoardManager.h"
#include "GameManager.h"
#include "SnakeBodySegment.h"
#include "SnakeManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

void TutorialPointer::OnEnable() {
  target_.reset();
  time_ = 0;
}

void TutorialPointer::RemapRefs(const eng::RefRemap& remap) { remap(target_); }

SnakeManager* TutorialPointer::PickTarget() {
  GameManager* gm = GameManager::Existing();
  BoardManager* board = gm ? gm->GetBoardManager() : nullptr;
  if (!board || board->GetSnakes().empty()) return nullptr;
  board->CalculateObstacleCountsForAllSnakes();
  SnakeManager* free = board->FindSnakeWithNoObstacles();
  if (!free) {
    // Every snake is blocked or hinted already: point at the first one still standing.
    for (const auto& s : board->GetSnakes())
      if (s && !s->isMoving) return s.get();
  }
  return free;
}

void TutorialPointer::Update() {
  auto* rect = gameObject()->GetComponent<eng::RectTransform>();
  if (!rect) return;
  // The tutorial panel stays in the scene, faded out, on every level but the first: a hand nobody can
  // see points at nothing, and picking its snake probes every snake on the board.
  for (eng::Transform* t = transform(); t; t = t->parent())
    if (auto* group = t->gameObject()->GetComponent<eng::CanvasGroup>(); group && group->alpha <= 0) return;
  SnakeManager* snake = target_.get();
  if (!snake || snake->isMoving) {
    snake = PickTarget();
    target_ = snake;
  }
  eng::Camera* camera = eng::Camera::main();
  SnakeBodySegment* head = snake ? snake->GetHead() : nullptr;
  if (!camera || !head) {
    rect->SetLocalScale({0, 0, 0});
    return;
  }
  // The canvas root's scale factor turns target pixels into reference units.
  float scale = 1;
  for (eng::Transform* t = transform(); t; t = t->parent())
    if (auto* canvas = t->gameObject()->GetComponent<eng::Canvas>()) scale = canvas->scaleFactor();
  if (scale <= 0) scale = 1;
  // The fingertip rests beside the head, not on it: the hand hangs down from its fingertip, so it goes
  // to the side across the snake's heading that lies lower (the right for a snake heading up or down),
  // and the head and the way it points stay in sight.
  const eng::Vector3 heading = direction::Vector(head->currentDirection);
  eng::Vector3 side{heading.y, -heading.x, 0};
  if (side.y > 1e-4f || (std::fabs(side.y) <= 1e-4f && side.x < 0)) side = {-side.x, -side.y, 0};
  GameManager* gm = GameManager::Existing();
  BoardManager* board = gm ? gm->GetBoardManager() : nullptr;
  const float spacing = board ? board->GetNodeSpacing() : 1.0f;
  const eng::Vector3 screen = camera->WorldToScreenPoint(head->transform()->position() + side * (besideHead * spacing));
  time_ += eng::Time::deltaTime();
  // With reduced motion the hand stands still where the bob starts.
  const float bob = a11y::ReducedMotion() ? 0.0f : 0.5f * (1 - std::cos(time_ * 6.2831853f / bobPeriod)) * bobHeight;
  rect->SetLocalScale({1, 1, 1});
  rect->anchoredPosition = {screen.x / scale, screen.y / scale + bob};
}
