// Camera framing, stepped and pinch zoom, panning, and the tap timing the board relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../TestSupport.h"
#include "Scripts/CameraController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"

using eng::Vector2;
using eng::Vector3;
using Level = eng::Log::Level;

namespace {

// Frame length that the timing expectations are worked out with. It has to equal the delta one
// Step() advances, because hold times and easing are compared as multiples of it: Step(3) after a
// press must read 3 * kDt.
constexpr float kDt = 1.0f / 60.0f;

// Expected easing curve, written out here so that the transition is checked against an independent
// formula. The clamp holds inputs past the end at 1. Examples: 0.5 gives 0.25 * 2 = 0.5, and one
// frame of 0.3 s, t = 1/18, gives about 0.0089.
float SmoothStep01(float t) {
  t = eng::Mathf::Clamp01(t);
  return t * t * (3 - 2 * t);
}

// A portrait phone screen, a main camera at z -10 and a controller on its own object that finds the
// camera by itself.
class CameraTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    eng::EngineConfig config;
    config.screenWidth = 1080;
    config.screenHeight = 1920;
    MakeEngine(config);
    eng::GameObject* camObject = engine().tree().CreateGameObject("Main Camera");
    camObject->transform()->SetPosition({3, 4, -10});
    camera = camObject->AddComponent<eng::Camera>();
    controller = engine().tree().CreateGameObject("CameraController")->AddComponent<CameraController>();
    Step();
  }

  Vector3 CamPos() const { return camera->transform()->position(); }
  float CamSize() const { return camera->orthographicSize; }
  // Uses the camera's position and size at the moment of the call, so a result goes stale once the
  // camera moves or zooms. Tests take their screen points beforehand when they need a fixed finger
  // position.
  Vector2 ScreenOf(Vector3 world) const { return Vector2(camera->WorldToScreenPoint(world)); }
  eng::Input& input() { return engine().input(); }
  // Steps until the stepped-zoom transition is over (it lasts 0.3 s).
  void FinishTransition() {
    // The limit of 60 frames is one second, over three times the transition, so a stuck zoom fails
    // instead of hanging. A failed ASSERT here leaves just this helper; the calling test carries
    // on with its next line.
    ASSERT_TRUE(engine().StepUntil([&] { return !controller->isZooming; }, 60));
  }
  // A 10 x 21 grid centred at the origin: zoom allowed, fitted size 11, fitted camera at (0, 0, -10).
  void FitLargeGrid() { controller->InitCamera(10, 21, 1.0f, {0, 0, 0}); }
  // Goes one level deeper. From a fresh fit of the large grid with the default list that is index
  // 1, size 11 / 1.5 = 7.33, which is the zoomed state the panning tests start from.
  void ZoomInAndSettle() {
    controller->ZoomIn();
    FinishTransition();
  }

  eng::Camera* camera = nullptr;
  CameraController* controller = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- finding the camera

TEST_F(CameraTest, FindsCameraOnOwnObjectFirstThenSceneMainCamera) {
  EXPECT_EQ(controller->mainCamera.get(), camera) << "no camera on its own object: the scene's main camera";

  eng::GameObject* rig = engine().tree().CreateGameObject("Rig");
  auto* own = rig->AddComponent<eng::Camera>();
  own->isMainCamera = false;
  auto* onRig = rig->AddComponent<CameraController>();
  EXPECT_EQ(onRig->mainCamera.get(), own);

  engine().tree().BeginBuild();
  auto* preset = engine().tree().CreateGameObject("Preset")->AddComponent<CameraController>();
  preset->mainCamera = own;
  engine().tree().EndBuild();
  EXPECT_EQ(preset->mainCamera.get(), own) << "a camera set by the scene is kept";
}

TEST_F(CameraTest, WithoutCameraBothFitsLogAndChangeNothing) {
  engine().tree().BeginBuild();
  auto* lone = engine().tree().CreateGameObject("Lone")->AddComponent<CameraController>();
  engine().tree().EndBuild();
  engine().tree().Destroy(camera->gameObject());
  Step();
  ASSERT_FALSE(lone->mainCamera);
  log_.Clear();
  lone->InitCamera(10, 10, 1.0f, {1, 2, 0});
  lone->InitCameraWithBounds({{0, 0, 0}, {5, 5, 0}});
  EXPECT_EQ(log_.Count("Main camera not found!"), 2);
  EXPECT_EQ(lone->originalCameraSize, 0);
  EXPECT_FALSE(lone->canZoom);
  EXPECT_FALSE(lone->hasBounds);
  // The frame update and the zoom operations must cope without a camera too.
  input().QueuePointerDown({10, 10});
  input().QueueKeyPress(eng::KeyCode::Z);
  Step();
  lone->ZoomIn();
  EXPECT_TRUE(lone->IsMouseDown());
  EXPECT_FALSE(lone->isZooming);
}

// ---------------------------------------------------------------- framing

