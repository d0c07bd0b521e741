// The accessibility choices on the real Game scene: reduced motion (popups appear and leave without
// growing or shrinking but on the same timings, no confetti, a still tutorial hand), the larger interface
// on the canvas, the left-handed HUD, and the spoken times of the announcements.
#include <gtest/gtest.h>

#include <cmath>

#include "../GameSupport.h"
#include "Scripts/AccessibilitySettings.h"
#include "Scripts/Announcer.h"
#include "Scripts/GameUI.h"
#include "Scripts/HomeUI.h"
#include "Scripts/InterfaceScaleView.h"
#include "Scripts/PauseSettingUI.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/TutorialPanel.h"
#include "Scripts/WinUI.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiParticleSystem.h"

using testsupport::GameSceneTest;

namespace {

class AccessibilityTest : public GameSceneTest {
 protected:
  UIManager* ui() const { return gameManager()->GetUIManager(); }
  eng::RectTransform* Rect(eng::Component* c, const char* path) const {
    eng::Transform* t = path ? c->transform()->Find(path) : c->transform();
    return t ? t->gameObject()->GetComponent<eng::RectTransform>() : nullptr;
  }
  float ScaleOf(eng::Component* popup) const { return popup->GetComponent<PauseSettingUI>()->rectTransform->localScale().x; }
};

// The settings popup's card: with reduced motion it stands at full size from the first frame while it
// fades in, and keeps its full size while it fades out until the same moment the shrink would end.
TEST_F(AccessibilityTest, ReducedMotionPopupsFadeWithoutGrowingOrShrinkingOnTheSameTimings) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "standard");
    SeedStore(a11y::kReducedMotionKey, reduced ? 1 : 0);
    StartGameScene();
    PauseSettingUI* popup = ui()->PauseSettingUI();
    eng::RectTransform* card = popup->rectTransform.get();
    popup->Init(false);
    popup->Show();
    Step(2);
    if (reduced)
      EXPECT_FLOAT_EQ(card->localScale().x, 1.0f);
    else
      EXPECT_LT(card->localScale().x, 0.9f) << "the standard card grows in";
    EXPECT_LT(popup->canvasGroup->alpha, 1.0f) << "both fade in";
    const int scaleFrames = static_cast<int>(std::ceil(popup->popupScale * 60)) + 2;
    Step(scaleFrames);
    EXPECT_FLOAT_EQ(card->localScale().x, 1.0f);
    bool hidden = false;
    popup->HideWithCallback([&] { hidden = true; });
    Step(6);
    if (reduced)
      EXPECT_FLOAT_EQ(card->localScale().x, 1.0f) << "no shrink";
    else
      EXPECT_LT(card->localScale().x, 1.0f);
    EXPECT_FALSE(hidden);
    Step(scaleFrames);
    EXPECT_TRUE(hidden) << "the hide ends when it always did";
    EXPECT_FLOAT_EQ(card->localScale().x, 0.0f);
  }
}

TEST_F(AccessibilityTest, ReducedMotionHasNoConfettiAndAStillTutorialHand) {
  WriteLevelFile(1, R"({"size": {"x": 4, "y": 4}, "name": "One", "timeLimit": 50, "arrows": [
      {"nodes": [{"x":0,"y":1},{"x":1,"y":1}], "color": 1}]})");
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "standard");
    SeedStore(a11y::kReducedMotionKey, reduced ? 1 : 0);
    SeedStore("CurrentLevel", 1);
    SeedStore("ShowAds", 0);
    StartGameScene();
    StartLevel(1);
    Step(30);
    eng::Transform* hand = ui()->TutorialPanel()->transform()->Find("Hand");
    ASSERT_NE(hand, nullptr);
    auto* handRect = hand->gameObject()->GetComponent<eng::RectTransform>();
    float lowest = handRect->anchoredPosition.y, highest = lowest;
    for (int i = 0; i < 40; ++i) {
      Step(1);
      lowest = std::min(lowest, handRect->anchoredPosition.y);
      highest = std::max(highest, handRect->anchoredPosition.y);
    }
    if (reduced)
      EXPECT_FLOAT_EQ(highest, lowest) << "the hand stands still";
    else
      EXPECT_GT(highest - lowest, 10.0f) << "the hand bobs";
    board()->GetSnakes().at(0)->Run();
    ASSERT_TRUE(engine().StepUntil([&] { return gameManager()->GetState() == GameState::LevelClear; }, 600));
    Step(2);
    bool flying = false;
    for (eng::UiParticleSystem* system : ui()->WinUI()->ConfettiVfx()->GetComponentsInChildren<eng::UiParticleSystem>())
      flying = flying || system->isPlaying();
    EXPECT_EQ(flying, !reduced) << "confetti";
  }
}

