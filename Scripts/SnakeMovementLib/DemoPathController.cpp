/*
 * Update polls the keys first and the pointer second, turning them into calls on the referenced
 * DemoPath or into a drag of one waypoint. The movement keys run the same handlers as the buttons,
 * and each handler does nothing while no path is set. A drag lives in draggedWaypoint: Grab sets
 * it, DragTo moves the object while the button is held, and Drop clears it. Grab has to come
 * first, because DragTo dereferences the held waypoint and relies on the offset Grab stored.
 */
#include "DemoPathController.h"

#include <algorithm>
#include <limits>

#include "Scripts/SnakeMovementLib/DemoPath.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIService.h"

void DemoPathController::Start() {
  // Claims the overlay only if it was off, so OnDestroy does not switch off one that was already
  // showing.
  if (showOverlayOnStart && !eng::DebugDraw::enabled()) {
    eng::DebugDraw::SetEnabled(true);
    overlayTurnedOn_ = true;
  }
}

void DemoPathController::OnDestroy() {
  // Leave the overlay as the demo found it.
  if (overlayTurnedOn_) eng::DebugDraw::SetEnabled(false);
}

void DemoPathController::Update() {
  if (eng::Inputs::GetKeyDown(kOverlayKey)) {
    eng::DebugDraw::SetEnabled(!eng::DebugDraw::enabled());
    overlayTurnedOn_ = false;  // the player's choice from now on
  }
  if (eng::Inputs::GetKeyDown(kStartKey)) OnStartButtonClicked();
  if (eng::Inputs::GetKeyDown(kBackKey)) OnBackButtonClicked();
  if (eng::Inputs::GetKeyDown(kStopKey)) OnStopButtonClicked();
  if (eng::Inputs::GetKeyDown(kResetKey)) OnResetButtonClicked();
  if (eng::Inputs::GetKeyDown(kRandomKey)) OnRandomButtonClicked();

  const eng::Vector2 pointer = eng::Inputs::mousePosition();
  // A press that lands on a button belongs to the button.
  eng::UIService* ui = eng::UIService::Existing();
  const bool overUI = ui && ui->IsPointerOverUI();
  // Runs before DragTo, so a waypoint grabbed in this frame is also moved in this frame; with the
  // fresh offset it stays where it was unless the view limits push it.
  if (eng::Inputs::GetMouseButtonDown(0) && !IsDragging() && !overUI)
    if (eng::GameObject* w = WaypointAt(pointer)) Grab(w, pointer);
  // A waypoint destroyed while held simply ends the drag (the ref reads empty).
  if (IsDragging() && eng::Inputs::GetMouseButton(0)) DragTo(pointer);
  // The second test ends a drag whose button is no longer down although this frame reported no
  // release. Drop also runs on releases with nothing held, which changes nothing.
  if (eng::Inputs::GetMouseButtonUp(0) || (IsDragging() && !eng::Inputs::GetMouseButton(0))) Drop();

  // The path counts as selected while one of its waypoints is in hand.
  if (IsDragging() && demoPath && eng::DebugDraw::enabled()) demoPath->DrawSelectedGizmos();
}

// ---------------------------------------------------------------- buttons

void DemoPathController::OnStartButtonClicked() {
  if (demoPath) demoPath->StartMoving();
}

void DemoPathController::OnBackButtonClicked() {
  if (demoPath) demoPath->StartMovingBackward();
}

void DemoPathController::OnStopButtonClicked() {
  if (demoPath) demoPath->StopMoving();
}

void DemoPathController::OnResetButtonClicked() {
  if (demoPath) demoPath->ResetToStart();
}

void DemoPathController::OnRandomButtonClicked() {
  if (demoPath) demoPath->SetRandomPosition();
}

// ---------------------------------------------------------------- dragging

eng::Camera* DemoPathController::ViewCamera() const {
  return mainCamera ? mainCamera.get() : eng::Camera::main();
}