TEST_F(CameraTest, InitCameraSizesByGridWidthAndAllowsZoomOnlyOnLargeGrids) {
  struct Case {
    int w, h;
    float size;
    bool calculated, canZoom;
  };
  // 1080 x 1920 screen, spacing 1, padding 0.1: computed sizes are max(11*1.1/2, 8*1.1*8/9) for 9 x 12
  // and max(20*1.1/2, 9*1.1*8/9) for 10 x 21. Narrow grids keep the default size only while it shows
  // them whole: 7 x 20 and 8 x 20 need 19*1.1/2.
  const Case cases[] = {
      {8, 8, 10.0f, false, true},   {9, 7, 8.0f * 1.1f * 8.0f / 9.0f, true, false},
      {7, 20, 19 * 1.1f / 2, true, false}, {8, 20, 19 * 1.1f / 2, true, true}, {8, 18, 10.0f, false, true},
      {9, 12, 8.0f * 1.1f * 8.0f / 9.0f, true, true}, {10, 21, 11.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    log_.Clear();
    controller->InitCamera(c.w, c.h, 1.0f, {1.5f, -2, 0});
    EXPECT_NEAR(CamSize(), c.size, 1e-4);
    EXPECT_EQ(controller->originalCameraSize, CamSize());
    EXPECT_EQ(CamPos(), Vector3(1.5f, -2, -10)) << "centred on the grid, z kept";
    EXPECT_EQ(controller->originalCameraPosition, CamPos());
    EXPECT_EQ(controller->CanZoom(), c.canZoom);
    std::string tail = ", Position=(1.50, -2.00, -10.00), Grid=" + std::to_string(c.w) + "x" + std::to_string(c.h) +
                       ", CanZoom=" + (c.canZoom ? "True" : "False");
    if (c.calculated)
      EXPECT_TRUE(log_.HasContaining(Level::Info, " (Calculated)" + tail));
    else
      EXPECT_TRUE(log_.Has(Level::Info, "Camera initialized: Size=10 (Default 10)" + tail));
  }
}

TEST_F(CameraTest, WorkedExampleFitsEveryNodeWithTheMargin) {
  controller->InitCamera(9, 12, 1.0f, {0, 0, 0});
  // The binding side is the width: the outer node columns sit 4 units from the centre, and the half
  // width shown is 4 * 1.1.
  float halfWidth = CamSize() * camera->aspect();
  // In numbers: the size is 8 * 1.1 * 8 / 9 = 7.82, and times the aspect 0.5625 that is 4.4. The
  // height alone would need 5.5 * 1.1 = 6.05, which is less, so the width decides.
  EXPECT_NEAR(halfWidth, 4.0f * 1.1f, 1e-4);
  EXPECT_GE(CamSize(), 5.5f * 1.1f - 1e-4) << "the height fits as well";
  // The outermost node lies at 4 / 4.4 of the half width, about pixel 1031 of 1080, so the margin
  // is visible on screen as well as in the size.
  Vector2 corner = ScreenOf({4, 5.5f, 0});
  EXPECT_GT(corner.x, 0);
  EXPECT_LT(corner.x, 1080);
  EXPECT_LT(corner.y, 1920);

  // Without padding the height needs 20 * 2 / 2 = 20 and the width 9 * 2 * 8 / 9 = 16, so here the
  // height is the binding side.
  controller->SetPadding(0);
  controller->InitCamera(10, 21, 2.0f, {0, 0, 0});
  EXPECT_NEAR(CamSize(), 20.0f, 1e-4) << "spacing scales the fit, padding 0 leaves no margin";
}

TEST_F(CameraTest, InitCameraComputesGridBoundsAndResetsZoomAndPressState) {
  FitLargeGrid();
  ZoomInAndSettle();
  input().QueuePointerDown({500, 900});
  Step();
  // Set by hand, because a real pan would need a hold beyond the tap time. Together with the zoom
  // step and the live press it gives the next fit something to reset in each of these fields.
  controller->hasDragged = true;
  ASSERT_TRUE(controller->IsMouseDown());

  log_.Clear();
  controller->InitCamera(6, 4, 0.5f, {1, 2, 3});
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 0);
  EXPECT_FALSE(controller->IsMouseDown());
  EXPECT_FALSE(controller->HasDragged());
  EXPECT_FALSE(controller->IsDragging());
  EXPECT_EQ(controller->GetMouseDownTime(), 0);
  EXPECT_FALSE(controller->CanZoom());
  ASSERT_TRUE(controller->hasBounds) << "bounds are computed for small grids too";
  EXPECT_EQ(controller->gridBounds.center, Vector3(1, 2, 3));
  // Six columns span five gaps and four rows span three, so at spacing 0.5 the box is 2.5 by 1.5.
  EXPECT_EQ(controller->gridBounds.size(), Vector3(2.5f, 1.5f, 0)) << "node centres only, no margin";
  EXPECT_TRUE(log_.Has(Level::Info, "Grid bounds calculated: Center=(1.00, 2.00, 3.00), Size=(2.50, 1.50, 0.00)"));
  // The z of 3 in the grid centre goes into the bounds but not into the camera, which stays at -10
  // in front of the board.
  EXPECT_EQ(CamPos(), Vector3(1, 2, -10));
}

