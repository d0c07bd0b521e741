// The real Game scene under the window's frame pacing, driven by a simulated clock: the home screen and a
// standing board let the loop sleep, the HUD's countdown is drawn every time its text changes and keeps
// exact time over a minute, and a running snake gets every frame, each one drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../GameSupport.h"
#include "Scripts/BoardManager.h"
#include "Scripts/GameUI.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/UIManager.h"
#include "engine/platform/FramePacer.h"
#include "engine/ui/Text.h"

using testsupport::GameSceneTest;

namespace {

// Two snakes on a 5 x 5 grid with 65 seconds on the clock: the first (heading right) is blocked by the
// second, which leaves upwards freely.
constexpr const char* kLevel = R"({"size": {"x": 5, "y": 5}, "name": "Pacing", "timeLimit": 65, "arrows": [
    {"nodes": [{"x":0,"y":2},{"x":1,"y":2}], "color": 1},
    {"nodes": [{"x":3,"y":1},{"x":3,"y":2},{"x":3,"y":3}], "color": 2}]})";

class IdlePacingTest : public GameSceneTest {
 protected:
  void SetUp() override {
    WriteLevelFile(2, kLevel);
    SeedStore("CurrentLevel", 2);  // a returning player: no first-level tutorial over the board
    StartGameScene();
    engine().pacing().SetDrawOnlyWhenBusy(true);
  }
  // A tap on Play: the loop wakes for the input and the game starts inside that frame's time.
  double Play() {
    Frame();
    const double gameTime = engine().time().time;
    gameManager()->currentLevel = 2;
    gameManager()->StartGame();
    Frame();
    return gameTime;
  }
  // One frame of the window loop at `now` (the pacer decides the delta), costing 2 ms.
  void Frame() {
    pacer.RunFrame(engine(), now);
    now += 0.002;
    ++frames;
    if (engine().pacing().lastFrameBusy()) ++drawn;
    if (const eng::Text* t = Timer()) {
      if (t->text != lastTimer && !engine().pacing().lastFrameBusy())
        ADD_FAILURE() << "the timer changed to " << t->text << " at " << now << " s in a frame not drawn";
      if (t->text != lastTimer && t->text == "00:05" && firstAtFive < 0) {
        firstAtFive = now - 0.002;  // the frame ran at the start of its 2 ms
        gameAtFive = engine().time().time;
      }
      lastTimer = t->text;
    }
  }
  // Runs the loop until the simulated clock passes `until`; input never arrives.
  void RunUntil(double until) {
    while (now < until) {
      double wait = pacer.WaitBefore(engine(), now);
      if (std::isinf(wait) || now + wait > until) {
        now = until;
        return;
      }
      now += wait;
      Frame();
    }
  }
  const eng::Text* Timer() {
    GameUI* hud = gameManager()->GetUIManager()->GameUI();
    return hud && hud->gameObject()->activeInHierarchy() ? hud->TimerText() : nullptr;
  }

  eng::platform::FramePacer pacer;
  double now = 0;
  long frames = 0, drawn = 0;
  std::string lastTimer;
  double firstAtFive = -1, gameAtFive = -1;
};

}  // namespace

TEST_F(IdlePacingTest, HomeScreenAndStandingBoardSleepWhileTheCountdownIsDrawnAndExact) {
  // The home screen, once its first frames are out, asks for nothing.
  RunUntil(2);
  long homeFrames = frames;
  RunUntil(22);
  EXPECT_LE(frames - homeFrames, 3) << "frames on a standing home screen over 20 s";

  // Play: the board is built and stands; the timer starts at 01:05.
  const double start = now;
  const double gameStart = Play();
  ASSERT_NE(Timer(), nullptr);
  EXPECT_EQ(Timer()->text, "01:05");
  long before = frames;
  RunUntil(start + 61);
  // A minute later it reads 00:05, within one frame of the exact time, by the game's clock and the
  // real one.
  ASSERT_GT(firstAtFive, 0) << "the timer never reached 00:05; it reads " << lastTimer;
  EXPECT_GE(gameAtFive - gameStart, 60.0 - 1e-6);
  EXPECT_LE(gameAtFive - gameStart, 60.0 + 1.0 / 60 + 1e-6);
  EXPECT_NEAR(firstAtFive - start, 60.0, 1.0 / 60 + 0.005);
  // About one frame a second (the text's change) rather than 3,660: the loop slept in between.
  EXPECT_LE(frames - before, 61 * 3);
  EXPECT_GE(drawn, 60);
}

TEST_F(IdlePacingTest, RunningSnakeGetsEveryFrameAndEachIsDrawn) {
  Play();
  RunUntil(now + 5);  // the board stands; the loop sleeps between the timer's seconds
  board()->CalculateObstacleCountsForAllSnakes();
  eng::Ref<SnakeManager> free(board()->FindSnakeWithNoObstacles());
  ASSERT_TRUE(free);
  free->Run();  // as a tap would, which wakes the loop at once
  long framesBefore = frames, drawnBefore = drawn;
  double from = now;
  Frame();
  // It runs off the board and is taken away once out of sight.
  auto running = [&] { return free && free->IsMoving(); };
  while (running() && now < from + 6) RunUntil(now + 1.0 / 60);
  ASSERT_FALSE(running()) << "the snake was still running after 6 s; frames " << frames - framesBefore
                          << " over " << now - from << " s, drawn " << drawn - drawnBefore;
  const double span = now - from;
  const long ran = frames - framesBefore;
  // One frame per 1/60 s of the run, none skipped, every one drawn.
  EXPECT_NEAR(static_cast<double>(ran), span * 60, 2.0);
  EXPECT_EQ(drawn - drawnBefore, ran);
  EXPECT_GT(ran, 10);
}
