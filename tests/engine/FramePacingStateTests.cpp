// The frame pacing state on its own clock: which frames draw, which draw only for the interface, and
// the wake-up times a sleeping loop waits for.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/FramePacing.h"

using namespace eng;

namespace {

class FramePacingStateTest : public ::testing::Test {
 protected:
  // One frame of `seconds`: the clock moves, the frame's work may mark something, then the draw is decided.
  bool Frame(double seconds = 1.0 / 60) {
    time.time += seconds;
    pacing.BeginFrame();
    bool drawn = pacing.DecideDraw();
    pacing.EndFrame();
    return drawn;
  }
  TimeState time;
  TransformChanges changes;
  FramePacing pacing{time, changes};
};

TEST_F(FramePacingStateTest, OnlyFramesWithSomethingNewDrawWhenDrawingOnlyBusyFrames) {
  pacing.SetDrawOnlyWhenBusy(true);
  EXPECT_TRUE(Frame()) << "the first frame always draws";
  EXPECT_FALSE(Frame());
  pacing.RequestRedraw();
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(Frame()) << "a redraw request is used up by the frame that drew it";
  ++changes.changes;  // a transform moved during the frame
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(Frame());
  EXPECT_EQ(pacing.framesDrawn(), 3);
  pacing.SetDrawOnlyWhenBusy(false);
  EXPECT_TRUE(Frame()) << "headless runs draw every frame";
  EXPECT_FALSE(pacing.lastFrameBusy());
}

TEST_F(FramePacingStateTest, AFrameBusyOnlyForTheInterfaceSaysSo) {
  pacing.SetDrawOnlyWhenBusy(true);
  Frame();
  bool textChanged = false, animating = false;
  pacing.AddBusySource([&] { return textChanged; }, /*interfaceOnly=*/true);
  int world = pacing.AddBusySource([&] { return animating; });
  textChanged = true;
  EXPECT_TRUE(Frame());
  EXPECT_TRUE(pacing.lastFrameInterfaceOnly());
  animating = true;
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(pacing.lastFrameInterfaceOnly());
  pacing.RemoveBusySource(world);
  textChanged = false;
  EXPECT_FALSE(Frame()) << "a removed source is not asked any more";
}

TEST_F(FramePacingStateTest, AWakeUpTimeDrawsTheFrameThatReachesIt) {
  pacing.SetDrawOnlyWhenBusy(true);
  Frame(0.25);  // quarters of a second add up exactly
  EXPECT_TRUE(std::isinf(pacing.NextWakeTime()));
  pacing.WakeAt(time.time + 1.0);
  pacing.WakeAt(time.time + 0.5);
  EXPECT_DOUBLE_EQ(pacing.NextWakeTime(), time.time + 0.5);
  EXPECT_FALSE(Frame(0.25));
  EXPECT_TRUE(Frame(0.25));
  EXPECT_DOUBLE_EQ(pacing.NextWakeTime(), time.time + 0.5);
  EXPECT_TRUE(Frame(0.5));
  EXPECT_TRUE(std::isinf(pacing.NextWakeTime()));
  // A time that has come already, or any time while the clock is held, draws the next frame.
  pacing.WakeAt(time.time);
  EXPECT_TRUE(Frame());
  time.held = true;
  pacing.WakeAt(time.time + 10);
  EXPECT_TRUE(std::isinf(pacing.NextWakeTime()));
  EXPECT_TRUE(Frame(0));
}

}  // namespace
