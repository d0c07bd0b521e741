// Panels, popups and the screen registry: the fades and the popup's grow and shrink with their timings,
// missing canvas groups and transforms, the registry fill and its warning, wiring that never doubles.
#include <gtest/gtest.h>

#include <functional>

#include "../TestSupport.h"
#include "Scripts/BasePanel.h"
#include "Scripts/BasePopup.h"
#include "Scripts/HomeUI.h"
#include "Scripts/PauseSettingUI.h"
#include "Scripts/UIManager.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIService.h"
#include "scenes/UiBuild.h"

using eng::Log::Level;

// Plain panel and popup screens for the base behaviour (the registry tests use the real screens).
class TestHomePanel : public eng::Behaviour<TestHomePanel, BasePanel> {
 public:
  using BasePanel::WireButton;
};
class TestPausePopup : public eng::Behaviour<TestPausePopup, BasePopup> {};

namespace {

class PanelTest : public testsupport::EngineTest {
 protected:
  // A screen object under a canvas, with its canvas group and rect transform wired unless told not to.
  template <class T>
  T* MakeScreen(const char* name, bool withGroup = true, bool withRect = true) {
    if (!canvas_) canvas_ = ui::MakeCanvas(engine(), "Canvas");
    engine().tree().BeginBuild();
    eng::GameObject* go = ui::MakePanel(canvas_, name);
    auto* screen = go->AddComponent<T>();
    if (withGroup) screen->canvasGroup = go->GetComponent<eng::CanvasGroup>();
    if (withRect) screen->rectTransform = go->GetComponent<eng::RectTransform>();
    engine().tree().EndBuild();
    return screen;
  }
  static float Alpha(BasePanel* p) { return p->canvasGroup->alpha; }
  static float Scale(BasePanel* p) { return p->rectTransform->localScale().x; }
  eng::GameObject* canvas_ = nullptr;
};

TEST_F(PanelTest, APanelStartsInvisibleAndFadesInAndOut) {
  TestHomePanel* panel = MakeScreen<TestHomePanel>("HomeUI");
  EXPECT_EQ(Alpha(panel), 0);
  EXPECT_EQ(Scale(panel), 1);
  panel->Show();
  EXPECT_TRUE(panel->canvasGroup->blocksRaycasts);
  EXPECT_TRUE(panel->canvasGroup->interactable);
  Step(9);  // 0.15 s of 0.3, out-quad: 0.75
  EXPECT_NEAR(Alpha(panel), 0.75f, 0.01f);
  Step(9);
  EXPECT_FLOAT_EQ(Alpha(panel), 1);
  panel->Hide();
  EXPECT_FALSE(panel->canvasGroup->blocksRaycasts);
  EXPECT_FALSE(panel->canvasGroup->interactable);
  Step(18);
  EXPECT_FLOAT_EQ(Alpha(panel), 0);
  // Hiding a hidden panel leaves it hidden: no frame shows it again (a restart hides the hidden home
  // screen and coin counter). The same for a panel shown and hidden in one frame.
  for (bool showFirst : {false, true}) {
    if (showFirst) panel->Show();
    panel->Hide();
    for (int frame = 0; frame < 18; ++frame) {
      EXPECT_FLOAT_EQ(Alpha(panel), 0) << "frame " << frame << (showFirst ? " after a show" : "");
      Step(1);
    }
    EXPECT_FALSE(panel->canvasGroup->blocksRaycasts);
    EXPECT_FALSE(panel->canvasGroup->interactable);
  }
  panel->Show();
  Step(18);
  EXPECT_FLOAT_EQ(Alpha(panel), 1) << "it still shows when asked";
}

TEST_F(PanelTest, ShowingAnInactivePanelLeavesItUnseen) {
  TestHomePanel* panel = MakeScreen<TestHomePanel>("Tutorial");
  panel->gameObject()->SetActive(false);
  panel->Show();
  Step(30);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_FALSE(eng::UIService::Get().IsVisible(panel->gameObject()));
}

TEST_F(PanelTest, APopupGrowsOverPointEightSecondsWhileItsOpacityReachesOneAtPointThree) {
  TestPausePopup* popup = MakeScreen<TestPausePopup>("PauseSettingUI");
  EXPECT_EQ(Scale(popup), 0);
  EXPECT_EQ(Alpha(popup), 0);
  popup->gameObject()->SetActive(false);
  popup->Show();
  EXPECT_TRUE(popup->gameObject()->activeSelf());
  Step(18);  // 0.3 s
  EXPECT_FLOAT_EQ(Alpha(popup), 1);
  float at03 = Scale(popup);
  EXPECT_GT(at03, 0.5f);
  EXPECT_LT(at03, 1.2f);
  Step(29);  // 0.783 s: still growing (out-back overshoots, then settles)
  EXPECT_NE(Scale(popup), 1);
  Step(1);  // 0.8 s
  EXPECT_FLOAT_EQ(Scale(popup), 1);
  // The hide: opacity down over 0.3 s, scale down linearly over 0.8 s; the object stays active.
  popup->Hide();
  Step(24);
  EXPECT_NEAR(Scale(popup), 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(Alpha(popup), 0);
  Step(24);
  EXPECT_FLOAT_EQ(Scale(popup), 0);
  EXPECT_TRUE(popup->gameObject()->activeSelf());
}

TEST_F(PanelTest, HideWithCallbackRunsItsActionWhenTheHideIsOver) {
  struct Case {
    bool group, rect;
    int framesUntilAction;  // at 60 frames a second
  };
  // With a transform: when the 0.8 s shrink ends; with only a group: after its 0.3 s fade; with neither:
  // at once.
  const Case cases[] = {{true, true, 48}, {false, true, 48}, {true, false, 18}, {false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "group " << c.group << " rect " << c.rect);
    MakeEngine();
    canvas_ = nullptr;
    TestPausePopup* popup = MakeScreen<TestPausePopup>("PauseSettingUI", c.group, c.rect);
    popup->Show();
    Step(48);
    int runs = 0;
    popup->HideWithCallback([&] { ++runs; });
    if (c.framesUntilAction > 0) {
      Step(c.framesUntilAction - 1);
      EXPECT_EQ(runs, 0);
      Step(1);
    }
    EXPECT_EQ(runs, 1);
    Step(60);
    EXPECT_EQ(runs, 1);
    popup->HideWithCallback(nullptr);  // a missing action is skipped
    Step(60);
  }
}

TEST_F(PanelTest, WithoutGroupOrTransformShowAndHideDoNothing) {
  TestPausePopup* popup = MakeScreen<TestPausePopup>("PauseSettingUI", false, false);
  TestHomePanel* panel = MakeScreen<TestHomePanel>("HomeUI", false, false);
  auto* group = panel->gameObject()->GetComponent<eng::CanvasGroup>();
  group->alpha = 0.4f;
  panel->Show();
  popup->Show();
  Step(60);
  panel->Hide();
  popup->Hide();
  Step(60);
  EXPECT_FLOAT_EQ(group->alpha, 0.4f);
  EXPECT_FLOAT_EQ(panel->gameObject()->GetComponent<eng::RectTransform>()->localScale().x, 1);
  EXPECT_EQ(eng::Tweens::Service().activeCount(), 0u);
}

TEST_F(PanelTest, DestroyingAPopupStopsItsTweensWithoutCompletingThem) {
  TestPausePopup* popup = MakeScreen<TestPausePopup>("PauseSettingUI");
  popup->Show();
  Step(5);
  int runs = 0;
  popup->HideWithCallback([&] { ++runs; });
  eng::Destroy(popup->gameObject());
  Step(60);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(eng::Tweens::Service().activeCount(), 0u);
}

TEST_F(PanelTest, ScreensFillOnlyTheirOwnRegistryFieldOnTheirFirstFrame) {
  auto* registry = engine().tree().CreateGameObject("UIManager")->AddComponent<UIManager>();
  HomeUI* home = MakeScreen<HomeUI>("HomeUI");
  PauseSettingUI* pause = MakeScreen<PauseSettingUI>("PauseSettingUI");
  EXPECT_EQ(registry->HomeUI(), nullptr);  // not before their first frame
  Step(1);
  EXPECT_EQ(registry->HomeUI(), home);
  EXPECT_EQ(registry->PauseSettingUI(), pause);
  EXPECT_EQ(registry->WinUI(), nullptr);
  EXPECT_EQ(registry->ToastUI(), nullptr);
  // A second instance of the same class overwrites the first.
  HomeUI* second = MakeScreen<HomeUI>("HomeUI2");
  Step(1);
  EXPECT_EQ(registry->HomeUI(), second);
  EXPECT_EQ(registry->PauseSettingUI(), pause);
  // A destroyed screen reads as null.
  eng::Destroy(second->gameObject());
  Step(1);
  EXPECT_EQ(registry->HomeUI(), nullptr);
}

TEST_F(PanelTest, WithoutARegistryAScreenWarnsAndStaysUnregistered) {
  MakeScreen<HomeUI>("HomeUI");
  MakeScreen<PauseSettingUI>("PauseSettingUI");
  Step(1);
  EXPECT_TRUE(log_.Has(Level::Warning, "UIManager not found in scene. HomeUI will not be registered."));
  EXPECT_TRUE(log_.Has(Level::Warning, "UIManager not found in scene. PauseSettingUI will not be registered."));
}

TEST_F(PanelTest, WiringTwiceCallsTheHandlerOnce) {
  TestHomePanel* home = MakeScreen<TestHomePanel>("HomeUI");
  eng::Button* button = ui::MakeButton(home->gameObject(), "PlayButton", {300, 150}, {0, 0}, {});
  int plays = 0;
  TestHomePanel::WireButton(button, [&] { ++plays; });
  TestHomePanel::WireButton(button, [&] { ++plays; });
  TestHomePanel::WireButton(nullptr, [&] { ++plays; });  // a missing button is skipped
  button->Press();
  EXPECT_EQ(plays, 0);  // the screen is not shown yet: its group is not interactable
  home->Show();
  button->Press();
  EXPECT_EQ(plays, 1);
}

}  // namespace
