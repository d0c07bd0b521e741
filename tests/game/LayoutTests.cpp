// Every screen at phone sizes held upright and turned, and desktop windows: the controls on the screen,
// off the banner strip and apart from one another, and no snake under a control, on small and large
// shipped levels, under the pause popup and on the win screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GameSupport.h"
#include "../LayoutCheck.h"
#include "Scripts/AccessibilitySettings.h"
#include "Scripts/CoinOfferUI.h"
#include "Scripts/CoinUI.h"
#include "Scripts/GameUI.h"
#include "Scripts/HomeUI.h"
#include "Scripts/LevelFailUI.h"
#include "Scripts/PauseSettingUI.h"
#include "Scripts/ScreenLayout.h"
#include "Scripts/TimeOutUI.h"
#include "Scripts/TutorialPanel.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"

using testsupport::GameSceneTest;

namespace {

class ScreenLayoutTest : public GameSceneTest {
 protected:
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += "\n  " + l;
    return all;
  }
  static eng::Rect ScreenRect(eng::Component* screen, const char* path) {
    eng::Transform* t = screen->transform()->Find(path);
    eng::RectTransform* rt = t ? t->gameObject()->GetComponent<eng::RectTransform>() : nullptr;
    EXPECT_NE(rt, nullptr) << path;
    return rt ? rt->screenRect() : eng::Rect{};
  }
  void ExpectLayoutHolds(const char* screen) {
    EXPECT_TRUE(testsupport::LayoutProblems().empty()) << screen << ":" << Lines(testsupport::LayoutProblems());
  }
};

TEST_F(ScreenLayoutTest, EveryScreenFitsUprightAndTurned) {
  struct Size {
    int w, h;
    bool leftHanded = false;  // the hint, replay and zoom controls on the other side
    int interfacePercent = 100;
  };
  const Size sizes[] = {{540, 960},        {1080, 1920},       {360, 640},           {800, 600},
                        {915, 412},        {1280, 720},        {915, 412, true},     {540, 960, true},
                        {1080, 1920, false, 150}, {800, 600, true, 150}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + (size.leftHanded ? " left-handed" : "") +
                 " at " + std::to_string(size.interfacePercent) + " %");
    screenWidth_ = size.w;
    screenHeight_ = size.h;
    SeedStore(a11y::kLeftHandedKey, size.leftHanded ? 1 : 0);
    SeedStore(a11y::kInterfaceScaleKey, size.interfacePercent);
    StartGameScene();
    Step(240);  // the consent step and the first banner
    ExpectLayoutHolds("home");
    UIManager* registry = gameManager()->GetUIManager();
    registry->CoinUI()->OnPlusButtonClicked();
    Step(60);
    ExpectLayoutHolds("coin offer");
    registry->CoinOfferUI()->OnCloseButtonClicked();
    Step(60);
    // The first ten levels too at the two phone sizes the game is tuned for.
    std::vector<int> levels{1, 100, 850};
    if (size.interfacePercent == 100 && !size.leftHanded && (size.w == 540 || size.w == 1080))
      levels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 850};
    for (int level : levels) {
      SCOPED_TRACE("level " + std::to_string(level));
      StartLevel(level);
      Step(40);
      ExpectLayoutHolds("level");
      const std::vector<std::string> under = testsupport::SnakesUnderControls(*board());
      EXPECT_TRUE(under.empty()) << Lines(under);
      const std::vector<std::string> free = testsupport::FreeAreaProblems(*gameManager()->GetUIManager()->GameUI(), *board());
      EXPECT_TRUE(free.empty()) << Lines(free);
      if (level == 1) {
        // The tutorial's message keeps off the board (its frame included).
        const GridBounds grid = board()->GetGridBounds();
        const float margin = board()->GetNodeSpacing() / 2;
        eng::Camera* cam = eng::Camera::main();
        const eng::Vector3 lo = cam->WorldToScreenPoint(grid.min() - eng::Vector3{margin, margin, 0});
        const eng::Vector3 hi = cam->WorldToScreenPoint(grid.max() + eng::Vector3{margin, margin, 0});
        const eng::Rect frame{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        const eng::Rect message = ScreenRect(gameManager()->GetUIManager()->TutorialPanel(), "Message");
        EXPECT_FALSE(testsupport::Overlap(frame, message, 0)) << "the tutorial's message lies over the board";
      }
      UIManager* screens = gameManager()->GetUIManager();
      screens->GameUI()->OnPauseButtonClicked();
      Step(60);  // the popup has grown
      ExpectLayoutHolds("pause");
      // The level card (level, time, hearts) stays in sight beside or above the pause card.
      const eng::Rect card = ScreenRect(screens->PauseSettingUI(), "Content/Board");
      const eng::Rect levelCard = ScreenRect(screens->GameUI(), "Content/Scoreboard");
      EXPECT_FALSE(testsupport::Overlap(card, levelCard, 0)) << "the pause card covers the level card";
      screens->PauseSettingUI()->OnPauseResumeButtonClicked();
      Step(60);
    }
    // Out of time: the rescue offer, then (closed) the failure screen.
    StartLevel(1);
    Step(10);
    UIManager* screens = gameManager()->GetUIManager();
    screens->GameUI()->remainingTime = 0;
    screens->GameUI()->StartTimer();
    Step(60);
    ExpectLayoutHolds("out of time");
    screens->TimeOutUI()->OnCloseButtonClicked();
    Step(120);
    ExpectLayoutHolds("level failed");

    screens->LevelFailUI()->OnRestartButtonClicked();
    Step(60);
    gameManager()->OnLevelClear();
    Step(90);
    ExpectLayoutHolds("win");
  }
}

}  // namespace