TEST_F(CameraTest, InitCameraWithBoundsFitsTheBoxAndStoresNothing) {
  FitLargeGrid();
  ZoomInAndSettle();
  log_.Clear();
  // The second vector holds half sizes, hence 8 by 4. The width decides: 8 * 1.1 * 8 / 9 = 7.82
  // against 4 * 1.1 / 2 = 2.2 for the height.
  controller->InitCameraWithBounds({{5, 6, 7}, {4, 2, 0}});  // 8 wide, 4 high
  EXPECT_NEAR(CamSize(), 8.0f * 1.1f * 8.0f / 9.0f, 1e-4) << "no small-grid rule";
  EXPECT_EQ(CamPos(), Vector3(5, 6, -10));
  EXPECT_TRUE(log_.HasContaining(Level::Info, "Camera initialized with bounds: Size=7.82"));
  EXPECT_TRUE(log_.HasContaining(Level::Info, ", Center=(5.00, 6.00, 7.00)"));
  // The values below still belong to the earlier 10 x 21 fit. Stepping back to level 0 would
  // therefore return to that view and not to the box framed here.
  EXPECT_NEAR(controller->originalCameraSize, 11.0f, 1e-4);
  EXPECT_EQ(controller->originalCameraPosition, Vector3(0, 0, -10));
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 1);
  EXPECT_EQ(controller->gridBounds.center, Vector3(0, 0, 0));
  EXPECT_TRUE(controller->CanZoom());
}

// ---------------------------------------------------------------- stepped zoom

TEST_F(CameraTest, CycleZoomVisitsEachLevelThenReturnsToTheFittedView) {
  FitLargeGrid();
  const float s = controller->originalCameraSize;
  // Move the camera off the fitted position so the return is visible.
  camera->transform()->SetPosition({1, -1, -10});
  log_.Clear();
  struct Expect {
    float size;
    Vector3 pos;
    const char* line;
  };
  // With s = 11 the sizes run 7.33, 5.5, 11, 7.33. The position changes just at the return to
  // index 0; the fourth row shows that the list wraps and that zooming in again keeps the restored
  // centre.
  const Expect sequence[] = {
      {s / 1.5f, {1, -1, -10}, "Cycling to zoom level 1.5x (index 1)"},
      {s / 2.0f, {1, -1, -10}, "Cycling to zoom level 2x (index 2)"},
      {s, {0, 0, -10}, "Cycling to zoom level 1x (index 0)"},
      {s / 1.5f, {0, 0, -10}, "Cycling to zoom level 1.5x (index 1)"},
  };
  int index = 0;
  for (const Expect& e : sequence) {
    SCOPED_TRACE(e.line);
    controller->CycleZoom();
    index = (index + 1) % 3;
    EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), index) << "the index changes at once";
    EXPECT_TRUE(log_.Has(Level::Info, e.line));
    // Needed because the 1.5x line occurs twice in the sequence; a leftover from the first round
    // would satisfy the check in the fourth.
    log_.Clear();
    FinishTransition();
    // Exact equality is intended: the transition has to finish on its target value, not on an
    // eased value close to it.
    EXPECT_EQ(CamSize(), e.size);
    EXPECT_EQ(CamPos(), e.pos);
  }
}

TEST_F(CameraTest, ZoomInAndOutStepWithinTheListAndRefuseAtTheEnds) {
  FitLargeGrid();
  const float s = controller->originalCameraSize;
  log_.Clear();
  // At index 0 there is no lower level, so the call returns without a log line or a transition.
  controller->ZoomOut();
  EXPECT_TRUE(log_.lines().empty()) << "zoom out at the fitted view does nothing";
  EXPECT_FALSE(controller->isZooming);

  ZoomInAndSettle();
  camera->transform()->SetPosition({2, 3, -10});  // as after a pan
  ZoomInAndSettle();
  EXPECT_EQ(CamSize(), s / 2);
  EXPECT_EQ(CamPos(), Vector3(2, 3, -10)) << "zooming in keeps the centre";
  EXPECT_TRUE(log_.Has(Level::Info, "Zooming in to level 2x (index 2)"));

  log_.Clear();
  controller->ZoomIn();
  EXPECT_TRUE(log_.lines().empty()) << "zoom in at the last level does nothing";
  EXPECT_FALSE(controller->isZooming);

  controller->ZoomOut();
  FinishTransition();
  EXPECT_EQ(CamSize(), s / 1.5f);
  EXPECT_EQ(CamPos(), Vector3(2, 3, -10)) << "from 2 to 1 the centre stays";
  EXPECT_TRUE(log_.Has(Level::Info, "Zooming out to level 1.5x (index 1)"));

  // The flag is forced on, as no pointer is involved here. It is checked before the transition
  // finishes, so the ZoomOut() call itself has to clear it.
  controller->isDragging = true;
  controller->ZoomOut();
  EXPECT_FALSE(controller->IsDragging()) << "returning to the fitted view ends a pan";
  FinishTransition();
  EXPECT_EQ(CamSize(), s);
  // The stored centre comes back when index 0 is reached. The step from 2 to 1 above left the
  // camera at (2, 3), which shows that zooming out alone does not recentre.
  EXPECT_EQ(CamPos(), Vector3(0, 0, -10));
  EXPECT_TRUE(log_.Has(Level::Info, "Zooming out to level 1x (index 0)"));
}

