// Level 1's tutorial hand bobs over the standing board for as long as it is shown. On a target that keeps
// its pixels from frame to frame (the browser's canvas), each of those frames draws again only around the
// hand (and the countdown's digits when they change), never the whole screen, and still looks exactly
// like the same state drawn in full.
#include <gtest/gtest.h>

#include <algorithm>

#include "../GameSupport.h"
#include "../RenderSupport.h"
#include "Scripts/GameManager.h"
#include "Scripts/HomeUI.h"
#include "Scripts/TutorialPanel.h"
#include "Scripts/UIManager.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/render/RenderService.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

using testsupport::GameSceneTest;

namespace {

class TutorialDrawTest : public GameSceneTest {};

}  // namespace

TEST_F(TutorialDrawTest, TheBobbingHandOnAStandingBoardDrawsOnlyAroundItself) {
  StartGameScene();
  testsupport::RenderProbe probe(engine());
  auto& render = engine().services().Get<eng::RenderService>();
  render.SetTargetKeepsPixels(true);
  engine().pacing().SetDrawOnlyWhenBusy(true);
  StartLevel(1);
  Step(90);  // the board built and its entrance over
  TutorialPanel* tutorial = gameManager()->GetUIManager()->TutorialPanel();
  ASSERT_NE(tutorial, nullptr);
  ASSERT_EQ(tutorial->canvasGroup->alpha, 1);
  eng::Transform* hand = tutorial->transform()->Find("Hand");
  ASSERT_NE(hand, nullptr);
  auto* handRect = hand->gameObject()->GetComponent<eng::RectTransform>();

  const float screen = static_cast<float>(probe.width()) * static_cast<float>(probe.height());
  int drawn = 0, byRegions = 0;
  float largest = 0;
  float lowest = 1e9f, highest = -1e9f;
  for (int frame = 0; frame < 60; ++frame) {
    Step();
    if (!engine().pacing().lastFrameBusy()) continue;
    ++drawn;
    const eng::RenderService::FrameStats& stats = render.lastFrameStats();
    EXPECT_TRUE(stats.worldFromKeptLayer) << "frame " << frame;
    if (stats.redrawnRegions == 0) continue;
    ++byRegions;
    float area = 0;
    for (const SDL_Rect& r : render.redrawRegions()) area += static_cast<float>(r.w) * static_cast<float>(r.h);
    largest = std::max(largest, area / screen);
    lowest = std::min(lowest, handRect->screenRect().y);
    highest = std::max(highest, handRect->screenRect().y);
    if (frame % 6 == 0) {
      EXPECT_TRUE(probe.MatchesFullDraw()) << "frame " << frame << " differs from a full draw";
    }
  }
  EXPECT_GT(highest - lowest, 5) << "the hand bobs";
  EXPECT_GE(drawn, 58) << "the bob is drawn every frame";
  EXPECT_GE(byRegions, drawn - 1) << "the frames are drawn by regions, not whole";
  EXPECT_LT(largest, 0.1f) << "a frame drew again " << largest * 100 << " % of the screen";
}

// A level started from home, by the Play button or as a test key (and the browser page's hook) starts
// one: the backdrop behind the board fits the camera's new view in the frame the board appears, so the
// kept layer built in that frame holds from then on instead of being drawn again a frame later for a
// backdrop that moved under everything.
TEST_F(TutorialDrawTest, ALevelStartedFromHomeBuildsTheKeptLayerOnce) {
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "queued test level" : "Play button");
    StartGameScene();
    testsupport::RenderProbe probe(engine());
    auto& render = engine().services().Get<eng::RenderService>();
    render.SetTargetKeepsPixels(true);
    Step(60);  // home shown and faded in
    HomeUI* home = gameManager()->GetUIManager()->HomeUI();
    ASSERT_NE(home, nullptr);
    eng::Camera* camera = eng::Camera::main();
    ASSERT_NE(camera, nullptr);
    eng::Transform* backdrop = camera->transform()->Find("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    const float homeSize = camera->orthographicSize;
    if (byKey) {
      gameManager()->QueueTestLevel(850);
      Step();
    } else {
      gameManager()->currentLevel = 850;  // a board larger than the default view
      TapScreen(home->PlayBtn()->GetComponent<eng::RectTransform>()->screenRect().center(), 0);
    }
    ASSERT_EQ(gameManager()->GetState(), GameState::Play);
    ASSERT_NE(camera->orthographicSize, homeSize) << "the level's camera differs from home's";
    int rebuilt = 0;
    for (int frame = 0; frame < 30; ++frame) {
      EXPECT_NEAR(backdrop->localScale().y * 256, camera->orthographicSize * 2 * 1.5f, 1e-3f) << "frame " << frame;
      Step();
      rebuilt += render.lastFrameStats().keptLayerRebuilt;
    }
    EXPECT_LE(rebuilt, 1) << "the kept layer was drawn again " << rebuilt << " times after the board was built";
  }
}