// The home screen's header hides and holds what scrolls under it: it is drawn opaque over the road nodes
// beneath it, and a tap there reaches the header. Turned on its side, the
// road still shows the current level between the banner strip and the header.
TEST_F(ScreenLayoutTest, TheHomeHeaderIsOpaqueAndTheRoadShowsTheCurrentLevelEitherWay) {
  StartGameScene();
  Step(30);
  HomeUI* home = gameManager()->GetUIManager()->HomeUI();
  eng::Transform* top = home->transform()->Find("Content/Screens/HomeScreen/Top");
  ASSERT_NE(top, nullptr);
  const eng::Rect header = top->gameObject()->GetComponent<eng::RectTransform>()->screenRect();
  // The road runs on up the screen under the header: a node there is hidden and held by the header.
  eng::Transform* saga = home->transform()->Find("Content/Screens/HomeScreen/SagaRoad/Scroll View/Viewport/Content/Saga");
  ASSERT_NE(saga, nullptr);
  int under = 0;
  for (int i = 0; i < saga->childCount(); ++i) {
    const eng::Rect node = saga->GetChild(i)->gameObject()->GetComponent<eng::RectTransform>()->screenRect();
    if (!header.Contains(node.center())) continue;
    ++under;
    const eng::Graphic* hit = eng::UIService::Get().Raycast(node.center());
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(testsupport::IsAncestor(top->gameObject(), hit->gameObject())) << "a tap there reaches the header";
  }
  EXPECT_GT(under, 0) << "some road node lies under the header";
  bool opaque = false;
  for (const eng::UIService::Placed& p : eng::UIService::Get().placed())
    if (p.graphic && testsupport::IsAncestor(top->gameObject(), p.graphic->gameObject()) &&
        p.graphic->color.a >= 1 && p.item.rect.width >= header.width - 1 && p.item.rect.height >= header.height - 1)
      opaque = true;
  EXPECT_TRUE(opaque) << "a full, opaque backdrop under the header's shade";

  for (eng::Vector2 size : {eng::Vector2{915, 412}, eng::Vector2{800, 600}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)));
    engine().SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
    Step(3);  // the road is fitted, laid out, then scrolled back to the current level
    eng::UIService::Get().Layout();
    const eng::Rect node = home->transform()->Find("Content/Screens/HomeScreen/SagaRoad/Scroll View/Viewport/Content/Saga/Node0")
                               ->gameObject()->GetComponent<eng::RectTransform>()->screenRect();
    const eng::Rect bar = top->gameObject()->GetComponent<eng::RectTransform>()->screenRect();
    const float bannerTop = screens::kBannerStripHeight * screens::CanvasScale();
    EXPECT_GE(node.y, bannerTop);
    EXPECT_LE(node.y + node.height, bar.y) << "the current level under the header";
    ExpectLayoutHolds("home turned");
  }
}