TEST_F(CameraTest, TransitionEasesSizeAndPositionOverThreeTenthsOfASecond) {
  FitLargeGrid();
  const float s = controller->originalCameraSize;
  ZoomInAndSettle();
  camera->transform()->SetPosition({3, 3, -10});
  // Called between frames, the first step runs at once with the last frame's delta.
  controller->ZoomOut();
  ASSERT_TRUE(controller->isZooming);
  float from = s / 1.5f;
  // One frame out of 0.3 s is t = 1/18, so e is about 0.0089: the size goes from 7.33 to about
  // 7.37 and x from 3 to about 2.97.
  float e = SmoothStep01(kDt / 0.3f);
  EXPECT_NEAR(CamSize(), from + e * (s - from), 1e-4);
  EXPECT_NEAR(CamPos().x, 3 - 3 * e, 1e-4);

  float lastSize = CamSize();
  int frames = 0;
  // The frame limit turns a transition that does not end into a failed range check below instead
  // of an endless loop.
  while (controller->isZooming && frames < 60) {
    Step();
    ++frames;
    EXPECT_GE(CamSize(), lastSize) << "the size never turns back";
    lastSize = CamSize();
    // The first step already ran inside ZoomOut(), so after 8 more frames 9 of the 18 steps are
    // done and the size is midway between 7.33 and 11, about 9.17.
    if (frames == 8) {  // halfway through the 18 steps: smoothstep of one half is one half
      EXPECT_NEAR(CamSize(), from + SmoothStep01(9 * kDt / 0.3f) * (s - from), 1e-3);
    }
  }
  // Of the 18 steps one ran in the call, which leaves about 17 frames. The range allows for
  // rounding in the summed frame times.
  EXPECT_GE(frames, 16);
  EXPECT_LE(frames, 19);
  EXPECT_EQ(CamSize(), s);
  EXPECT_EQ(CamPos(), Vector3(0, 0, -10));
}

TEST_F(CameraTest, SecondStepWhileTransitionRunsIsIgnored) {
  FitLargeGrid();
  controller->ZoomIn();
  log_.Clear();
  // All three ways to step are tried, the direct calls and the key. An accepted one would have
  // moved the index past 1 or written a log line.
  controller->ZoomIn();
  controller->CycleZoom();
  input().QueueKeyPress(eng::KeyCode::Z);
  Step();
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 1);
  FinishTransition();
  EXPECT_EQ(CamSize(), controller->originalCameraSize / 1.5f);
}

TEST_F(CameraTest, ZoomKeyCyclesOnlyWhereZoomIsAllowed) {
  controller->InitCamera(9, 7, 1.0f, {0, 0, 0});
  float fitted = CamSize();
  log_.Clear();
  input().QueueKeyPress(eng::KeyCode::Z);
  Step();
  controller->ZoomIn();
  controller->CycleZoom();
  // The key and both direct calls are refused alike, so the permission is checked on each route
  // and not just in the key handling.
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_EQ(CamSize(), fitted);

  FitLargeGrid();
  input().QueueKeyPress(eng::KeyCode::Z);
  Step();
  EXPECT_TRUE(log_.Has(Level::Info, "Cycling to zoom level 1.5x (index 1)"));
  FinishTransition();
  EXPECT_EQ(CamSize(), controller->originalCameraSize / 1.5f);
}

TEST_F(CameraTest, ZoomLevelListCanBeReplacedButNotEmptiedOrMadeNonPositive) {
  FitLargeGrid();
  ZoomInAndSettle();
  float zoomed = CamSize();
  controller->SetZoomLevels({1.0f, 3.0f});
  // The old index may not exist in the new list, so it starts again at 0, even though the camera
  // still shows the 1.5x view until the next step.
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 0);
  EXPECT_EQ(CamSize(), zoomed) << "replacing the list does not move the camera";
  EXPECT_EQ(controller->GetCurrentZoomLevel(), 1.0f);
  controller->ZoomIn();
  FinishTransition();
  // The factor divides the stored fitted size, 11 / 3 = 3.67, not the size on screen, so zoom
  // steps do not accumulate.
  EXPECT_EQ(CamSize(), controller->originalCameraSize / 3);
  EXPECT_EQ(controller->GetCurrentZoomLevel(), 3.0f);

  controller->SetZoomLevels({});
  EXPECT_EQ(controller->zoomLevels, (std::vector<float>{1.0f, 3.0f}));
  // An empty list is ignored as a whole: the old levels stay and so does the index, which a valid
  // replacement would have set to 0.
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 1);
  log_.Clear();
  // A level is a divisor of the fitted size, so zero cannot be accepted. One bad entry rejects the
  // entire list; the valid 1.0 beside it is not taken over.
  controller->SetZoomLevels({1.0f, 0.0f});
  EXPECT_EQ(controller->zoomLevels, (std::vector<float>{1.0f, 3.0f}));
  EXPECT_TRUE(log_.HasContaining(Level::Warning, "Zoom levels must all be positive"));

  // With the list emptied behind the setter's back, stepping does nothing and the level reads 1.
  controller->zoomLevels.clear();
  log_.Clear();
  controller->ZoomOut();
  controller->CycleZoom();
  EXPECT_TRUE(log_.lines().empty());
  // The index is still 1 while the list has no entries, so the getter must fall back to 1 instead
  // of indexing.
  EXPECT_EQ(controller->GetCurrentZoomLevel(), 1.0f);
}

// ---------------------------------------------------------------- pinch and clamping

