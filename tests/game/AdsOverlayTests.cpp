// What the simulated network puts on screen in the real Game scene: the banner in the bottom strip, the
// interstitial and rewarded showings and the consent form, drawn at phone sizes; the overlays take every
// tap while they are up, and their buttons answer.
// Set SERPENTINE_SHOTS_DIR to keep the frames as PNGs for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../GameSupport.h"
#include "../RenderSupport.h"
#include "Scripts/AdsControl.h"
#include "Scripts/SnakeManager.h"
#include "engine/render/Camera.h"
#include "engine/services/ads/AdsOverlay.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIService.h"

namespace {

namespace ads = eng::ads;
using testsupport::ColorNear;

class AdsOverlayTest : public testsupport::GameSceneTest {
 protected:
  void StartWithAds(ads::ConsentRegion region, int width = 540, int height = 960) {
    eng::Resources::SetRoot(resourceRoot_);
    eng::EngineConfig config;
    config.dataDir = dataDir_.str();
    config.resourceRoot = resourceRoot_;
    config.screenWidth = width;
    config.screenHeight = height;
    MakeEngine(config);
    ads::NetworkConfig net;
    net.latency = 0.1;
    net.region = region;
    ads::SimulatedAdNetwork::Get().Configure(net);
    serpentine::RegisterGameScenes(engine());
    ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Game"));
    Step(1);
  }
  ads::SimulatedAdNetwork& network() { return ads::SimulatedAdNetwork::Get(); }
  AdsControl* adsControl() { return AdsControl::Instance(); }
  eng::GameObject* OverlayPart(const char* path) {
    eng::GameObject* root = engine().tree().Find(ads::AdsOverlay::kObjectName);
    if (!root) return nullptr;
    eng::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  void Press(eng::Vector2 p) { TapScreen(p, 2); }
  eng::Vector2 CentreOf(const char* path) {
    eng::GameObject* go = OverlayPart(path);
    EXPECT_NE(go, nullptr) << path;
    return go ? go->GetComponent<eng::RectTransform>()->screenRect().center() : eng::Vector2{};
  }
  eng::Vector2 HeadOnScreen(SnakeManager* s) {
    eng::Vector3 p = eng::Camera::main()->WorldToScreenPoint(s->GetHead()->gameObject()->transform()->position());
    return {p.x, p.y};
  }
  void Keep(testsupport::RenderProbe& probe, const std::string& name) {
    if (const char* dir = std::getenv("SERPENTINE_SHOTS_DIR"); dir && *dir)
      probe.SavePNG(std::string(dir) + "/" + name + "_" + std::to_string(probe.width()) + "x" +
                    std::to_string(probe.height()) + ".png");
  }
};

TEST_F(AdsOverlayTest, ConsentFormTakesEveryTapUntilAnswered) {
  StartWithAds(ads::ConsentRegion::EEA);
  StartLevel(1);
  Step(30);
  ASSERT_TRUE(network().form());
  ASSERT_FALSE(board()->GetSnakes().empty());
  // A snake whose head lies under the form but not under one of its buttons: the tap stops at the form.
  SnakeManager* snake = nullptr;
  for (const auto& s : board()->GetSnakes())
    if (!eng::UIService::Get().ButtonAt(HeadOnScreen(s.get()))) snake = s.get();
  ASSERT_NE(snake, nullptr);
  ASSERT_FALSE(eng::UIService::Get().RaycastAll(HeadOnScreen(snake)).empty());
  Press(HeadOnScreen(snake));
  EXPECT_FALSE(snake->IsMoving());
  // Developer keys are covered too: R would restart the level and build new snakes.
  auto snakes = [&] {
    std::vector<SnakeManager*> out;
    for (const auto& s : board()->GetSnakes()) out.push_back(s.get());
    return out;
  };
  auto before = snakes();
  engine().input().QueueKeyPress(eng::KeyCode::R);
  Step(1);
  EXPECT_EQ(snakes(), before);

  EXPECT_FALSE(OverlayPart("Form/Card/Close")->activeInHierarchy());  // a choice must be made
  Press(CentreOf("Form/Card/Consent"));
  EXPECT_FALSE(network().form());
  EXPECT_EQ(network().storedConsent(), std::optional<bool>(true));
  Step(30);
  EXPECT_TRUE(log_.Has(eng::Log::Level::Info, "Consent form handled. CanRequestAds: True"));
  Press(HeadOnScreen(snake));
  EXPECT_TRUE(snake->IsMoving());
}

TEST_F(AdsOverlayTest, InterstitialCloseButtonComesAfterFiveSecondsAndClosesIt) {
  StartWithAds(ads::ConsentRegion::Elsewhere);
  Step(60);
  ASSERT_TRUE(adsControl()->interstitialAd);
  adsControl()->ShowInterstitialAd();
  Step(1);
  EXPECT_TRUE(OverlayPart("FullScreen")->activeInHierarchy());
  EXPECT_FALSE(OverlayPart("FullScreen/Close")->activeInHierarchy());
  EXPECT_TRUE(OverlayPart("FullScreen/Timer")->activeInHierarchy());
  EXPECT_FALSE(OverlayPart("Banner")->activeInHierarchy());  // the banner gives way
  Press(CentreOf("FullScreen/Timer"));  // nothing to close yet
  EXPECT_TRUE(network().showing());
  Step(5 * 60);
  ASSERT_TRUE(OverlayPart("FullScreen/Close")->activeInHierarchy());
  Press(CentreOf("FullScreen/Close"));
  EXPECT_FALSE(network().showing());
  Step(2);
  EXPECT_FALSE(OverlayPart("FullScreen")->activeInHierarchy());
  EXPECT_TRUE(OverlayPart("Banner")->activeInHierarchy());
  EXPECT_TRUE(log_.Has(eng::Log::Level::Info, "Interstitial ad full screen content closed."));
}

TEST_F(AdsOverlayTest, TheFourScreensAtPhoneSizes) {
  const eng::Color card = eng::Color::Hex(0xF6F3EE);
  const eng::Color backdrop = eng::Color::Hex(0x12162A);
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(w);
    const float scale = w / 1080.0f;
    std::filesystem::remove(dataDir_.path() / "consent.txt");  // asked afresh at each size
    StartWithAds(ads::ConsentRegion::EEA, w, h);
    StartLevel(1);
    // Frames are drawn only for the pictures (a probe draws every stepped frame while it exists).
    auto shot = [&](const std::string& name) {
      auto probe = std::make_unique<testsupport::RenderProbe>(engine());
      probe->Render();
      Keep(*probe, name);
      return probe;
    };
    Step(30);
    ASSERT_TRUE(network().form());
    auto p = shot("consent_form");
    // Inside the card, left of its text: the card's face.
    EXPECT_TRUE(ColorNear(p->Pixel(static_cast<int>(w / 2 - 420 * scale), h / 2), card, 0.04f));
    network().AnswerForm(true);
    p.reset();
    Step(30);
    adsControl()->ShowPrivacyOptionsForm();
    Step(1);
    ASSERT_TRUE(network().form());
    shot("privacy_options");
    // Its close button leaves the choice as it was; opened again, it is answered.
    Press(CentreOf("Form/Card/Close"));
    EXPECT_FALSE(network().form());
    EXPECT_EQ(network().storedConsent(), std::optional<bool>(true));
    adsControl()->ShowPrivacyOptionsForm();
    Step(1);
    ASSERT_TRUE(network().form());
    Press(CentreOf("Form/Card/DoNotConsent"));
    EXPECT_EQ(network().storedConsent(), std::optional<bool>(false));
    Step(30);
    ASSERT_TRUE(network().visibleBanner());
    p = shot("banner");
    // The banner fills the bottom strip: its face right under the top edge, across the width.
    EXPECT_TRUE(ColorNear(p->Pixel(w / 2, static_cast<int>(12 * scale)), card, 0.03f));
    EXPECT_TRUE(ColorNear(p->Pixel(static_cast<int>(150 * scale), static_cast<int>(140 * scale)), card, 0.03f));
    EXPECT_FALSE(ColorNear(p->Pixel(w / 2, static_cast<int>(175 * scale)), card, 0.1f));  // above it: the game
    p.reset();

    adsControl()->ShowInterstitialAd();
    Step(60);
    p = shot("interstitial");
    EXPECT_TRUE(ColorNear(p->Pixel(4, h / 2), backdrop, 0.03f));
    // Nothing of the game shows through: where the HUD's pause button was, only the backdrop.
    EXPECT_TRUE(ColorNear(p->Pixel(static_cast<int>(110 * scale), h - static_cast<int>(90 * scale)), backdrop, 0.01f));
    EXPECT_TRUE(OverlayPart("FullScreen/Card/Hero/AdBadge")->activeInHierarchy());
    p.reset();
    Step(5 * 60);
    shot("interstitial_closable");
    network().CloseShowing();
    Step(30);

    int rewards = 0;
    adsControl()->ShowRewardAd([&](const ads::Reward&) { ++rewards; });
    Step(3 * 60);
    p = shot("rewarded_countdown");
    EXPECT_TRUE(ColorNear(p->Pixel(4, h / 2), backdrop, 0.03f));
    EXPECT_TRUE(OverlayPart("FullScreen/Reward")->activeInHierarchy());
    EXPECT_TRUE(OverlayPart("FullScreen/Close")->activeInHierarchy());
    p.reset();
    Step(13 * 60);
    shot("rewarded_earned");
    EXPECT_EQ(rewards, 1);
  }
}

}  // namespace
