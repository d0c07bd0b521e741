#pragma once
// Drives the game's orthographic 2D camera: fits it to the node grid of a level, zooms in steps (zoom
// key, HUD buttons) or by pinch, pans while zoomed in, and times presses so the board can tell a tap on
// a snake from a drag.
//
// How the board uses it:
//   - after building a level:   cameraController->InitCamera(W, H, nodeSpacing, gridOffset);
//     (gridOffset is the world position of the grid's centre, the same value the nodes are laid out
//     around; the camera is centred there and sized so every node fits with a margin.)
//   - on the frame the primary pointer is released (see ReadPrimaryPointer):
//       if (cameraController && !cameraController->IsQuickTap()) return;  // too long, or a pan
//   - the HUD: CanZoom() to show its zoom bar, ZoomIn() / ZoomOut() from its buttons.
//
// Input: the primary pointer is mouse button 0 or the first finger on a touch screen. Two fingers on the
// screen pinch; on a desktop without a touch screen the mouse wheel does the same job (one notch is a
// pinch of scrollPinchPixels screen pixels; wheel up zooms in).
//
// Panning measures the pointer's displacement against the camera as it stood at the press (not through
// the camera the pan itself moves), so the view follows the finger and comes to rest when it stops.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

class CameraController : public eng::Behaviour<CameraController> {
 public:
  // Axis-aligned box given by its centre and half sizes (z carried along).
  struct Bounds {
    eng::Vector3 center;
    eng::Vector3 extents;
    eng::Vector3 size() const { return extents * 2.0f; }
    eng::Vector3 min() const { return center - extents; }
    eng::Vector3 max() const { return center + extents; }
  };

  // The primary pointer for this frame: mouse button 0, or the first finger of a touch screen (either
  // counts, so a backend that also turns touches into mouse events gives one press, not two).
  struct PointerState {
    bool down = false;           // pressed this frame
    bool held = false;           // pressed now
    bool up = false;             // released this frame
    eng::Vector2 screenPosition;  // pixels, origin bottom left; the first finger's while one is down
    // On the release frame: seconds from the press to the release by the input events' own times, so a
    // slow frame between them does not lengthen the press; -1 when unknown.
    float pressDuration = -1;
  };
  static PointerState ReadPrimaryPointer();

  // --- configuration (the scene may set these; the values are the class defaults)
  eng::Ref<eng::Camera> mainCamera;         // unset: the camera on this object, else the scene's main camera
  float paddingPercent = 0.1f;              // margin around the grid when fitting (0.1 = 10 % more)
  float defaultOrthographicSize = 10.0f;    // size for grids not wider than smallGridThreshold
  int smallGridThreshold = 8;               // grids at most this many nodes wide use the default size
  std::vector<float> zoomLevels{1.0f, 1.5f, 2.0f};  // factors; size = originalCameraSize / factor
  float zoomTransitionDuration = 0.3f;      // seconds of the eased stepped-zoom transition
  int minGridSizeForZoom = 8;               // zoom only when both grid sides have at least this many nodes
  eng::KeyCode zoomKey = eng::KeyCode::Z;   // cycles the zoom levels
  float pinchZoomSpeed = 0.01f;             // size change per pixel of change in finger distance
  float maxZoomLevel = 2.5f;                // the pinch never goes below originalCameraSize / maxZoomLevel
  float dragSensitivity = 2.0f;             // multiplier on the pointer's world displacement when panning
  float dragMovementThreshold = 0.5f;       // world units a press must move before it becomes a pan
  static constexpr float kDefaultTapTime = 0.2f;
  float tapTimeThreshold = kDefaultTapTime;  // a press shorter than this is a tap; no pan starts before it

  // --- state (read it; the operations below change it)
  float originalCameraSize = 0;             // fitted size of the current level
  eng::Vector3 originalCameraPosition;      // fitted position of the current level
  int currentZoomLevelIndex = 0;            // 0 = fitted view
  bool canZoom = false;
  bool isZooming = false;                   // a stepped-zoom transition is running
  bool isMouseDown = false;
  float mouseDownTime = 0;                  // game clock at the last press
  eng::Vector3 mouseDownPosition;           // pointer world position at the last press
  eng::Vector3 cameraStartPosition;         // camera position at the last press made while zoomed in
  bool isDragging = false;                  // a pan is in progress
  bool hasDragged = false;                  // the current press turned into a pan (cleared by the next press)
  Bounds gridBounds;                        // the box spanned by the node centres
  bool hasBounds = false;

  // --- desktop addition: the mouse wheel as a pinch
  float scrollPinchPixels = 50.0f;          // change in "finger distance" per wheel notch

  // --- hooks
  void Awake() override;   // finds the camera
  void Update() override;  // pinch or wheel, zoom key, pan, press tracking
  void RemapRefs(const eng::RefRemap& remap) override { remap(mainCamera); }

