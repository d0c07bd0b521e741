#pragma once
// Drives a DemoPath in its demo scene: the pointer (mouse or finger) grabs the waypoint under it and
// drags it, keys and buttons start, reverse, stop, reset and randomly place the chain, F3 shows or hides
// the debug overlay. While a waypoint is held the path counts as selected and is drawn sampled as well.
// A press on the interface (the buttons) never grabs a waypoint, and a dragged waypoint stays above the
// button bar, so it can always be grabbed again.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"

namespace eng {
class Camera;
class RectTransform;
}
class DemoPath;

class DemoPathController : public eng::Behaviour<DemoPathController> {
 public:
  static constexpr eng::KeyCode kStartKey = eng::KeyCode::S;
  static constexpr eng::KeyCode kBackKey = eng::KeyCode::B;
  static constexpr eng::KeyCode kStopKey = eng::KeyCode::Space;
  static constexpr eng::KeyCode kResetKey = eng::KeyCode::R;
  static constexpr eng::KeyCode kRandomKey = eng::KeyCode::P;
  static constexpr eng::KeyCode kOverlayKey = eng::KeyCode::F3;

  // --- settings
  eng::Ref<DemoPath> demoPath;
  eng::Ref<eng::Camera> mainCamera;  // Camera::main() when unset
  float pickRadius = 0.55f;          // world units around a waypoint's centre that grab it
  float dragScale = 1.25f;           // a held waypoint is drawn this much larger
  float viewMargin = 0.3f;           // a dragged waypoint stays this far inside the camera's view
  eng::Ref<eng::RectTransform> buttonBar;  // ... and this far above the bar's top edge
  bool showOverlayOnStart = true;    // the demo is about the path: the overlay starts on

  // --- state
  eng::Ref<eng::GameObject> draggedWaypoint;
  eng::Vector3 grabOffset{0, 0, 0};  // waypoint position minus the pointer's world point at the grab

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // --- buttons (and their keys)
  void OnStartButtonClicked();
  void OnBackButtonClicked();
  void OnStopButtonClicked();
  void OnResetButtonClicked();
  void OnRandomButtonClicked();

  // The present waypoint nearest to a screen point within pickRadius; nullptr when none is.
  eng::GameObject* WaypointAt(eng::Vector2 screenPoint) const;
  bool IsDragging() const { return static_cast<bool>(draggedWaypoint); }

  void RemapRefs(const eng::RefRemap& remap) override;

 private:
  eng::Camera* ViewCamera() const;
  eng::Vector3 PointerWorld(eng::Vector2 screenPoint) const;
  void Grab(eng::GameObject* waypoint, eng::Vector2 screenPoint);
  void DragTo(eng::Vector2 screenPoint);
  void Drop();

  bool overlayTurnedOn_ = false;
};