TEST_F(CameraTest, PinchZoomsBetweenTheFittedSizeAndTheDeepestFactor) {
  FitLargeGrid();
  const float s = controller->originalCameraSize;
  Vector2 a{440, 960}, b{640, 960};
  input().QueueTouchDown(0, a);
  input().QueueTouchDown(1, b);
  Step();
  // The first frame with two fingers just sets the starting distance of 200 px. Zooming needs a
  // change from one frame to the next.
  EXPECT_EQ(CamSize(), s);

  // Fingers 100 px further apart: the size shrinks by 100 * 0.01.
  a.x -= 50;
  b.x += 50;
  input().QueueTouchMove(0, a);
  input().QueueTouchMove(1, b);
  Step();
  EXPECT_NEAR(CamSize(), s - 1.0f, 1e-4);
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 1);
  EXPECT_FALSE(controller->isZooming) << "the pinch applies at once";

  // Far apart: stops at the fitted size over 2.5.
  a.x -= 400;
  b.x += 400;
  input().QueueTouchMove(0, a);
  input().QueueTouchMove(1, b);
  Step();
  // The distance grows from 300 to 1100 px, which would take 8 off a size of 10. The limit s / 2.5
  // = 4.4 stops it, deeper than the last stepped level, s / 2 = 5.5.
  EXPECT_NEAR(CamSize(), s / 2.5f, 1e-4);

  // Back together past the start: stops at the fitted size, and the index says "not zoomed".
  a = {500, 960};
  b = {510, 960};
  input().QueueTouchMove(0, a);
  input().QueueTouchMove(1, b);
  Step();
  // The distance falls by 1090 px, which would add 10.9 to 4.4; the size stops exactly at 11, and
  // that end of the range is what sets the index back to 0.
  EXPECT_EQ(CamSize(), s);
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 0);

  // A pinch with a deeper stepped index leaves that index alone.
  controller->currentZoomLevelIndex = 2;
  input().QueueTouchMove(0, {400, 960});
  Step();
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 2);
}

TEST_F(CameraTest, PinchIsIgnoredWhereZoomIsNotAllowedAndDoesNotTrackPresses) {
  controller->InitCamera(9, 7, 1.0f, {0, 0, 0});
  float fitted = CamSize();
  input().QueueTouchDown(0, {400, 960});
  input().QueueTouchDown(1, {600, 960});
  Step();
  EXPECT_TRUE(controller->IsMouseDown()) << "without zoom, two fingers are just a press of the first";
  input().QueueTouchMove(0, {100, 960});
  input().QueueTouchMove(1, {900, 960});
  Step();
  EXPECT_EQ(CamSize(), fitted);

  FitLargeGrid();
  // Both fingers are lifted and a frame is run so that the next two touches count as a new gesture
  // and not as a continuation of the presses made before the fit.
  input().QueueTouchUp(0, {100, 960});
  input().QueueTouchUp(1, {900, 960});
  Step();
  input().QueueTouchDown(0, {400, 960});
  input().QueueTouchDown(1, {600, 960});
  Step();
  EXPECT_FALSE(controller->IsMouseDown()) << "a pinch frame does nothing else";
}

TEST_F(CameraTest, PinchKeepsTheViewInsideTheGridWhereItFits) {
  // 21 x 21 nodes around (0, 0): the box of node centres is 20 x 20.
  controller->InitCamera(21, 21, 1.0f, {0, 0, 0});
  const float s = controller->originalCameraSize;  // width-bound: 20 * 1.1 * 8/9
  Vector2 a{500, 960}, b{580, 960};
  input().QueueTouchDown(0, a);
  input().QueueTouchDown(1, b);
  Step();
  EXPECT_EQ(CamPos(), Vector3(0, 0, -10)) << "the fitted view is wider than the grid: centred";
  // Placed beyond the limit on both axes, to the right and below, so the clamp has to correct x
  // downwards and y upwards.
  camera->transform()->SetPosition({9, -9, -10});
  input().QueueTouchMove(0, {100, 100});
  input().QueueTouchMove(1, {980, 1800});  // about 1800 px further apart: as deep as the pinch goes
  Step();
  ASSERT_NEAR(CamSize(), s / 2.5f, 1e-4);
  // Uses the size after the pinch, because the limits depend on how much is now visible: halfH =
  // 7.82 and halfW = 4.4 put the camera at x = 5.6 and y = -2.18.
  float halfH = CamSize(), halfW = halfH * camera->aspect();
  EXPECT_NEAR(CamPos().x, 10 - halfW, 1e-4);
  EXPECT_NEAR(CamPos().y, -10 + halfH, 1e-4);
  EXPECT_EQ(CamPos().z, -10);
}

TEST_F(CameraTest, ClampCentresAxesWhereTheViewIsWiderThanTheGrid) {
  // The fitted view of a 10 x 21 grid shows a 12.4-wide, 22-high area: wider and higher than 9 x 20.
  FitLargeGrid();
  EXPECT_EQ(controller->ClampCameraPosition({4, -5, 2}), Vector3(0, 0, 2));

  // Set directly on the camera to show that the clamp reads the current size and not the stored
  // fitted one. The limits become 4.5 - 3.09 = 1.41 across and 10 - 5.5 = 4.5 along.
  camera->orthographicSize = 5.5f;  // view 6.1875 x 11: fits across 9 and along 20
  Vector3 clamped = controller->ClampCameraPosition({4, -9, 2});
  EXPECT_NEAR(clamped.x, 4.5f - 5.5f * 9.0f / 16.0f, 1e-4);
  EXPECT_NEAR(clamped.y, -10 + 5.5f, 1e-4);
  EXPECT_EQ(controller->ClampCameraPosition({0.5f, 1, 0}), Vector3(0.5f, 1, 0)) << "inside: unchanged";

  camera->orthographicSize = 9.0f;  // 18 high fits along 20; 10.1 wide does not fit across 9
  clamped = controller->ClampCameraPosition({3, 8, 0});
  EXPECT_EQ(clamped.x, 0);
  EXPECT_NEAR(clamped.y, 10.0f - 9.0f, 1e-4) << "the other axis is still clamped";

  // Built without a fit, so it has no grid bounds to clamp against and the argument comes back as
  // it is.
  CameraController fresh;
  EXPECT_EQ(fresh.ClampCameraPosition({7, 8, 9}), Vector3(7, 8, 9)) << "no bounds: unchanged";
}