  // --- framing
  // Fits the camera to a grid of gridWidth x gridHeight nodes, nodeSpacing apart, centred on gridOffset
  // (z of gridOffset goes into the bounds only; the camera keeps its z). Grids not wider than
  // smallGridThreshold get defaultOrthographicSize. Remembers the fitted view, computes the grid bounds,
  // and resets the zoom index and press/drag state; canZoom is set from the grid size.
  // Logs "Main camera not found!" and changes nothing without a camera.
  void InitCamera(int gridWidth, int gridHeight, float nodeSpacing, eng::Vector3 gridOffset);
  // Sizes and centres the camera on an arbitrary box (no small-grid rule); stores nothing.
  void InitCameraWithBounds(const Bounds& box);

  // --- stepped zoom: no-ops when zooming is not allowed, a transition runs, or zoomLevels is empty
  void CycleZoom();  // next level, wrapping round to the fitted view
  void ZoomIn();     // one level deeper; nothing at the last level
  void ZoomOut();    // one level shallower; back at level 0 the camera returns to the fitted position

  // --- the board's tap test: call on the frame the primary pointer is released.
  // True when the press lasted less than tapTimeThreshold and did not turn into a pan. How long it lasted
  // is read from the press and release events' own times (what the finger did, however long the frames
  // in between took); without them, from the game clock at the press (mouseDownTime).
  bool IsQuickTap() const;
  float GetTapTimeThreshold() const { return tapTimeThreshold; }
  float GetMouseDownTime() const { return mouseDownTime; }
  bool HasDragged() const { return hasDragged; }

  // --- queries and setters
  bool CanZoom() const { return canZoom; }
  bool IsZoomedIn() const { return currentZoomLevelIndex > 0; }
  // zoomLevels[currentZoomLevelIndex], or 1 when the list is empty or the index is out of range.
  float GetCurrentZoomLevel() const;
  int GetCurrentZoomLevelIndex() const { return currentZoomLevelIndex; }
  // Replaces the zoom factors and sets the index to 0 without moving the camera. An empty list, or one
  // with a factor that is not positive, is refused with a warning and the old list kept.
  void SetZoomLevels(const std::vector<float>& levels);
  void SetPadding(float padding);  // clamped to [0, 1]; used from the next fit
  float GetPadding() const { return paddingPercent; }
  void SetDragSensitivity(float sensitivity);  // clamped to [0.5, 5]
  float GetDragSensitivity() const { return dragSensitivity; }
  bool IsDragging() const { return isDragging; }
  bool IsMouseDown() const { return isMouseDown; }
  // Seconds since the press while the pointer is down, else 0.
  float GetCurrentHoldTime() const;
  // While the pointer is down, how far it has moved in world units since the press (measured against
  // the camera as it stood at the press, like panning), else 0.
  float GetMouseMovementDistance() const;
  // Clears isDragging, hasDragged and isMouseDown.
  void ResetDrag();

  // The pointer's world position through mainCamera as it stands now; (0, 0, 0) without a camera.
  eng::Vector3 PointerWorldPosition() const;
  // Keeps the visible area inside gridBounds on each axis where it fits, centred on the box where it
  // does not; unchanged without bounds or camera. z is kept.
  eng::Vector3 ClampCameraPosition(eng::Vector3 position) const;

 private:
  void CalculateGridBounds(int gridWidth, int gridHeight, float nodeSpacing, eng::Vector3 gridOffset);
  void HandleDrag(const PointerState& pointer);
  void HandlePinchZoom();
  // One pinch step from a change in finger distance (previous minus current, in pixels).
  void ApplyPinch(float distanceShrink);
  void TrackPress(const PointerState& pointer);
  // The world position of a screen point as seen by the camera when the press began.
  eng::Vector3 PointerWorldAtPress(eng::Vector2 screen) const;
  // Sets the new index and starts the eased transition to its size (and to the fitted position when
  // going back to level 0).
  void StartZoomTransition(int newIndex, bool backToFitted);
  eng::Routine SmoothZoom(float fromSize, float toSize, eng::Vector3 fromPosition, eng::Vector3 toPosition);
  float ScreenAspect() const;
  static void FitBackdrop(eng::Camera& cam);
  // Where the board may show: the area the HUD leaves free, or the whole screen without a HUD (screen
  // pixels, origin lower left).
  static eng::Rect PlayArea();
  // The free area at this orthographic size in world units: its centre's offset from the camera's
  // centre and its half size.
  static void PlayAreaInWorld(float orthographicSize, eng::Vector2& offset, eng::Vector2& half);
  // A pan's camera position held so the free area's centre stays on the grid's box.
  eng::Vector3 ClampPanPosition(eng::Vector3 position) const;

  // The last fit, redone when the screen changes size.
  struct LastFit {
    bool done = false;
    int gridWidth = 0, gridHeight = 0;
    float nodeSpacing = 1;
    eng::Vector3 gridOffset;
    int screenWidth = 0, screenHeight = 0;
  };
  LastFit fit_;

  eng::Vector2 mouseDownScreenPosition_;  // screen position of the last press
};