eng::Vector3 DemoPathController::PointerWorld(eng::Vector2 screenPoint) const {
  const eng::Camera* cam = ViewCamera();
  // Without a camera the screen point passes through unconverted. WaypointAt refuses to pick in
  // that case, so pixels are not measured against pickRadius, which is in world units.
  if (!cam) return {screenPoint.x, screenPoint.y, 0};
  return cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
}

eng::GameObject* DemoPathController::WaypointAt(eng::Vector2 screenPoint) const {
  if (!demoPath || !ViewCamera()) return nullptr;
  const eng::Vector2 p = PointerWorld(screenPoint);
  eng::GameObject* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const auto& w : demoPath->GetWaypoints()) {
    if (!w || !w->activeInHierarchy()) continue;
    const float d = eng::Vector2::Distance(p, w->transform()->position());
    // Strictly nearer: of two waypoints on the same spot the earlier in the path is taken.
    if (d <= pickRadius && d < bestDistance) {
      best = w.get();
      bestDistance = d;
    }
  }
  return best;
}

void DemoPathController::Grab(eng::GameObject* waypoint, eng::Vector2 screenPoint) {
  draggedWaypoint = waypoint;
  const eng::Vector3 at = waypoint->transform()->position();
  const eng::Vector3 pointer = PointerWorld(screenPoint);
  // Keeps the waypoint from jumping to the pointer. Grabbed at x 1.7 while standing at 2.0, it
  // stores 0.3, and a pointer at 3.0 later puts it at 3.3.
  grabOffset = {at.x - pointer.x, at.y - pointer.y, 0};
  waypoint->transform()->SetLocalScale({dragScale, dragScale, 1});
}

void DemoPathController::DragTo(eng::Vector2 screenPoint) {
  eng::Transform* t = draggedWaypoint->transform();
  const eng::Vector3 pointer = PointerWorld(screenPoint);
  eng::Vector3 to{pointer.x + grabOffset.x, pointer.y + grabOffset.y, t->position().z};
  // Kept inside the view, so a waypoint can never be dragged out of reach.
  if (const eng::Camera* cam = ViewCamera()) {
    const eng::Vector3 c = cam->transform()->position();
    // Half extents of the allowed area. With orthographicSize 5, aspect 0.5 and margin 0.3, halfH
    // is 4.7 and halfW is 2.2.
    const float halfH = cam->orthographicSize - viewMargin;
    const float halfW = cam->orthographicSize * cam->aspect() - viewMargin;
    float bottom = c.y - halfH;
    if (const eng::RectTransform* bar = buttonBar.get(); bar && bar->gameObject()->activeInHierarchy()) {
      const eng::Rect r = bar->screenRect();
      // Takes the larger value, so the bar can only raise the lower limit, never push it below the
      // view's margin.
      if (r.height > 0) bottom = std::max(bottom, cam->ScreenToWorldPoint({0, r.y + r.height, 0}).y + viewMargin);
    }
    // When the margin or the bar leaves no room the limits would be reversed, so clamping is
    // skipped and the waypoint follows the pointer.
    if (halfH > 0 && halfW > 0 && bottom < c.y + halfH) {
      to.x = eng::Mathf::Clamp(to.x, c.x - halfW, c.x + halfW);
      to.y = eng::Mathf::Clamp(to.y, bottom, c.y + halfH);
    }
  }
  t->SetPosition(to);
}

void DemoPathController::Drop() {
  // The ref may read empty here if the waypoint was destroyed while held; then there is no scale
  // to restore.
  if (eng::GameObject* w = draggedWaypoint.get()) w->transform()->SetLocalScale({1, 1, 1});
  draggedWaypoint = nullptr;
}

// Every Ref member of the class passes through here, the drag state included, so a new Ref field
// needs its own line.
void DemoPathController::RemapRefs(const eng::RefRemap& remap) {
  remap(demoPath);
  remap(mainCamera);
  remap(buttonBar);
  remap(draggedWaypoint);
}