TEST_F(AccessibilityTest, TheLeftHandedHudHasHintRestartAndZoomOnTheOtherSides) {
  StartGameScene();
  StartLevel(40);  // a board large enough for the zoom bar
  Step(2);
  GameUI* hud = ui()->GameUI();
  const float width = static_cast<float>(engine().config().screenWidth);
  auto centreX = [&](const char* path) { return Rect(hud, path)->screenRect().center().x; };
  const char* hint = "Content/Bottom/HintBtn";
  const char* replay = "Content/ReplayBtn";
  const char* zoom = "ZoomBar";
  ASSERT_NE(Rect(hud, hint), nullptr);
  const float hintRight = centreX(hint), replayLeft = centreX(replay), zoomRight = centreX(zoom);
  EXPECT_GT(hintRight, width / 2);
  EXPECT_LT(replayLeft, width / 2);
  // Upright the zoom bar sits in the middle of the bottom row, between replay and hint (turned on its
  // side it stands in the right column; the layout test covers that one left-handed too).
  EXPECT_NEAR(zoomRight, width / 2, 1.0f);
  a11y::SetLeftHanded(true);
  Step(2);
  EXPECT_NEAR(centreX(hint), width - hintRight, 1.0f) << "as far in from the left as it was from the right";
  EXPECT_NEAR(centreX(replay), width - replayLeft, 1.0f);
  EXPECT_NEAR(centreX(zoom), width - zoomRight, 1.0f);
  a11y::SetLeftHanded(false);
  Step(2);
  EXPECT_NEAR(centreX(hint), hintRight, 0.01f);
  EXPECT_EQ(StoredInt(a11y::kLeftHandedKey), 0);
}

TEST_F(AccessibilityTest, TheLargerInterfaceGrowsTheScreensAsFarAsTheirLayoutsFit) {
  StartGameScene();
  Step(1);
  auto* canvas = ui()->HomeUI()->transform()->parent()->gameObject()->GetComponent<eng::Canvas>();
  const float standard = canvas->scaleFactor();
  // A 540 x 960 phone: the layouts hold up to 125 %; 150 % is drawn at that largest size that fits.
  const std::pair<int, float> cases[] = {{125, 1.25f}, {150, 1.25f}, {100, 1.0f}};
  for (const auto& [percent, shown] : cases) {
    a11y::SetInterfaceScalePercent(percent);
    Step(2);
    EXPECT_NEAR(canvas->scaleFactor(), standard * shown, 1e-4f) << percent;
    const float layoutWidth = static_cast<float>(engine().config().screenWidth) / canvas->scaleFactor();
    EXPECT_GE(layoutWidth, InterfaceScaleView::kMinLayoutWidth - 0.01f) << percent;
  }
  // Where the screen has the room, the whole 150 % is drawn.
  EXPECT_FLOAT_EQ(InterfaceScaleView::ScaleThatFits(1.5f, 0.5f, 1080, 1440), 1.5f);
  EXPECT_FLOAT_EQ(InterfaceScaleView::ScaleThatFits(1.5f, 0.5f, 540, 960), 1.25f);
  EXPECT_FLOAT_EQ(InterfaceScaleView::ScaleThatFits(1.25f, 0.48f, 800, 600), 1.0f) << "never smaller than standard";
  a11y::SetInterfaceScalePercent(110);
  EXPECT_EQ(a11y::InterfaceScalePercent(), 100) << "only the offered steps are kept";
  EXPECT_EQ(a11y::NextInterfaceScale(150), 100);
}

TEST(AnnouncerTest, TimesAreSpokenInMinutesAndSeconds) {
  const std::pair<int, const char*> cases[] = {{0, "0 seconds"},   {1, "1 second"},  {45, "45 seconds"},
                                               {60, "1 minute"},   {65, "1 minute 5 seconds"},
                                               {121, "2 minutes 1 second"}, {-3, "0 seconds"}};
  for (const auto& [seconds, spoken] : cases) EXPECT_EQ(announcer::SpokenTime(seconds), spoken) << seconds;
}

}  // namespace
