// The coin purse's "+" on the real Game scene: it opens the offer of 50 coins for a rewarded
// advertisement, on the rescue offers' rules (grey while none is loaded, a toast when none can be
// watched, paid only at the advertisement's end), and it leaves the screens and the state as they were.
#include <gtest/gtest.h>

#include <string>

#include "../GameSupport.h"
#include "Scripts/AdsControl.h"
#include "Scripts/CoinOfferUI.h"
#include "Scripts/CoinUI.h"
#include "Scripts/HomeUI.h"
#include "Scripts/ScreenSupport.h"
#include "Scripts/ToastUI.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIService.h"

using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

class CoinOfferTest : public GameSceneTest {
 protected:
  // The home screen up with coins in the purse; the network fills rewarded requests unless told not to.
  void StartAtHome(int coins, bool rewardedFills) {
    SeedStore("Coin", coins);
    StartGameScene([&] { network().SetFailure(eng::ads::Failure::RewardedLoad, !rewardedFills); });
    StepSeconds(0.5f);
  }
  static eng::ads::SimulatedAdNetwork& network() { return eng::ads::SimulatedAdNetwork::Get(); }
  UIManager* registry() const { return gameManager()->GetUIManager(); }
  CoinOfferUI* offer() const { return registry()->CoinOfferUI(); }
  bool Open() const { return offer()->canvasGroup->interactable; }
  void StepSeconds(float s) { Step(static_cast<int>(s * 60 + 0.5f)); }
  void Tap(const eng::Component* c) {
    eng::UIService::Get().Layout();
    TapScreen(c->gameObject()->GetComponent<eng::RectTransform>()->screenRect().center());
  }
  std::string AdLook() const {
    auto* look = dynamic_cast<eng::Image*>(offer()->AdBtn()->targetGraphic.get());
    return look ? look->sprite : "";
  }
};

TEST_F(CoinOfferTest, PlusOpensTheOfferAndAWatchedAdvertPaysFiftyCoinsAtItsEnd) {
  StartAtHome(120, true);
  ASSERT_NE(offer(), nullptr);
  EXPECT_FALSE(Open());
  Tap(registry()->CoinUI()->PlusBtn());
  StepSeconds(1.0f);
  ASSERT_TRUE(Open()) << "the purse's + opens the offer";
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
  ASSERT_TRUE(engine().StepUntil([] { return screens::RewardedAdReady(); }, 300));
  Step(1);
  EXPECT_EQ(AdLook(), "UI/button_blue") << "the advert button shows that one is ready";
  Tap(offer()->AdBtn());
  ASSERT_TRUE(network().showing());
  StepSeconds(10.0f);
  EXPECT_EQ(gameManager()->coin, 120) << "nothing is paid while it plays";
  ASSERT_TRUE(engine().StepUntil([&] { return gameManager()->coin != 120; }, 6 * 60));
  EXPECT_EQ(gameManager()->coin, 170);
  EXPECT_EQ(StoredInt("Coin"), 170);
  network().CloseShowing();
  StepSeconds(0.5f);
  EXPECT_FALSE(Open());
  EXPECT_EQ(registry()->CoinUI()->CoinValueText()->text, "170");
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
  EXPECT_TRUE(registry()->HomeUI()->canvasGroup->interactable) << "the home screen is still there";
  // A second reward for a closed offer pays nothing more.
  offer()->EarnReward();
  EXPECT_EQ(gameManager()->coin, 170);
  EXPECT_TRUE(log_.HasContaining(Level::Warning, "not granted"));

  // Opened again and left by the restart key (which closes every open screen): it is gone from the level
  // and a late reward pays nothing.
  Tap(registry()->CoinUI()->PlusBtn());
  StepSeconds(1.0f);
  ASSERT_TRUE(Open());
  PressKey(eng::KeyCode::R);
  StepSeconds(1.0f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_FALSE(Open());
  EXPECT_EQ(offer()->canvasGroup->alpha, 0);
  offer()->EarnReward();
  EXPECT_EQ(gameManager()->coin, 170);
  log_.MarkSeen(Level::Error, "Level file not found");
}

TEST_F(CoinOfferTest, NoAdvertToBeHadShowsGreyAndAToastAndAnAdvertLeftEarlyPaysNothing) {
  StartAtHome(120, false);
  Tap(registry()->CoinUI()->PlusBtn());
  StepSeconds(1.0f);
  ASSERT_TRUE(Open());
  EXPECT_EQ(AdLook(), "UI/button_grey");
  Tap(offer()->AdBtn());
  EXPECT_FALSE(network().showing());
  ToastUI* toast = registry()->ToastUI();
  EXPECT_TRUE(toast->canvasGroup->interactable) << "a toast says no advertisement can be watched";
  EXPECT_EQ(toast->MessageText()->text, CoinOfferUI::kNoAdvertToast);
  EXPECT_TRUE(Open());
  EXPECT_EQ(gameManager()->coin, 120);
  log_.MarkSeen(Level::Error, "Rewarded ad failed to load");

  // With an advertisement that is left before its end: nothing is paid and the offer stays.
  network().SetFailure(eng::ads::Failure::RewardedLoad, false);
  AdsControl::Instance()->LoadRewardAd();
  ASSERT_TRUE(engine().StepUntil([] { return screens::RewardedAdReady(); }, 300));
  Tap(offer()->AdBtn());
  ASSERT_TRUE(network().showing());
  StepSeconds(3.0f);
  network().CloseShowing();
  StepSeconds(20.0f);
  EXPECT_EQ(gameManager()->coin, 120);
  EXPECT_TRUE(Open());
  Tap(offer()->CloseBtn());
  StepSeconds(1.0f);
  EXPECT_FALSE(Open());
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
}

}  // namespace
