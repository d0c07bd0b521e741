// The interface layer: tweens, layout through the reference-resolution scaler, the ray cast and the
// event system (clicks, blocking, press feedback, drags), texts rendered only when they change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIService.h"
#include "scenes/UiBuild.h"

using eng::Ease;
using eng::Vector2;

namespace {

// Every test in this binary that drives an interface has each kept layout checked against a fresh one.
const bool kCheckKeptLayout = (eng::UIService::SetCheckKeptLayout(true), true);

class UiTest : public testsupport::EngineTest {
 protected:
  // A 540 x 960 target: half the reference canvas, so one reference unit is half a pixel.
  eng::GameObject* Canvas() {
    if (!canvas_) canvas_ = ui::MakeCanvas(engine(), "Canvas");
    return canvas_;
  }
  eng::UIService& Ui() { return engine().services().Get<eng::UIService>(); }
  void Click(Vector2 p) { TapScreen(p, 0); }
  eng::GameObject* canvas_ = nullptr;
};

TEST_F(UiTest, EasingsHitTheirEndsAndKnownMidpoints) {
  struct Case {
    Ease ease;
    float at;
    float expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},  {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::InBack, 0.5f, -0.0876975f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(eng::EaseName(c.ease));
    EXPECT_NEAR(eng::Evaluate(c.ease, 0), 0, 1e-6);
    EXPECT_NEAR(eng::Evaluate(c.ease, 1), 1, 1e-6);
    EXPECT_NEAR(eng::Evaluate(c.ease, c.at), c.expected, 1e-5);
  }
}

TEST_F(UiTest, TweensRunOnScaledTimeCompleteOnceAndDieWithTheirTarget) {
  eng::GameObject* go = ui::MakeRect(Canvas(), "Box", ui::Anchor::Center, {100, 100});
  auto* group = go->AddComponent<eng::CanvasGroup>();
  group->alpha = 0;
  int completed = 0;
  eng::Tweens::Fade(group, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  eng::Time::SetTimeScale(0.5f);
  Step(30);  // 0.25 s of game time
  EXPECT_NEAR(group->alpha, 0.5f, 0.02f);
  eng::Time::SetTimeScale(1);
  Step(20);
  EXPECT_FLOAT_EQ(group->alpha, 1);
  EXPECT_EQ(completed, 1);
  Step(5);
  EXPECT_EQ(completed, 1);

  // Killed by target: no end value, no completion.
  auto* rt = go->GetComponent<eng::RectTransform>();
  eng::Tweens::Scale(rt, {2, 2, 2}, 1).OnComplete([&] { ++completed; });
  Step(6);
  EXPECT_EQ(eng::Tweens::Kill(rt), 1);
  float x = rt->localScale().x;
  Step(120);
  EXPECT_FLOAT_EQ(rt->localScale().x, x);
  EXPECT_EQ(completed, 1);

  // Destroying the object ends its tweens the same way.
  eng::Tweens::Fade(group, 0, 1).OnComplete([&] { ++completed; });
  eng::Destroy(go);
  Step(90);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(eng::Tweens::Service().activeCount(), 0u);
}

TEST_F(UiTest, LayoutFollowsAnchorsPivotAndTheReferenceScaler) {
  struct Case {
    int w, h;
    float scale;
  };
  // Portrait at half and full reference size; turned phones and a desktop window scale by their shorter
  // side (the interface is as large as in portrait); a squarish tablet by its longer side, so the whole
  // reference height still fits.
  const Case cases[] = {{540, 960, 0.5f},         {1080, 1920, 1.0f},         {1280, 720, 720 / 1080.0f},
                        {915, 412, 412 / 1080.0f}, {768, 1024, 1024 / 1920.0f}, {800, 600, 800 / 1920.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    MakeEngine();
    canvas_ = nullptr;
    engine().SetScreenSize(c.w, c.h);
    eng::GameObject* bar = ui::MakeRect(Canvas(), "Bar", ui::Anchor::StretchTop, {0, 160});
    eng::GameObject* pause = ui::MakeRect(bar, "Pause", ui::Anchor::Left, {132, 132}, {24, 0});
    Ui().Layout();
    EXPECT_NEAR(Canvas()->GetComponent<eng::Canvas>()->scaleFactor(), c.scale, 1e-4);
    eng::Rect b = bar->GetComponent<eng::RectTransform>()->screenRect();
    EXPECT_NEAR(b.width, c.w, 0.01);
    EXPECT_NEAR(b.height, 160 * c.scale, 0.01);
    EXPECT_NEAR(b.y + b.height, c.h, 0.01);
    eng::Rect p = pause->GetComponent<eng::RectTransform>()->screenRect();
    EXPECT_NEAR(p.x, 24 * c.scale, 0.01);
    EXPECT_NEAR(p.center().y, b.center().y, 0.01);
    EXPECT_NEAR(p.width, 132 * c.scale, 0.01);
  }
}

// The layout keeps its last result until something it reads changes, and then works out again exactly
// what a fresh layout would (the kept-layout check above compares every kept result with a fresh one).
TEST_F(UiTest, LayoutIsKeptUntilSomethingItReadsChanges) {
  struct Tree {
    eng::GameObject *panel, *button, *label, *other;
    eng::CanvasGroup* group;
    eng::Image* image;
  };
  struct Case {
    const char* name;
    std::function<void(Tree&)> change;
    // What the layout shows after it (the button's rectangle in pixels, or what is placed).
    std::function<void(Tree&)> check;
    bool movesAll = false;
  };
  auto rectOf = [](eng::GameObject* go) { return go->GetComponent<eng::RectTransform>()->screenRect(); };
  auto placedOn = [this](eng::GameObject* go) {
    int n = 0;
    for (const auto& p : Ui().placed()) n += p.graphic.get() && p.graphic->gameObject() == go;
    return n;
  };
  auto rt = [](eng::GameObject* go) { return go->GetComponent<eng::RectTransform>(); };
  // The button is 200 x 100 units at (-100, 0) from the panel's centre; the panel is centred; 0.5 px/unit.
  const Case cases[] = {
      {"one coordinate written alone", [&](Tree& t) { rt(t.button)->anchoredPosition.x += 40; },
       [&](Tree& t) { EXPECT_NEAR(rectOf(t.button).x, 270 - 50 - 50 + 20, 0.01); }},
      {"size",
       [&](Tree& t) {
         rt(t.button)->sizeDelta = {300, 100};
       },
       [&](Tree& t) { EXPECT_NEAR(rectOf(t.button).width, 150, 0.01); }},
      {"pivot",
       [&](Tree& t) {
         rt(t.button)->pivot = {0, 0.5f};
       },
       [&](Tree& t) { EXPECT_NEAR(rectOf(t.button).x, 270 - 50, 0.01); }},
      {"anchors",
       [&](Tree& t) {
         rt(t.button)->anchorMin = rt(t.button)->anchorMax = {0, 0.5f};
       },
       [&](Tree& t) { EXPECT_NEAR(rectOf(t.button).x, 270 - 150 - 50 - 50, 0.01); }},
      {"a parent's scale",
       [&](Tree& t) {
         rt(t.panel)->SetLocalScale({0.5f, 0.5f, 1});
       },
       [&](Tree& t) { EXPECT_NEAR(rectOf(t.button).width, 50, 0.01); }},
      {"a group hiding it and letting taps through",
       [&](Tree& t) {
         t.group->alpha = 0;
         t.group->blocksRaycasts = false;
       },
       [&](Tree& t) {
         EXPECT_EQ(placedOn(t.button), 0);
         EXPECT_FALSE(Ui().IsVisible(t.button));
       }},
      {"a group's switch alone", [&](Tree& t) { t.group->interactable = false; },
       [&](Tree& t) {
         for (const auto& p : Ui().placed()) {
           if (p.graphic.get() == t.image) {
             EXPECT_FALSE(p.item.interactable);
           }
         }
       }},
      {"graphic disabled", [&](Tree& t) { t.image->SetEnabled(false); },
       [&](Tree& t) { EXPECT_EQ(placedOn(t.button), 0); }},
      {"object deactivated", [&](Tree& t) { t.button->SetActive(false); },
       [&](Tree& t) { EXPECT_EQ(placedOn(t.button), 0); }},
      {"sibling order", [&](Tree& t) { t.label->transform()->SetAsFirstSibling(); },
       [&](Tree& t) {
         const auto& placed = Ui().placed();
         auto at = [&](eng::GameObject* go) {
           for (size_t i = 0; i < placed.size(); ++i)
             if (placed[i].graphic->gameObject() == go) return i;
           return placed.size();
         };
         EXPECT_LT(at(t.label), at(t.button));
       }},
      {"moved to another parent", [&](Tree& t) { t.button->transform()->SetParent(Canvas()->transform(), false); },
       [&](Tree& t) { EXPECT_NEAR(rectOf(t.button).x, 270 - 50 - 50, 0.01); }},
      {"component added", [&](Tree& t) { ui::AddImage(t.label, eng::Color::White()); },
       [&](Tree& t) { EXPECT_EQ(placedOn(t.label), 2); }},
      {"destroyed",
       [&](Tree& t) {
         eng::Destroy(t.button);
         Step(1);
       },
       [&](Tree& t) {
         for (const auto& p : Ui().placed()) EXPECT_NE(p.graphic.raw(), t.image);
       }},
      {"child added",
       [&](Tree& t) {
         ui::AddImage(ui::MakeRect(t.panel, "New", ui::Anchor::Center, {50, 50}), eng::Color::White());
       },
       [&](Tree& t) { EXPECT_EQ(placedOn(t.panel->transform()->Find("New")->gameObject()), 1); }},
      {"copy made under a parent",
       [&](Tree& t) { engine().tree().Instantiate(*t.button, t.panel->transform())->SetName("Copy"); },
       [&](Tree& t) { EXPECT_EQ(placedOn(t.panel->transform()->Find("Copy")->gameObject()), 1); }},
      {"screen size", [&](Tree&) { engine().SetScreenSize(1080, 1920); },
       [&](Tree& t) { EXPECT_NEAR(rectOf(t.button).width, 200, 0.01); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEngine();
    canvas_ = nullptr;
    Tree t{};
    t.panel = ui::MakeRect(Canvas(), "Panel", ui::Anchor::Center, {600, 400});
    t.group = t.panel->AddComponent<eng::CanvasGroup>();
    t.button = ui::MakeRect(t.panel, "Button", ui::Anchor::Center, {200, 100}, {-100, 0});
    t.image = ui::AddImage(t.button, eng::Color::White());
    t.label = ui::MakeRect(t.panel, "Label", ui::Anchor::Center, {200, 100}, {100, 0});
    auto* text = t.label->AddComponent<eng::Text>();
    text->text = "12";
    t.other = ui::MakeRect(Canvas(), "Other", ui::Anchor::Top, {100, 100});
    ui::AddImage(t.other, eng::Color::White());
    Ui().Layout();
    const eng::Rect otherRect = rectOf(t.other);
    const long laidOut = Ui().layoutCount();
    // Nothing changed: the last result stands. A text's words are no layout input (they are read when
    // drawn), but what is placed shows them, so the frame pacing still sees a countdown's new second.
    const uint64_t before = Ui().PlacedFingerprint();
    text->text = "11";
    Ui().Layout();
    EXPECT_EQ(Ui().layoutCount(), laidOut);
    EXPECT_NE(Ui().PlacedFingerprint(), before);

    c.change(t);
    Ui().Layout();
    EXPECT_GT(Ui().layoutCount(), laidOut);
    c.check(t);
    // The subtree that did not change keeps its place and still counts as drawn.
    EXPECT_TRUE(Ui().IsVisible(t.other));
    if (!c.movesAll) {
      EXPECT_EQ(rectOf(t.other).x, otherRect.x);
    }
  }
}

TEST_F(UiTest, ScaleShrinksTheSubtreeAboutThePivot) {
  eng::GameObject* card = ui::MakeRect(Canvas(), "Card", ui::Anchor::Center, {800, 600});
  eng::GameObject* child = ui::MakeRect(card, "Child", ui::Anchor::TopRight, {100, 100});
  card->GetComponent<eng::RectTransform>()->SetLocalScale({0.5f, 0.5f, 1});
  Ui().Layout();
  eng::Rect c = card->GetComponent<eng::RectTransform>()->screenRect();
  EXPECT_NEAR(c.center().x, 270, 0.01);
  EXPECT_NEAR(c.width, 200, 0.01);  // 800 units x 0.5 px/unit x 0.5
  eng::Rect k = child->GetComponent<eng::RectTransform>()->screenRect();
  EXPECT_NEAR(k.x + k.width, c.x + c.width, 0.01);
  EXPECT_NEAR(k.width, 25, 0.01);
  // Offsets are the same rectangle seen from its edges.
  auto* rt = child->GetComponent<eng::RectTransform>();
  rt->SetOffsetMin({-300, -200});
  EXPECT_FLOAT_EQ(rt->offsetMin().x, -300);
  EXPECT_FLOAT_EQ(rt->offsetMax().x, 0);
  EXPECT_FLOAT_EQ(rt->sizeDelta.y, 200);
}

TEST_F(UiTest, TheTopmostButtonUnderThePointerGetsTheClick) {
  int back = 0, front = 0;
  eng::Button* b1 = ui::MakeButton(Canvas(), "Back", {400, 400}, {0, 0}, {});
  eng::Button* b2 = ui::MakeButton(Canvas(), "Front", {200, 200}, {0, 0}, {});
  b1->onClick.AddListener([&] { ++back; });
  b2->onClick.AddListener([&] { ++front; });
  Step(1);
  Click({270, 480});  // centre: both; the later sibling is on top
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
  Click({270 + 80, 480});  // inside Back only (Front is 100 px wide at this size)
  EXPECT_EQ(back, 1);
  EXPECT_EQ(front, 1);
  // Touches go the same way.
  engine().input().QueueTouchDown(0, {270, 480});
  Step(1);
  engine().input().QueueTouchUp(0, {270, 480});
  Step(1);
  EXPECT_EQ(front, 2);
  // A press that leaves the button before its release is no click.
  engine().input().QueuePointerDown({270, 480});
  Step(1);
  engine().input().QueuePointerUp({20, 20});
  Step(1);
  EXPECT_EQ(front, 2);
  // Not interactable, by its own switch or a canvas group above: no click, and the greyed look.
  b2->interactable = false;
  Click({270, 480});
  EXPECT_EQ(front, 2);
  EXPECT_EQ(back, 1);  // the disabled button still covers the one behind it
  EXPECT_LT(b2->GetComponent<eng::Image>()->tint.r, 1);
  b2->interactable = true;
  Canvas()->AddComponent<eng::CanvasGroup>()->interactable = false;
  Click({270, 480});
  EXPECT_EQ(front, 2);
}

// A button asks every frame whether the groups above let it be pressed; what it found above it is
// looked for again when an object above it changes, gains or loses components or it moves.
TEST_F(UiTest, InteractableFollowsTheGroupsAboveAsTheyChange) {
  eng::GameObject* open = ui::MakeRect(Canvas(), "Open", ui::Anchor::Center, {400, 400});
  eng::GameObject* locked = ui::MakeRect(Canvas(), "Locked", ui::Anchor::Center, {400, 400});
  locked->AddComponent<eng::CanvasGroup>()->interactable = false;
  eng::Button* button = ui::MakeButton(open, "Button", {200, 200}, {0, 0}, {});
  EXPECT_TRUE(button->IsInteractable());
  button->transform()->SetParent(locked->transform(), false);
  EXPECT_FALSE(button->IsInteractable()) << "moved under a locked group";
  eng::Destroy(locked->GetComponent<eng::CanvasGroup>());
  Step(1);
  EXPECT_TRUE(button->IsInteractable()) << "the group is gone";
  auto* group = open->AddComponent<eng::CanvasGroup>();
  button->transform()->SetParent(open->transform(), false);
  group->interactable = false;
  EXPECT_FALSE(button->IsInteractable()) << "back under a group switched off";
  group->interactable = true;
  EXPECT_TRUE(button->IsInteractable());
}

TEST_F(UiTest, GraphicsThatDoNotTakeRayCastsLetTapsThrough) {
  int clicks = 0;
  eng::Button* b = ui::MakeButton(Canvas(), "Button", {300, 300}, {0, 0}, {});
  b->onClick.AddListener([&] { ++clicks; });
  // A decoration on top with ray casts off, and a panel on top whose group does not block.
  eng::GameObject* deco = ui::MakeRect(Canvas(), "Deco", ui::Anchor::Stretch, {0, 0});
  eng::Image* decoImage = ui::AddImage(deco, eng::Color::White(), "", 0, /*raycastTarget=*/false);
  eng::GameObject* panel = ui::MakePanel(Canvas(), "Panel");  // built inert: not blocking
  ui::AddImage(panel, eng::Color::White(), "", 0, true);
  Step(1);
  Click({270, 480});
  EXPECT_EQ(clicks, 1);
  // The same graphics blocking: the tap stops at them.
  decoImage->raycastTarget = true;
  Click({270, 480});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Ui().Raycast({270, 480}), decoImage);
  decoImage->raycastTarget = false;
  panel->GetComponent<eng::CanvasGroup>()->blocksRaycasts = true;
  Click({270, 480});
  EXPECT_EQ(clicks, 1);
  // An inactive object takes no ray casts at all.
  panel->SetActive(false);
  Click({270, 480});
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(Ui().RaycastAll({270, 480}).size(), 1u);
}

TEST_F(UiTest, PressScalesTheButtonDownAndBack) {
  eng::Button* b = ui::MakeButton(Canvas(), "Button", {300, 300}, {0, 0}, {});
  auto* rt = b->GetComponent<eng::RectTransform>();
  Step(1);
  engine().input().QueuePointerDown({270, 480});
  Step(10);
  EXPECT_NEAR(rt->localScale().x, b->pressedScale, 1e-4);
  engine().input().QueuePointerUp({270, 480});
  Step(30);
  EXPECT_NEAR(rt->localScale().x, 1, 1e-4);
}

TEST_F(UiTest, WiringAgainReplacesTheHandler) {
  eng::Button* b = ui::MakeButton(Canvas(), "Button", {300, 300}, {0, 0}, {});
  int a = 0;
  for (int i = 0; i < 3; ++i) {
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([&] { ++a; });
  }
  b->Press();
  EXPECT_EQ(a, 1);
}

TEST_F(UiTest, ScrollViewDragsClampsAndCoasts) {
  eng::ScrollView* view = ui::MakeScrollView(Canvas(), "Scroll", ui::Anchor::Center, {800, 1000}, {0, 0}, 3000);
  int clicks = 0;
  eng::GameObject* content = view->content->gameObject();
  eng::Button* item = ui::MakeButton(content, "Item", {600, 200}, {0, -150}, {}, ui::Anchor::Top);
  item->onClick.AddListener([&] { ++clicks; });
  Step(1);
  EXPECT_FLOAT_EQ(view->maxOffset(), 2000);
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
  // Drag up 100 px (200 reference units) over 10 frames, starting on the item: a drag, not a click.
  Vector2 p{270, 480 + 250 * 0.5f - 75 * 0.5f};
  engine().input().QueuePointerDown(p);
  Step(1);
  for (int i = 1; i <= 10; ++i) {
    engine().input().QueuePointerMove({p.x, p.y + 10.0f * i});
    engine().input().QueuePointerMove({p.x, p.y + 10.0f * i});
    Step(1);
  }
  EXPECT_TRUE(view->dragging());
  EXPECT_NEAR(view->contentOffset(), 200, 1);
  engine().input().QueuePointerUp({p.x, p.y + 100});
  Step(1);
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(view->velocity(), 0);
  float atRelease = view->contentOffset();
  Step(60);
  EXPECT_GT(view->contentOffset(), atRelease + 50);  // coasted on
  Step(600);
  EXPECT_EQ(view->velocity(), 0);
  EXPECT_LE(view->contentOffset(), 2000);
  // Set by position, clamped; items outside the viewport take no taps.
  view->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(view->contentOffset(), 2000);
  view->SetContentOffset(-50);
  EXPECT_FLOAT_EQ(view->contentOffset(), 0);
  view->SetContentOffset(600);
  Step(1);
  EXPECT_EQ(eng::UIService::Get().ButtonAt(item->GetComponent<eng::RectTransform>()->screenRect().center()), nullptr);
}

TEST_F(UiTest, VisibilityFollowsActiveStateAndOpacity) {
  eng::GameObject* panel = ui::MakePanel(Canvas(), "Panel");
  eng::GameObject* label = ui::MakeRect(panel, "Label", ui::Anchor::Center, {100, 50});
  auto* group = panel->GetComponent<eng::CanvasGroup>();
  group->alpha = 0.5f;
  Step(1);
  EXPECT_TRUE(Ui().IsVisible(label));
  EXPECT_FLOAT_EQ(Ui().EffectiveAlpha(label), 0.5f);
  group->alpha = 0;
  EXPECT_FALSE(Ui().IsVisible(label));
  group->alpha = 1;
  panel->SetActive(false);
  EXPECT_FALSE(Ui().IsVisible(label));
}

// A subtree that is fully transparent and lets taps through is neither drawn nor hit, so layout leaves
// it alone until it shows again; transparent but blocking, it still takes taps as before.
TEST_F(UiTest, ATransparentSubtreeThatTakesNoTapsIsNotLaidOutUntilItShows) {
  int clicks = 0;
  eng::Button* b = ui::MakeButton(Canvas(), "Button", {300, 300}, {0, 0}, {});
  b->onClick.AddListener([&] { ++clicks; });
  eng::GameObject* panel = ui::MakePanel(Canvas(), "Panel");
  auto* group = panel->GetComponent<eng::CanvasGroup>();
  group->alpha = 0;
  eng::GameObject* card = ui::MakeRect(panel, "Card", ui::Anchor::Center, {200, 100});
  eng::Image* cardImage = ui::AddImage(card, eng::Color::White(), "", 0, true);
  auto* cardRect = card->GetComponent<eng::RectTransform>();
  Step(1);
  const size_t buttonOnly = Ui().placed().size();
  for (const auto& p : Ui().placed()) EXPECT_NE(p.graphic.get(), cardImage);
  EXPECT_EQ(cardRect->layoutFrame(), -1) << "never laid out while hidden";
  Click({270, 480});
  EXPECT_EQ(clicks, 1);

  // Blocking at opacity 0: laid out, and the invisible card stops the tap.
  group->blocksRaycasts = true;
  Click({270, 480});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Ui().Raycast({270, 480}), cardImage);
  EXPECT_EQ(Ui().placed().size(), buttonOnly + 1);

  // Hidden again and moved meanwhile: it keeps its old place, and takes the new one when it shows.
  group->blocksRaycasts = false;
  Step(1);
  const eng::Rect before = cardRect->screenRect();
  cardRect->anchoredPosition = {0, 200};
  Step(1);
  EXPECT_FLOAT_EQ(cardRect->screenRect().y, before.y);
  EXPECT_FLOAT_EQ(Ui().EffectiveAlpha(card), 0.0f);
  group->alpha = 1;
  Step(1);
  EXPECT_FLOAT_EQ(cardRect->screenRect().y, before.y + 100);  // 200 reference units, half a pixel each
  EXPECT_FLOAT_EQ(Ui().EffectiveAlpha(card), 1.0f);
}

class UiTextTest : public UiTest {
 protected:
  void SetUp() override {
    if (!Ui().fontsAvailable()) GTEST_SKIP() << "no fonts installed";
  }
};

TEST_F(UiTextTest, RenderedOnlyWhenWhatItShowsChanges) {
  eng::Text* t = ui::MakeText(Canvas(), "Timer", "01:00", 72, eng::Color::White(), ui::Anchor::Center, {400, 100});
  t->RenderFor(0.5f, 200);
  t->RenderFor(0.5f, 200);
  EXPECT_EQ(t->renderCount(), 1);
  t->text = "00:59";
  t->RenderFor(0.5f, 200);
  EXPECT_EQ(t->renderCount(), 2);
  t->color = eng::Color::Black();
  t->RenderFor(0.5f, 200);
  EXPECT_EQ(t->renderCount(), 3);
  // At twice the pixel size the text is rasterised again, about twice as tall (crisp, not stretched).
  float h = t->renderedSize().y;
  t->RenderFor(1.0f, 400);
  EXPECT_EQ(t->renderCount(), 4);
  EXPECT_NEAR(t->renderedSize().y / h, 2, 0.15);
}

TEST_F(UiTextTest, DigitsShareOneAdvanceAndLongTextWraps) {
  eng::Text* t = ui::MakeText(Canvas(), "T", "", 60, eng::Color::White(), ui::Anchor::Center, {1000, 100});
  t->wrap = false;
  // Fixed digits (a countdown's) share one advance; by default digits are spaced as the font has them.
  for (bool fixed : {true, false}) {
    t->fixedDigits = fixed;
    t->text = "11:11";
    float narrow = t->RenderFor(1, 1000)->width();
    t->text = "00:00";
    float wide = t->RenderFor(1, 1000)->width();
    if (fixed)
      EXPECT_EQ(narrow, wide);
    else
      EXPECT_LT(narrow, wide);
  }
  t->wrap = true;
  t->text = "Out of time! Watch an advert or spend coins to get more seconds";
  auto tex = t->RenderFor(1, 400);
  ASSERT_NE(tex, nullptr);
  EXPECT_LE(tex->width(), 400);
  EXPECT_GT(tex->height(), 3 * 60);
  // A glyph Quicksand lacks comes from the fallback face instead of a blank box.
  t->text = "→";
  t->wrap = false;
  ASSERT_NE(t->RenderFor(1, 1000), nullptr);
  int inked = 0;
  for (uint32_t p : t->RenderFor(1, 1000)->pixels()) inked += (p >> 24) > 128;
  EXPECT_GT(inked, 20);
}

}  // namespace
