#include "CameraController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "BackgroundView.h"
#include "GameManager.h"
#include "GameUI.h"
#include "ScreenLayout.h"
#include "UIManager.h"

using eng::Camera;
using eng::Vector2;
using eng::Vector3;

namespace {

// Vectors in log lines: "(x, y, z)" with two decimals.
std::string VectorText(Vector3 v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

// Distances on the screen plane; z plays no part in where the pointer is.
float PlanarDistance(Vector3 a, Vector3 b) { return Vector2::Distance(Vector2(a), Vector2(b)); }

// The larger of the two half-heights that fit a box of the given size on the screen: its height with
// the margin, or its width with the margin turned into a height through the screen's aspect.
float FitSize(float width, float height, float padding, float aspect) {
  // With a 9 x 9 box, padding 0.1 and aspect 0.5, this is 9 * 1.1 / 2 = 4.95 while the width term
  // is 9 * 1.1 / (2 * 0.5) = 9.9, so a portrait screen is ruled by the width and the result is
  // 9.9.
  float heightTerm = height * (1.0f + padding) * 0.5f;
  float widthTerm = width * (1.0f + padding) / (2.0f * aspect);
  return std::max(heightTerm, widthTerm);
}

}  // namespace

CameraController::PointerState CameraController::ReadPrimaryPointer() {
  const eng::Input& in = eng::Engine::Current().input();
  PointerState s;
  s.down = in.GetMouseButtonDown(0);
  s.held = in.GetMouseButton(0);
  s.up = in.GetMouseButtonUp(0);
  s.screenPosition = in.mousePosition();
  s.pressDuration = in.GetMouseButtonPressDuration(0);
  if (in.touchCount() > 0) {
    eng::Touch first = in.GetTouch(0);
    s.screenPosition = first.position;
    if (first.phase == eng::TouchPhase::Began) s.down = true;
    if (first.phase == eng::TouchPhase::Ended || first.phase == eng::TouchPhase::Canceled) {
      s.up = true;
      s.pressDuration = first.pressDuration;
    } else {
      s.held = true;
    }
  }
  return s;
}

void CameraController::Awake() {
  // A camera that is already assigned wins, then one on this object, and the main camera is the
  // last resort.
  if (mainCamera) return;
  if (auto* own = GetComponent<Camera>()) {
    mainCamera = own;
    return;
  }
  mainCamera = Camera::main();
}

void CameraController::Update() {
  // A resized window or a turned phone: fit the level again to the new screen (and its free area).
  if (fit_.done && !isZooming && (fit_.screenWidth != eng::Screen::width() || fit_.screenHeight != eng::Screen::height()))
    InitCamera(fit_.gridWidth, fit_.gridHeight, fit_.nodeSpacing, fit_.gridOffset);
  PointerState pointer = ReadPrimaryPointer();
  const eng::Input& in = eng::Engine::Current().input();

  if (canZoom) {
    if (in.touchCount() == 2) {
      HandlePinchZoom();
      return;
    }
    // Desktop stand-in for the pinch: wheel up brings the fingers apart (zoom in). It does not use the
    // pointer, so the press tracking below still runs this frame.
    float wheel = in.mouseScrollDelta();
    if (wheel != 0.0f) ApplyPinch(-wheel * scrollPinchPixels);
    if (!isZooming && in.GetKeyDown(zoomKey)) CycleZoom();
  }

  Camera* cam = mainCamera.get();
  if (cam && cam->orthographicSize < originalCameraSize - 0.01f && !isZooming) {
    HandleDrag(pointer);
    return;
  }
  TrackPress(pointer);
}

void CameraController::TrackPress(const PointerState& pointer) {
  if (pointer.down) {
    isMouseDown = true;
    mouseDownTime = eng::Time::time();
    mouseDownScreenPosition_ = pointer.screenPosition;
    mouseDownPosition = PointerWorldPosition();
    hasDragged = false;
  }
  // Only the pressed flag is dropped on release. The press time and hasDragged stay until the next
  // press, so IsQuickTap can still be asked in the release frame.
  if (pointer.up && isMouseDown) isMouseDown = false;
}

void CameraController::HandleDrag(const PointerState& pointer) {
  Camera* cam = mainCamera.get();
  if (!cam) return;
  eng::Transform* camTransform = cam->transform();
  if (pointer.down) {
    isMouseDown = true;
    mouseDownTime = eng::Time::time();
    mouseDownScreenPosition_ = pointer.screenPosition;
    mouseDownPosition = PointerWorldPosition();
    cameraStartPosition = camTransform->position();
    isDragging = false;
    hasDragged = false;
  }
  if (pointer.held && isMouseDown) {
    Vector3 now = PointerWorldAtPress(pointer.screenPosition);
    if (!isDragging && eng::Time::time() - mouseDownTime >= tapTimeThreshold &&
        PlanarDistance(mouseDownPosition, now) >= dragMovementThreshold) {
      isDragging = true;
      hasDragged = true;
      // Nothing moves the camera between a zoomed-in press and the start of its pan, so this is the
      // press position; it differs only when the press began before the view was zoomed (a pinch that
      // ended with one finger still down), and then the pan must start from where the camera is now.
      cameraStartPosition = camTransform->position();
    }
    if (isDragging) {
      Vector3 current = camTransform->position();
      // Held on the grid, so a drag never pushes the board off the screen.
      camTransform->SetPosition(ClampPanPosition({cameraStartPosition.x + (mouseDownPosition.x - now.x) * dragSensitivity,
                                                     cameraStartPosition.y + (mouseDownPosition.y - now.y) * dragSensitivity,
                                                     current.z}));
    }
  }
  if (pointer.up && isMouseDown) {
    isMouseDown = false;
    isDragging = false;
  }
}

void CameraController::HandlePinchZoom() {
  const eng::Input& in = eng::Engine::Current().input();
  eng::Touch a = in.GetTouch(0);
  eng::Touch b = in.GetTouch(1);
  Vector2 previousA = a.position - a.deltaPosition;
  Vector2 previousB = b.position - b.deltaPosition;
  float previousDistance = Vector2::Distance(previousA, previousB);
  float currentDistance = Vector2::Distance(a.position, b.position);
  // Fingers going from 200 to 260 pixels apart give -60, which shrinks the view and so zooms in.
  ApplyPinch(previousDistance - currentDistance);
}

void CameraController::ApplyPinch(float distanceShrink) {
  Camera* cam = mainCamera.get();
  if (!cam) return;
  float size = cam->orthographicSize + distanceShrink * pinchZoomSpeed;
  // The fitted size is the widest view allowed: with a fitted size of 10 and maxZoomLevel 2 the
  // size stays within 5 to 10.
  size = eng::Mathf::Clamp(size, originalCameraSize / maxZoomLevel, originalCameraSize);
  cam->orthographicSize = size;
  // A free zoom has no exact level, so the index only tells fitted (0) from zoomed in. Moving it
  // from 0 to 1 gives ZoomOut a step back to the fitted view.
  if (std::fabs(size - originalCameraSize) < 0.1f)
    currentZoomLevelIndex = 0;
  else if (currentZoomLevelIndex == 0)
    currentZoomLevelIndex = 1;
  // Must follow the size change, because the clamp works from the camera's current size.
  if (hasBounds) cam->transform()->SetPosition(ClampCameraPosition(cam->transform()->position()));
}

// A board can be set up after the backdrop's own Update of the frame (a test key, the browser page's
// hook): fitted only then, the backdrop would move under the whole board one frame later and the frame
// after the board appears would draw everything again.
void CameraController::FitBackdrop(Camera& cam) {
  if (auto* backdrop = cam.GetComponent<BackgroundView>()) backdrop->Fit();
}

float CameraController::ScreenAspect() const {
  // Both sides are cast before dividing; integer division would turn 1080 / 1920 into 0 instead of
  // 0.5625.
  return static_cast<float>(eng::Screen::width()) / static_cast<float>(eng::Screen::height());
}

eng::Rect CameraController::PlayArea() {
  const eng::Rect screen{0, 0, static_cast<float>(eng::Screen::width()), static_cast<float>(eng::Screen::height())};
  GameManager* gm = GameManager::Existing();
  UIManager* registry = gm ? gm->GetUIManager() : nullptr;
  GameUI* hud = registry ? registry->GameUI() : nullptr;
  if (!hud) return screen;
  const eng::Rect area = hud->GetFreePlayArea();
  return area.width > 0 && area.height > 0 ? area : screen;
}

void CameraController::InitCamera(int gridWidth, int gridHeight, float nodeSpacing, Vector3 gridOffset) {
  Camera* cam = mainCamera.get();
  if (!cam) {
    eng::Log::Error("Main camera not found!");
    return;
  }
  // The grid is fitted into the play area the HUD leaves free, with that area's aspect and centre; the
  // camera's size is the half-height of the whole screen, so the area's fit is scaled up to it.
  const eng::Rect area = PlayArea();
  const float screenHeight = static_cast<float>(eng::Screen::height());
  const float areaToScreen = screenHeight / area.height;
  const float needed = FitSize(static_cast<float>(gridWidth - 1) * nodeSpacing,
                               static_cast<float>(gridHeight - 1) * nodeSpacing, paddingPercent,
                               area.width / area.height) * areaToScreen;
  // Small grids keep the default size (as large on a turned or taller screen as on the reference
  // portrait one, through the interface's scale), unless that would not fit them into the area.
  const float defaultSize = defaultOrthographicSize * screens::CanvasSize().y / screens::kReferenceCanvas.y;
  bool calculated = gridWidth > smallGridThreshold || needed > defaultSize;
  float size = calculated ? needed : defaultSize;

  eng::Transform* camTransform = cam->transform();
  // The camera centre sits where the area's centre then shows the grid's centre.
  const float worldPerPixel = 2.0f * size / screenHeight;
  const Vector2 areaOffset{area.center().x - static_cast<float>(eng::Screen::width()) / 2,
                           area.center().y - screenHeight / 2};
  Vector3 position{gridOffset.x - areaOffset.x * worldPerPixel, gridOffset.y - areaOffset.y * worldPerPixel,
                   camTransform->position().z};
  cam->orthographicSize = size;
  camTransform->SetPosition(position);
  FitBackdrop(*cam);
  originalCameraSize = size;
  originalCameraPosition = position;

  CalculateGridBounds(gridWidth, gridHeight, nodeSpacing, gridOffset);

  currentZoomLevelIndex = 0;
  isMouseDown = false;
  mouseDownTime = 0;
  isDragging = false;
  hasDragged = false;
  canZoom = gridWidth >= minGridSizeForZoom && gridHeight >= minGridSizeForZoom;
  fit_ = {true, gridWidth, gridHeight, nodeSpacing, gridOffset, eng::Screen::width(), eng::Screen::height()};

  std::string how = calculated ? std::string("Calculated") : eng::Log::Format("Default {0}", defaultOrthographicSize);
  // Flags in log lines read "True" / "False", as everywhere else in the game's log.
  eng::Log::Info("Camera initialized: Size={0} ({1}), Position={2}, Grid={3}x{4}, CanZoom={5}", size, how,
                 VectorText(position), gridWidth, gridHeight, canZoom ? "True" : "False");
}

void CameraController::CalculateGridBounds(int gridWidth, int gridHeight, float nodeSpacing, Vector3 gridOffset) {
  Vector3 size{static_cast<float>(gridWidth - 1) * nodeSpacing, static_cast<float>(gridHeight - 1) * nodeSpacing, 0};
  gridBounds.center = gridOffset;
  gridBounds.extents = size * 0.5f;
  hasBounds = true;
  eng::Log::Info("Grid bounds calculated: Center={0}, Size={1}", VectorText(gridBounds.center),
                 VectorText(gridBounds.size()));
}

void CameraController::InitCameraWithBounds(const Bounds& box) {
  Camera* cam = mainCamera.get();
  if (!cam) {
    eng::Log::Error("Main camera not found!");
    return;
  }
  Vector3 size = box.size();
  float ortho = FitSize(size.x, size.y, paddingPercent, ScreenAspect());
  eng::Transform* camTransform = cam->transform();
  cam->orthographicSize = ortho;
  camTransform->SetPosition({box.center.x, box.center.y, camTransform->position().z});
  FitBackdrop(*cam);
  eng::Log::Info("Camera initialized with bounds: Size={0}, Center={1}", ortho, VectorText(box.center));
}

Vector3 CameraController::ClampCameraPosition(Vector3 position) const {
  Camera* cam = mainCamera.get();
  if (!hasBounds || !cam) return position;
  // What is kept inside the box is the part of the view the HUD leaves free (the whole view without one).
  Vector2 offset, half;
  PlayAreaInWorld(cam->orthographicSize, offset, half);
  float halfHeight = half.y;
  float halfWidth = half.x;
  Vector3 lo = gridBounds.min();
  Vector3 hi = gridBounds.max();
  auto clampAxis = [](float v, float min, float max, float center) {
    return min >= max ? center : eng::Mathf::Clamp(v, min, max);
  };
  position.x = clampAxis(position.x + offset.x, lo.x + halfWidth, hi.x - halfWidth, gridBounds.center.x) - offset.x;
  position.y = clampAxis(position.y + offset.y, lo.y + halfHeight, hi.y - halfHeight, gridBounds.center.y) - offset.y;
  return position;
}

void CameraController::PlayAreaInWorld(float orthographicSize, Vector2& offset, Vector2& half) {
  const eng::Rect area = PlayArea();
  const float screenHeight = static_cast<float>(eng::Screen::height());
  const float worldPerPixel = 2.0f * orthographicSize / screenHeight;
  offset = {(area.center().x - static_cast<float>(eng::Screen::width()) / 2) * worldPerPixel,
            (area.center().y - screenHeight / 2) * worldPerPixel};
  half = {area.width / 2 * worldPerPixel, area.height / 2 * worldPerPixel};
}

Vector3 CameraController::ClampPanPosition(Vector3 position) const {
  Camera* cam = mainCamera.get();
  if (!hasBounds || !cam) return position;
  // The middle of the free area stays over the grid: whichever part is in view, the board fills at
  // least a quarter of the area, and every edge of it can still be brought to the middle.
  Vector2 offset, half;
  PlayAreaInWorld(cam->orthographicSize, offset, half);
  const Vector3 lo = gridBounds.min(), hi = gridBounds.max();
  position.x = eng::Mathf::Clamp(position.x + offset.x, lo.x, hi.x) - offset.x;
  position.y = eng::Mathf::Clamp(position.y + offset.y, lo.y, hi.y) - offset.y;
  return position;
}

void CameraController::CycleZoom() {
  if (!canZoom || isZooming || zoomLevels.empty()) return;
  int n = static_cast<int>(zoomLevels.size());
  // Wraps after the last level: with three levels, index 2 goes to 0, which also brings the camera
  // back to its fitted position.
  int k = (currentZoomLevelIndex + 1) % n;
  StartZoomTransition(k, k == 0);
  eng::Log::Info("Cycling to zoom level {0}x (index {1})", zoomLevels[static_cast<size_t>(k)], k);
}

void CameraController::ZoomIn() {
  if (!canZoom || isZooming || zoomLevels.empty()) return;
  int n = static_cast<int>(zoomLevels.size());
  if (currentZoomLevelIndex >= n - 1) return;
  int k = currentZoomLevelIndex + 1;
  StartZoomTransition(k, false);
  eng::Log::Info("Zooming in to level {0}x (index {1})", zoomLevels[static_cast<size_t>(k)], k);
}

void CameraController::ZoomOut() {
  if (!canZoom || isZooming || zoomLevels.empty()) return;
  if (currentZoomLevelIndex < 1) return;
  int k = currentZoomLevelIndex - 1;
  StartZoomTransition(k, k == 0);
  eng::Log::Info("Zooming out to level {0}x (index {1})", zoomLevels[static_cast<size_t>(k)], k);
}

// The index must be valid for zoomLevels; the three callers check that. It changes at once, before
// the view has moved.
void CameraController::StartZoomTransition(int newIndex, bool backToFitted) {
  currentZoomLevelIndex = newIndex;
  if (backToFitted) isDragging = false;
  Camera* cam = mainCamera.get();
  if (!cam) return;
  Vector3 from = cam->transform()->position();
  Vector3 to = backToFitted ? originalCameraPosition : from;
  // Dividing the fitted size, not the current one, keeps steps from compounding: fitted 10 at
  // level 2 is 5 whatever the pinch left behind.
  float toSize = originalCameraSize / zoomLevels[static_cast<size_t>(newIndex)];
  StartRoutine(SmoothZoom(cam->orthographicSize, toSize, from, to));
}

eng::Routine CameraController::SmoothZoom(float fromSize, float toSize, Vector3 fromPosition, Vector3 toPosition) {
  isZooming = true;
  float elapsed = 0;
  while (elapsed < zoomTransitionDuration) {
    elapsed += eng::Time::deltaTime();
    float t = eng::Mathf::Clamp01(elapsed / zoomTransitionDuration);
    // Smoothstep easing, slow at both ends: a quarter of the time covers about 0.16 of the way,
    // half the time covers 0.5.
    float e = t * t * (3.0f - 2.0f * t);
    // Looked up again on each pass because the camera may be destroyed between frames. The break
    // still reaches the line that clears isZooming; otherwise zoom steps would stay blocked.
    Camera* cam = mainCamera.get();
    if (!cam) break;  // the camera went away mid-way; nothing left to move
    cam->orthographicSize = fromSize + e * (toSize - fromSize);
    cam->transform()->SetPosition(fromPosition + (toPosition - fromPosition) * e);
    co_await eng::NextFrame{};
  }
  // Lands exactly on the target, and does the whole change at once when the duration is zero and
  // the loop never runs.
  if (Camera* cam = mainCamera.get()) {
    cam->orthographicSize = toSize;
    cam->transform()->SetPosition(toPosition);
  }
  isZooming = false;
}

bool CameraController::IsQuickTap() const {
  const PointerState pointer = ReadPrimaryPointer();
  const float held =
      pointer.up && pointer.pressDuration >= 0 ? pointer.pressDuration : eng::Time::time() - mouseDownTime;
  return held < tapTimeThreshold && !hasDragged;
}

float CameraController::GetCurrentZoomLevel() const {
  // The index can lie past the end, since ApplyPinch sets it to 1 even when the list holds a
  // single level.
  if (zoomLevels.empty() || currentZoomLevelIndex < 0 ||
      currentZoomLevelIndex >= static_cast<int>(zoomLevels.size()))
    return 1.0f;
  return zoomLevels[static_cast<size_t>(currentZoomLevelIndex)];
}

void CameraController::SetZoomLevels(const std::vector<float>& levels) {
  if (levels.empty()) return;
  // A factor of zero or below would make the zoomed size infinite or negative.
  if (std::any_of(levels.begin(), levels.end(), [](float f) { return !(f > 0.0f); })) {
    eng::Log::Warning("Zoom levels must all be positive; keeping the current {0} levels", zoomLevels.size());
    return;
  }
  zoomLevels = levels;
  currentZoomLevelIndex = 0;
}

// A fraction of the box size, 0.1 being a tenth more; it takes effect the next time the camera is
// fitted.
void CameraController::SetPadding(float padding) { paddingPercent = eng::Mathf::Clamp(padding, 0.0f, 1.0f); }

void CameraController::SetDragSensitivity(float sensitivity) {
  dragSensitivity = eng::Mathf::Clamp(sensitivity, 0.5f, 5.0f);
}

float CameraController::GetCurrentHoldTime() const {
  return isMouseDown ? eng::Time::time() - mouseDownTime : 0.0f;
}

float CameraController::GetMouseMovementDistance() const {
  if (!isMouseDown) return 0.0f;
  // World units on the screen plane, the same measure HandleDrag compares with
  // dragMovementThreshold.
  return PlanarDistance(mouseDownPosition, PointerWorldAtPress(ReadPrimaryPointer().screenPosition));
}

void CameraController::ResetDrag() {
  isDragging = false;
  hasDragged = false;
  // Clearing the press as well means a pointer that is still held cannot resume the pan;
  // HandleDrag waits for a new press.
  isMouseDown = false;
}

Vector3 CameraController::PointerWorldPosition() const {
  Camera* cam = mainCamera.get();
  if (!cam) return {};
  Vector2 screen = ReadPrimaryPointer().screenPosition;
  return cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0));
}

Vector3 CameraController::PointerWorldAtPress(Vector2 screen) const {
  Camera* cam = mainCamera.get();
  // Without a camera the pointer counts as unmoved, so the measured distance is zero.
  if (!cam) return mouseDownPosition;
  // An orthographic view maps screen offsets to world offsets independently of where the camera
  // stands, so the offset from the press point, added to the press's world position, is the point
  // under the pointer as the camera stood at the press.
  Vector3 now = cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0));
  // Both points go through the camera as it stands now, so its own movement cancels out. Otherwise
  // each pan step would shift the pointer's world position and feed back into the next one.
  Vector3 atPress = cam->ScreenToWorldPoint(Vector3(mouseDownScreenPosition_.x, mouseDownScreenPosition_.y, 0));
  return mouseDownPosition + (now - atPress);
}