TEST_F(CameraTest, MouseWheelPinchesOnTheDesktop) {
  FitLargeGrid();
  const float s = controller->originalCameraSize;
  input().QueueScroll(1);
  Step();
  EXPECT_NEAR(CamSize(), s - 0.5f, 1e-4) << "one notch up zooms in like a 50 px pinch";
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 1);
  input().QueueScroll(-3);
  Step();
  // From 10.5 three notches down would give 12; the size stops at the fitted 11, with the same
  // limit and index rule as a pinch.
  EXPECT_EQ(CamSize(), s);
  EXPECT_EQ(controller->GetCurrentZoomLevelIndex(), 0);

  controller->InitCamera(9, 7, 1.0f, {0, 0, 0});
  float fitted = CamSize();
  input().QueueScroll(2);
  Step();
  EXPECT_EQ(CamSize(), fitted) << "no wheel zoom where zoom is not allowed";
}

// ---------------------------------------------------------------- taps, presses and panning

TEST_F(CameraTest, QuickStillPressIsATapAndLongPressIsNeither) {
  FitLargeGrid();
  struct Case {
    int frames;
    bool tap;
  };
  for (Case c : {Case{6, true}, Case{15, false}}) {  // 0.1 s and 0.25 s
    SCOPED_TRACE(c.frames);
    input().QueuePointerDown({540, 960});
    Step();
    EXPECT_TRUE(controller->IsMouseDown());
    EXPECT_FALSE(controller->HasDragged());
    EXPECT_EQ(controller->GetMouseDownTime(), eng::Time::time());
    EXPECT_NEAR(controller->mouseDownPosition.x, 0, 1e-4) << "screen centre is the camera centre";
    // The press frame counts as time zero and the release takes a frame of its own, so the release
    // comes exactly c.frames frames later: 6 frames are 0.1 s, under the 0.2 s limit, and 15 are
    // 0.25 s, over it.
    Step(c.frames - 1);
    input().QueuePointerUp({540, 960});
    Step();
    EXPECT_NEAR(controller->GetCurrentHoldTime(), 0, 1e-6) << "released";
    EXPECT_FALSE(controller->IsMouseDown());
    // Read after the release, so the verdict must outlast the press state, which is already
    // cleared at this point.
    EXPECT_EQ(controller->IsQuickTap(), c.tap);
    EXPECT_FALSE(controller->HasDragged());
    EXPECT_FALSE(controller->IsDragging());
  }
}

// A press is timed by its input events' own timestamps, not by the frames that saw them: a quick tap whose
// release reaches the game only after slow frames is still a tap, a real hold seen within two quick frames
// is still none, and an event without a timestamp is timed by the frame that applies it.
TEST_F(CameraTest, APressIsTimedByItsEventsNotByTheFramesThatSawThem) {
  FitLargeGrid();
  eng::platform::EventTranslator tr;
  tr.SetMetrics(1080, 1920, 1080, 1920);
  auto send = [&](bool touch, bool down, Uint32 at) {
    SDL_Event e{};
    if (touch) {
      e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
      e.tfinger.fingerId = 7;
      e.tfinger.x = e.tfinger.y = 0.5f;
      e.tfinger.timestamp = at;
    } else {
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = 540;
      e.button.y = 960;
      e.button.timestamp = at;
    }
    ASSERT_TRUE(tr.Handle(e, engine()));
  };
  struct Case {
    const char* what;
    bool touch;
    Uint32 heldMs;              // between the press and release timestamps; 0: events without timestamps
    std::vector<float> frames;  // the deltas of the frames between the press frame and the release frame
    bool tap;
  };
  const std::vector<float> slow{0.1f, 0.1f, 0.1f}, quick{kDt};
  const Case cases[] = {
      {"150 ms click released after 300 ms of frames", false, 150, slow, true},
      {"300 ms click seen two quick frames apart", false, 300, quick, false},
      {"150 ms touch released after 300 ms of frames", true, 150, slow, true},
      {"300 ms touch seen two quick frames apart", true, 300, quick, false},
      {"click without timestamps, after 300 ms of frames", false, 0, slow, false},
      {"click without timestamps, two quick frames", false, 0, quick, true},
  };
  Uint32 at = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    at += 10000;
    send(c.touch, true, c.heldMs ? at : 0);
    engine().Step(kDt);
    ASSERT_TRUE(controller->IsMouseDown());
    for (float dt : c.frames) engine().Step(dt);
    send(c.touch, false, c.heldMs ? at + c.heldMs : 0);
    engine().Step(kDt);  // the release frame: the board asks now
    const CameraController::PointerState pointer = CameraController::ReadPrimaryPointer();
    ASSERT_TRUE(pointer.up);
    EXPECT_FALSE(controller->IsMouseDown());
    EXPECT_EQ(controller->IsQuickTap(), c.tap);
    if (c.heldMs) {
      EXPECT_NEAR(pointer.pressDuration, c.heldMs / 1000.0f, 1e-6);
    }
  }
}

