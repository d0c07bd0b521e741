// The toast: creation step, pop-in and pop-out, the automatic hide and its restart, a hide during the
// pop-in, a toast without its text, destruction while it animates, and where it sits over a rescue popup.
#include <gtest/gtest.h>

#include <cmath>

#include "../GameSupport.h"
#include "../TestSupport.h"
#include "Scripts/GameUI.h"
#include "Scripts/LifeOutUI.h"
#include "Scripts/ToastUI.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "scenes/ToastLayout.h"
#include "scenes/UiBuild.h"

using eng::Ease;

namespace {

class ToastTest : public testsupport::EngineTest {
 protected:
  // The game's own toast, built as the Game scene builds it.
  ToastUI* MakeToast() {
    engine().tree().BeginBuild();
    ToastUI* toast = serpentine::BuildToast(engine());
    engine().tree().EndBuild();
    return toast;
  }
  // Steps frames until the game clock has moved on by seconds (from now).
  void Advance(double seconds) {
    const double until = engine().time().time + seconds - 1e-6;
    while (engine().time().time < until) Step();
  }
  static float Scale(ToastUI* t) { return t->rectTransform->localScale().x; }
  static float Alpha(ToastUI* t) { return t->canvasGroup->alpha; }
  static bool Shown(ToastUI* t) {
    return t->gameObject()->activeSelf() && Alpha(t) == 1.0f && Scale(t) == 1.0f;
  }
};

TEST_F(ToastTest, CreationTakesItsOwnSwitchesHidesItAndFindsTheText) {
  ToastUI* toast = MakeToast();
  ASSERT_NE(toast->rectTransform.get(), nullptr);
  ASSERT_NE(toast->canvasGroup.get(), nullptr);
  EXPECT_EQ(toast->rectTransform.get(), toast->gameObject()->GetComponent<eng::RectTransform>());
  EXPECT_EQ(toast->canvasGroup.get(), toast->gameObject()->GetComponent<eng::CanvasGroup>());
  EXPECT_EQ(Alpha(toast), 0.0f);
  EXPECT_FALSE(toast->canvasGroup->blocksRaycasts);
  EXPECT_FALSE(toast->canvasGroup->interactable);
  EXPECT_EQ(Scale(toast), 0.0f);
  EXPECT_EQ(toast->originalScale.x, 1.0f);
  EXPECT_EQ(toast->originalPosition.y, toast->rectTransform->anchoredPosition.y);
  ASSERT_NE(toast->MessageText(), nullptr);
  EXPECT_EQ(toast->MessageText()->gameObject()->name(), "messageText");

  // Scene references to other objects' components are replaced; a text path without "background" is
  // not searched further, and the scene's scale is the one the toast pops in to.
  eng::GameObject* canvas = ui::MakeCanvas(engine(), "Other");
  engine().tree().BeginBuild();
  eng::GameObject* bare = ui::MakeRect(canvas, "Bare", ui::Anchor::Center, {100, 100});
  bare->GetComponent<eng::RectTransform>()->SetLocalScale({0.5f, 0.5f, 1});
  eng::GameObject* content = ui::MakeRect(bare, "Content", ui::Anchor::Stretch, {0, 0});
  ui::MakeText(content, "messageText", "stray", 40, eng::Color::White());
  auto* other = bare->AddComponent<ToastUI>();
  other->canvasGroup = toast->canvasGroup.get();
  engine().tree().EndBuild();
  EXPECT_NE(other->canvasGroup.get(), toast->canvasGroup.get());
  EXPECT_EQ(other->canvasGroup.get(), bare->GetComponent<eng::CanvasGroup>());
  EXPECT_EQ(other->MessageText(), nullptr);
  EXPECT_FLOAT_EQ(other->originalScale.x, 0.5f);
}

TEST_F(ToastTest, ShowPopsInThenTheAutomaticHidePopsOutAndDeactivates) {
  ToastUI* toast = MakeToast();
  toast->Show("Not enough coins to add lives!", true);
  EXPECT_EQ(toast->MessageText()->text, "Not enough coins to add lives!");
  EXPECT_TRUE(toast->canvasGroup->blocksRaycasts);
  EXPECT_TRUE(toast->canvasGroup->interactable);
  Advance(0.15);
  // Out-back: past the middle in half the time, and overshooting before it settles.
  EXPECT_NEAR(Scale(toast), eng::Evaluate(Ease::OutBack, 0.5f), 1e-3);
  Advance(0.15);
  EXPECT_TRUE(Shown(toast));
  Advance(1.6);  // 1.9 s after the show
  EXPECT_TRUE(Shown(toast));
  Advance(0.35);  // the hide began at 2 s; in-back first swells a little, then shrinks fast
  EXPECT_LT(Scale(toast), 0.8f);
  EXPECT_TRUE(toast->canvasGroup->blocksRaycasts) << "input stays blocked while it shrinks";
  EXPECT_TRUE(toast->gameObject()->activeSelf());
  Advance(0.1);
  EXPECT_FALSE(toast->gameObject()->activeSelf());
  EXPECT_FALSE(toast->canvasGroup->blocksRaycasts);
  EXPECT_FALSE(toast->canvasGroup->interactable);
  EXPECT_EQ(Scale(toast), 0.0f);
  EXPECT_FALSE(toast->autoHideRoutine);
}

TEST_F(ToastTest, ASecondShowPopsInFromNothingAndRestartsTheTwoSecondWait) {
  ToastUI* toast = MakeToast();
  toast->Show("Not enough coins to add lives!", true);
  Advance(1.0);
  ASSERT_TRUE(Shown(toast));
  toast->Show("Not enough coins to buy hints!", true);
  EXPECT_EQ(Scale(toast), 0.0f) << "the second message pops in from scale 0";
  EXPECT_EQ(Alpha(toast), 0.0f);
  EXPECT_EQ(toast->MessageText()->text, "Not enough coins to buy hints!");
  Advance(1.5);  // 2.5 s after the first show: the first wait would have hidden it by now
  EXPECT_TRUE(Shown(toast));
  Advance(0.45);  // 1.95 s after the second show
  EXPECT_TRUE(Shown(toast));
  Advance(0.4);
  EXPECT_FALSE(toast->gameObject()->activeSelf()) << "hidden 2 s after its own show";

  // A show without the automatic hide leaves a pending one running (and starts none of its own).
  toast->Show("first", true);
  Advance(1.0);
  toast->Show("second", false);
  Advance(1.35);
  EXPECT_FALSE(toast->gameObject()->activeSelf()) << "the first show's hide still came at 2 s";
  toast->Show("stays", false);
  Advance(5.0);
  EXPECT_TRUE(Shown(toast));
}

TEST_F(ToastTest, HideDuringThePopInShrinksFromWhereItStands) {
  ToastUI* toast = MakeToast();
  toast->Show("Not enough coins to add time!", true);
  Advance(0.1);
  const float scale = Scale(toast), alpha = Alpha(toast);
  ASSERT_GT(scale, 0.0f);
  ASSERT_LT(alpha, 1.0f);
  toast->Hide();
  EXPECT_FALSE(toast->autoHideRoutine);
  // The pop-in tweens are gone: every frame the toast follows the in-back pop-out from its values at
  // the hide, never the pop-in toward full size.
  const double start = engine().time().time;
  for (int i = 0; i < 17; ++i) {
    Step();
    float e = eng::Evaluate(Ease::InBack, static_cast<float>((engine().time().time - start) / toast->hideDuration));
    ASSERT_NEAR(Scale(toast), scale * (1 - e), 1e-4) << "frame " << i;
    ASSERT_NEAR(Alpha(toast), alpha * (1 - e), 1e-4) << "frame " << i;
  }
  Advance(0.05);
  EXPECT_FALSE(toast->gameObject()->activeSelf());
  Advance(3.0);
  EXPECT_FALSE(toast->gameObject()->activeSelf()) << "the killed automatic hide never fires";
}

TEST_F(ToastTest, WithoutATextItStillPopsInAndOutAndDestroyingItMidwayIsSafe) {
  ToastUI* toast = MakeToast();
  eng::Engine::Current().tree().Destroy(toast->MessageText()->gameObject());
  Step();
  ASSERT_EQ(toast->MessageText(), nullptr);
  toast->Show("nobody reads this", true);
  Advance(0.3);
  EXPECT_TRUE(Shown(toast));
  Advance(2.35);
  EXPECT_FALSE(toast->gameObject()->activeSelf());

  toast->Show("going", true);
  Advance(0.1);
  eng::Engine::Current().tree().Destroy(toast->gameObject());
  Step();
  EXPECT_EQ(engine().tree().FindObjectOfType<ToastUI>(true), nullptr);
  EXPECT_EQ(engine().routines().count(), 0u);
  Advance(3.0);  // no tween or routine of the toast outlives it (a fault here shows under ASan)
}

// Shown over a rescue popup in the Game scene, at both phone sizes, the toast covers neither the card
// nor the banner strip below it.
class ToastOnGameTest : public testsupport::GameSceneTest {};

TEST_F(ToastOnGameTest, OverARescuePopupItLeavesTheCardAndTheBannerClear) {
  for (int width : {540, 1080}) {
    SCOPED_TRACE(width);
    StartGameScene();
    engine().SetScreenSize(width, width * 16 / 9);
    UIManager* registry = gameManager()->GetUIManager();
    LifeOutUI* popup = registry->LifeOutUI();
    ToastUI* toast = registry->ToastUI();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(toast, nullptr);
    popup->Show();
    Step(60);
    toast->Show("Not enough coins to add lives!", true);
    Step(30);
    const eng::Rect card = popup->rectTransform->screenRect();
    const eng::Rect pill = toast->rectTransform->screenRect();
    const float scale = width / 1080.0f;
    ASSERT_GT(card.height, 900 * scale) << "the card has grown";
    ASSERT_NEAR(pill.width, 900 * scale, 1) << "the toast has popped in";
    EXPECT_LE(pill.y + pill.height, card.y - 24 * scale) << "the toast sits below the card";
    EXPECT_GE(pill.y, GameUI::kBannerHeight * scale + 24 * scale) << "and above the banner strip";
  }
}

}  // namespace
