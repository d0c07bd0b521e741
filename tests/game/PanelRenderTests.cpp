// A sample popup drawn headless at the two phone sizes: the card grows, the interface draws over the world
// in hierarchy order, texts are rasterised at the target's pixel size. Set SERPENTINE_UI_SHOTS to a folder
// to also get the frames as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../RenderSupport.h"
#include "../TestSupport.h"
#include "Scripts/BasePopup.h"
#include "engine/render/Camera.h"
#include "engine/storage/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIService.h"
#include "scenes/UiBuild.h"

namespace {

class SamplePopup : public eng::Behaviour<SamplePopup, BasePopup> {};

class PanelRenderTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    eng::Resources::SetRoot(testsupport::SourceDir() + "/Resources");
    if (!engine().services().Get<eng::UIService>().fontsAvailable()) GTEST_SKIP() << "no fonts installed";
  }

  // World: a camera clearing to the night blue. Interface: a dimmed popup with a card, a title, a line of
  // text, a priced choice, an advert choice and a round close button.
  SamplePopup* Build() {
    eng::GameObject* cam = engine().tree().CreateGameObject("Main Camera");
    cam->AddComponent<eng::Camera>()->backgroundColor = eng::Color::Hex(0x1E2438);
    eng::GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
    engine().tree().BeginBuild();
    eng::GameObject* root = ui::MakePanel(canvas, "TimeOutUI");
    ui::AddImage(root, ui::Colors::Dim, "", 0, true);
    eng::GameObject* card = ui::MakeRect(root, "Card", ui::Anchor::Center, {900, 1000});
    ui::AddSlicedArt(card, "card");
    ui::MakeText(card, "Title", "Out of time!", 88, ui::Colors::CardText, ui::Anchor::Top, {800, 140}, {0, -70});
    eng::Text* body = ui::MakeText(card, "Message", "Get 60 more seconds and finish the level 0123456789.", 44,
                                   ui::Colors::CardText, ui::Anchor::Center, {740, 200}, {0, 110});
    body->bold = false;
    ui::ButtonStyle coins;
    coins.sprite = "UI/button_gold";
    coins.label = "900";
    coins.labelPos = {0, 8};
    ui::MakeButton(card, "CoinButton", {600, 160}, {0, -110}, coins);
    ui::ButtonStyle advert;
    advert.sprite = "UI/button_blue";
    advert.label = "Watch";
    advert.labelPos = {40, 8};
    advert.icon = "UI/icon_advert";
    advert.iconPos = {-170, 8};
    advert.iconSize = {88, 88};
    ui::MakeButton(card, "AdButton", {600, 160}, {0, -300}, advert);
    ui::ButtonStyle close;
    close.sprite = "UI/close";
    ui::MakeButton(card, "CloseButton", {160, 160}, {-10, -10}, close, ui::Anchor::TopRight);
    auto* popup = root->AddComponent<SamplePopup>();
    popup->canvasGroup = root->GetComponent<eng::CanvasGroup>();
    popup->rectTransform = card->GetComponent<eng::RectTransform>();
    engine().tree().EndBuild();
    return popup;
  }

  void MaybeSave(testsupport::RenderProbe& probe, const std::string& name) {
    if (const char* dir = std::getenv("SERPENTINE_UI_SHOTS")) probe.SavePNG(std::string(dir) + "/" + name);
  }
};

TEST_F(PanelRenderTest, APopupMidGrowAndShownAtBothPhoneSizes) {
  struct Case {
    int w, h;
  };
  for (Case c : {Case{540, 960}, Case{1080, 1920}}) {
    SCOPED_TRACE(c.w);
    MakeEngine();
    engine().SetScreenSize(c.w, c.h);
    SamplePopup* popup = Build();
    auto* card = popup->rectTransform.get();
    popup->Show();
    Step(12);  // 0.2 s of the 0.8 s grow
    // Only the frames looked at are drawn: a target draws every frame while it exists.
    auto probe = std::make_unique<testsupport::RenderProbe>(engine());
    ASSERT_TRUE(probe->Render());
    const float s = c.w / 1080.0f;
    eng::Rect mid = card->screenRect();
    EXPECT_GT(mid.width, 0.3f * 900 * s);
    EXPECT_LT(mid.width, 0.99f * 900 * s);
    // Mid-grow the card is off-white at its centre and the corners of the screen are dimmed world.
    eng::Color centre = probe->Pixel(c.w / 2, static_cast<int>(mid.center().y + mid.height * 0.05f));
    EXPECT_TRUE(testsupport::ColorNear(centre, ui::Colors::Card, 0.12f)) << testsupport::ColorText(centre);
    eng::Color corner = probe->Pixel(4, 4);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.3f) << testsupport::ColorText(corner);
    MaybeSave(*probe, "popup_grow_" + std::to_string(c.w) + ".png");

    probe.reset();
    Step(40);
    probe = std::make_unique<testsupport::RenderProbe>(engine());
    ASSERT_TRUE(probe->Render());
    MaybeSave(*probe, "popup_shown_" + std::to_string(c.w) + ".png");
    eng::Rect full = card->screenRect();
    EXPECT_NEAR(full.width, 900 * s, 0.5f);
    // The title in dark ink, at the size the target shows it: its glyph texture matches the pixel size.
    auto* title = card->transform()->Find("Title")->gameObject()->GetComponent<eng::Text>();
    EXPECT_NEAR(title->renderedSize().y, 88 * s * 1.25f, 88 * s * 0.35f);
    int ink = 0;
    eng::Rect t = title->GetComponent<eng::RectTransform>()->screenRect();
    for (int y = static_cast<int>(t.y); y < static_cast<int>(t.y + t.height); ++y)
      for (int x = static_cast<int>(t.x); x < static_cast<int>(t.x + t.width); ++x)
        if (testsupport::ColorNear(probe->Pixel(x, y), ui::Colors::CardText, 0.08f)) ++ink;
    EXPECT_GT(ink, static_cast<int>(1500 * s * s));
  }
}

}  // namespace