TEST_F(CameraTest, FirstFingerIsThePrimaryPointer) {
  FitLargeGrid();
  Vector3 world{2, 3, 0};
  input().QueueTouchDown(0, ScreenOf(world));
  Step();
  ASSERT_TRUE(controller->IsMouseDown());
  EXPECT_NEAR(controller->mouseDownPosition.x, 2, 1e-3);
  EXPECT_NEAR(controller->mouseDownPosition.y, 3, 1e-3);
  Step(3);
  EXPECT_NEAR(controller->GetCurrentHoldTime(), 3 * kDt, 1e-4);
  input().QueueTouchUp(0, ScreenOf(world));
  Step();
  EXPECT_FALSE(controller->IsMouseDown());
  EXPECT_TRUE(controller->IsQuickTap());
  // The release frame reports the release to the board as well.
  input().QueueTouchDown(0, {10, 10});
  Step();
  input().QueueTouchUp(0, {20, 30});
  // Advances the input alone, without a full engine step, so the pointer can be read while the
  // release is still the current event.
  engine().input().BeginFrame();
  CameraController::PointerState p = CameraController::ReadPrimaryPointer();
  EXPECT_TRUE(p.up);
  EXPECT_FALSE(p.held);
  EXPECT_EQ(p.screenPosition, Vector2(20, 30));
}

TEST_F(CameraTest, PanStartsOnlyAfterTheTapTimeAndTheReleaseIsThenNoTap) {
  FitLargeGrid();
  ZoomInAndSettle();
  const Vector3 start = CamPos();
  const Vector2 press = ScreenOf({1, 1, 0});
  const Vector2 moved = ScreenOf({1.6f, 1, 0});  // 0.6 world units to the right
  input().QueuePointerDown(press);
  Step();
  ASSERT_TRUE(controller->IsMouseDown());
  EXPECT_EQ(controller->cameraStartPosition, start);
  input().QueuePointerMove(moved);
  // The movement of 0.6 is already above the 0.5 threshold, but the hold is just two frames long,
  // so time is the one condition still missing.
  Step(2);
  EXPECT_NEAR(controller->GetMouseMovementDistance(), 0.6f, 1e-3);

  // Held still at the moved point: the pan begins on the first frame at or after 0.2 s.
  int guard = 0;
  while (!controller->IsDragging() && guard++ < 30) {
    EXPECT_EQ(CamPos(), start) << "no pan before it starts";
    Step();
  }
  ASSERT_TRUE(controller->IsDragging());
  EXPECT_GE(controller->GetCurrentHoldTime(), 0.2f - 1e-4);
  EXPECT_LE(controller->GetCurrentHoldTime(), 0.2f + kDt + 1e-4);
  EXPECT_TRUE(controller->HasDragged());
  // The camera moves against the finger, twice the finger's world displacement by default.
  EXPECT_NEAR(CamPos().x, start.x - 1.2f, 1e-3);
  EXPECT_NEAR(CamPos().y, start.y, 1e-3);
  EXPECT_EQ(CamPos().z, -10);

  // With the finger still, the view stays put frame after frame.
  Vector3 rest = CamPos();
  // The same pixel maps to another world point once the camera has moved. Measuring each frame
  // against the moved camera would give a new displacement every time and make the view drift.
  Step(5);
  EXPECT_NEAR(CamPos().x, rest.x, 1e-4);
  EXPECT_NEAR(CamPos().y, rest.y, 1e-4);

  // Further moves follow the press point, not the moved camera: 2 more units up on screen.
  Vector2 up = moved + Vector2(0, 2.0f / camera->WorldUnitsPerPixel());
  input().QueuePointerMove(up);
  Step();
  // Two world units up, times the default sensitivity of 2, move the camera 4 down from its
  // position at the press; the x offset of the first move remains.
  EXPECT_NEAR(CamPos().y, start.y - 4.0f, 1e-3);
  EXPECT_NEAR(CamPos().x, start.x - 1.2f, 1e-3);

  input().QueuePointerUp(up);
  Step();
  EXPECT_FALSE(controller->IsMouseDown());
  EXPECT_FALSE(controller->IsDragging());
  EXPECT_TRUE(controller->HasDragged()) << "kept until the next press";
  EXPECT_FALSE(controller->IsQuickTap());

  // The next press clears it; a quick still tap while zoomed in is a tap.
  input().QueuePointerDown(press);
  Step();
  EXPECT_FALSE(controller->HasDragged());
  input().QueuePointerUp(press);
  Step();
  EXPECT_TRUE(controller->IsQuickTap());
}