// Turned during a level, while the home screen is hidden (its road keeps the rectangles of its last
// layout): back home, the road shows the current level between the banner strip and the header.
TEST_F(ScreenLayoutTest, TheRoadShowsTheCurrentLevelAfterTurningDuringALevel) {
  screenWidth_ = 1081;  // a 412 x 915 phone at device scale 2.625
  screenHeight_ = 2401;
  StartGameScene();
  Step(30);
  StartLevel(1);
  Step(30);
  engine().SetScreenSize(2401, 1081);
  Step(30);
  gameManager()->GetUIManager()->PauseSettingUI()->OnQuitGameButtonClicked();
  Step(10);
  eng::UIService::Get().Layout();
  HomeUI* home = gameManager()->GetUIManager()->HomeUI();
  const eng::Rect node =
      ScreenRect(home, "Content/Screens/HomeScreen/SagaRoad/Scroll View/Viewport/Content/Saga/Node0");
  const eng::Rect bar = ScreenRect(home, "Content/Screens/HomeScreen/Top");
  EXPECT_GE(node.y, screens::kBannerStripHeight * screens::CanvasScale());
  EXPECT_LE(node.y + node.height, bar.y) << "the current level under the header";
}

// A phone turned during a level (or a window resized): the board is fitted again to the new free area.
TEST_F(ScreenLayoutTest, TurningTheScreenMidLevelFitsTheBoardAgain) {
  screenWidth_ = 960;
  screenHeight_ = 540;
  StartGameScene();
  StartLevel(100);
  Step(10);
  // Fitted sideways, the board is too tall for the upright screen's free area until it is fitted again.
  for (eng::Vector2 size : {eng::Vector2{540, 960}, eng::Vector2{960, 540}}) {
    engine().SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
    Step(2);
    const std::vector<std::string> free = testsupport::FreeAreaProblems(*gameManager()->GetUIManager()->GameUI(), *board());
    EXPECT_TRUE(free.empty()) << size.x << "x" << size.y << Lines(free);
    ExpectLayoutHolds("turned mid-level");
  }
}

// An open popup is fitted again whenever what it is fitted to changes, however the frames before found it
// unchanged: the screen turned either way, the interface size, and its card moved or scaled by something
// else (put back where the fit keeps it).
TEST_F(ScreenLayoutTest, AnOpenPopupFitsAgainWhenTheScreenTheInterfaceSizeOrTheCardChanges) {
  screenWidth_ = 1080;
  screenHeight_ = 1920;
  StartGameScene();
  StartLevel(1);
  Step(10);
  UIManager* screens = gameManager()->GetUIManager();
  screens->GameUI()->OnPauseButtonClicked();
  Step(60);
  auto* fit = screens->PauseSettingUI()->GetComponent<SafeAreaFit>();
  ASSERT_NE(fit, nullptr);
  ASSERT_EQ(fit->targets.size(), 1u);
  eng::RectTransform* card = fit->targets[0].move.get();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(fit->appliedScale(), 1.0f);
  const eng::Vector2 upright = card->anchoredPosition;

  engine().SetScreenSize(915, 412);  // the card is taller than the turned screen's safe area
  Step(2);
  const float turned = fit->appliedScale();
  EXPECT_LT(turned, 1.0f);
  EXPECT_EQ(card->localScale().x, turned);
  ExpectLayoutHolds("pause turned");
  const eng::Vector2 placed = card->anchoredPosition;
  card->anchoredPosition = {placed.x + 100, placed.y - 80};
  card->SetLocalScale({1, 1, 1});
  Step(1);
  EXPECT_EQ(card->anchoredPosition, placed);
  EXPECT_EQ(card->localScale().x, turned);

  engine().SetScreenSize(1080, 1920);
  Step(2);
  EXPECT_EQ(fit->appliedScale(), 1.0f);
  EXPECT_EQ(card->localScale().x, 1.0f);
  EXPECT_EQ(card->anchoredPosition, upright);
  ExpectLayoutHolds("pause upright again");

  a11y::SetInterfaceScalePercent(150);  // fewer reference units: the card no longer fits at full size
  Step(2);
  EXPECT_LT(fit->appliedScale(), 1.0f);
  ExpectLayoutHolds("pause at 150 %");
}