TEST_F(CameraTest, PanNeedsTheMovementThresholdAndKeepsTheViewOnTheGrid) {
  FitLargeGrid();
  ZoomInAndSettle();
  const Vector3 start = CamPos();
  controller->SetDragSensitivity(1);
  input().QueuePointerDown(ScreenOf({0, 0, 0}));
  Step();
  input().QueuePointerMove(ScreenOf({0.4f, 0, 0}));
  Step(20);
  EXPECT_FALSE(controller->IsDragging()) << "0.4 units is below the 0.5 threshold";
  EXPECT_EQ(CamPos(), start);

  // A long way: 30 units with sensitivity 1 would put the board off the screen; the view's centre stops
  // at the grid's edge (the box of node centres reaches 4.5 from the middle on a 10-wide grid).
  Vector2 far = ScreenOf({0, 0, 0}) + Vector2(-30.0f / camera->WorldUnitsPerPixel(), 0);
  input().QueuePointerMove(far);
  Step();
  ASSERT_TRUE(controller->IsDragging());
  EXPECT_NEAR(CamPos().x, 4.5f, 1e-2);
  EXPECT_EQ(CamPos().y, start.y);
}

TEST_F(CameraTest, PanAfterPinchStartsFromWhereTheCameraIs) {
  // One finger down, a second joins and pinches in, lifts, and the first finger drags on.
  controller->InitCamera(21, 21, 1.0f, {0, 0, 0});
  Vector2 a{540, 960};
  input().QueueTouchDown(0, a);
  Step();
  input().QueueTouchDown(1, {640, 960});
  Step();
  // Moved in the middle of the gesture so that the camera no longer stands where the first press
  // found it. The pinch then shrinks the size from 19.56 to 16.56 and clamps to x = 10 - 9.31 =
  // 0.69, with y centred, and the pan has to start there.
  camera->transform()->SetPosition({3, 3, -10});
  input().QueueTouchMove(1, {940, 960});
  Step();
  ASSERT_LT(CamSize(), controller->originalCameraSize);
  Vector3 afterPinch = CamPos();
  input().QueueTouchUp(1, {940, 960});
  Step(2);  // the lifted finger is gone from the frame after its release
  ASSERT_EQ(engine().input().touchCount(), 1);

  Vector2 dragged = a + Vector2(1.0f / camera->WorldUnitsPerPixel(), 0);
  input().QueueTouchMove(0, dragged);
  // Fifteen frames are 0.25 s, past the tap time. One unit to the right at sensitivity 2 takes the
  // camera 2 units left of its place after the pinch.
  Step(15);
  ASSERT_TRUE(controller->IsDragging());
  EXPECT_NEAR(CamPos().x, afterPinch.x - 2.0f, 1e-3) << "no jump back to an older press's camera";
  EXPECT_NEAR(CamPos().y, afterPinch.y, 1e-3);
}

TEST_F(CameraTest, NoPanAtTheFittedViewOrDuringATransition) {
  FitLargeGrid();
  const Vector3 start = CamPos();
  input().QueuePointerDown(ScreenOf({0, 0, 0}));
  Step();
  input().QueuePointerMove(ScreenOf({3, 0, 0}));
  // Both the distance of 3 units and the hold of 0.33 s would be enough for a pan, so the fitted
  // zoom level is what prevents it.
  Step(20);
  EXPECT_FALSE(controller->IsDragging());
  EXPECT_EQ(CamPos(), start);
  input().QueuePointerUp(ScreenOf({3, 0, 0}));
  Step();
  EXPECT_FALSE(controller->IsQuickTap()) << "too long for a tap";
  EXPECT_FALSE(controller->HasDragged()) << "and not a pan";

  controller->ZoomIn();
  input().QueuePointerDown(ScreenOf({0, 0, 0}));
  Step();
  EXPECT_TRUE(controller->IsMouseDown()) << "presses are still tracked while the transition runs";
  input().QueuePointerMove(ScreenOf({3, 0, 0}));
  Step(5);
  EXPECT_FALSE(controller->IsDragging());
}

TEST_F(CameraTest, ResetDragClearsPressAndPanFlags) {
  // Written straight into the fields so that the reset is tested without input or frames. With no
  // press active, the hold time and the movement distance must read 0 too.
  controller->isDragging = controller->hasDragged = controller->isMouseDown = true;
  controller->ResetDrag();
  EXPECT_FALSE(controller->IsDragging());
  EXPECT_FALSE(controller->HasDragged());
  EXPECT_FALSE(controller->IsMouseDown());
  EXPECT_EQ(controller->GetCurrentHoldTime(), 0);
  EXPECT_EQ(controller->GetMouseMovementDistance(), 0);
}

// ---------------------------------------------------------------- setters

TEST_F(CameraTest, SettersClampIntoTheirRanges) {
  struct Case {
    float in, padding, sensitivity;
  };
  // One input feeds both setters, whose ranges differ: padding is held to 0..1 and sensitivity to
  // 0.5..5. So 3 becomes 1 and 3, 10 becomes 1 and 5, and 0.1 becomes 0.1 and 0.5.
  const Case cases[] = {{-1, 0, 0.5f}, {3, 1, 3}, {0.25f, 0.25f, 0.5f}, {10, 1, 5}, {0.1f, 0.1f, 0.5f}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    controller->SetPadding(c.in);
    controller->SetDragSensitivity(c.in);
    EXPECT_EQ(controller->GetPadding(), c.padding);
    EXPECT_EQ(controller->GetDragSensitivity(), c.sensitivity);
  }
  controller->SetPadding(0.5f);
  controller->InitCamera(10, 21, 1.0f, {0, 0, 0});
  // The height needs 20 * 1.5 / 2 = 15 and the width 9 * 1.5 * 8 / 9 = 12, so the height decides.
  EXPECT_NEAR(CamSize(), 20 * 1.5f * 0.5f, 1e-4) << "the padding applies at the next fit";
}
