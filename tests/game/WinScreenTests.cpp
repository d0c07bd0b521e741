// The win screen and the coin counter on the real Game scene: a real level clear (texts, the level
// advance before any button, confetti, the reward popping in at its value), the three ways on, the doubled reward
// only through an earned advertisement, and presses that must be handled once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "../GameSupport.h"
#include "../RenderSupport.h"
#include "Scripts/CoinUI.h"
#include "Scripts/HomeUI.h"
#include "Scripts/ScreenSupport.h"
#include "Scripts/GameUI.h"
#include "Scripts/LevelData.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/WinUI.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIService.h"
#include "engine/ui/UiParticleSystem.h"
#include "engine/services/ads/SimulatedAdNetwork.h"

using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

// One snake that leaves the 4 x 4 grid at once; its name tells which level file was built.
std::string OneSnakeLevel(const std::string& name) {
  return R"({"size": {"x": 4, "y": 4}, "name": ")" + name + R"(", "timeLimit": 50, "arrows": [
      {"nodes": [{"x":0,"y":1},{"x":1,"y":1}], "color": 1}]})";
}

class WinScreenTest : public GameSceneTest {
 protected:
  // Levels 7 and 8 on disk, coins in the purse, level 7 played until its only snake has left. The
  // scene's ad network fills every rewarded request unless told that none is to be had.
  void ClearLevelSeven(int coins = 100, int rewardCoin = 40, bool rewardedFills = true) {
    WriteLevelFile(7, OneSnakeLevel("Seven"));
    WriteLevelFile(8, OneSnakeLevel("Eight"));
    SeedStore("Coin", coins);
    SeedStore("CurrentLevel", 7);
    // The interstitial counter at its start, so no advertisement covers the win screen a second later.
    SeedStore("ShowAds", 0);
    StartGameScene([&] {
      win()->rewardCoin = rewardCoin;
      network().SetFailure(eng::ads::Failure::RewardedLoad, !rewardedFills);
    });
    gameManager()->StartGame();
    Step(1);
    board()->GetSnakes().at(0)->Run();
    ASSERT_TRUE(engine().StepUntil([&] { return gameManager()->GetState() == GameState::LevelClear; }, 600));
    clearedAt_ = eng::Time::timeAsDouble();
  }
  double clearedAt_ = 0;
  static eng::ads::SimulatedAdNetwork& network() { return eng::ads::SimulatedAdNetwork::Get(); }
  UIManager* registry() const { return gameManager()->GetUIManager(); }
  WinUI* win() const { return engine_->tree().FindObjectOfType<WinUI>(); }
  CoinUI* coins() const { return engine_->tree().FindObjectOfType<CoinUI>(); }
  GameUI* hud() const { return registry()->GameUI(); }
  bool Shown(const BasePanel* panel) const {
    return panel->canvasGroup->interactable && panel->canvasGroup->blocksRaycasts;
  }
  void StepSeconds(float s) { Step(static_cast<int>(s * 60 + 0.5f)); }
  eng::Vector2 CentreOf(const eng::Component* c) const {
    eng::UIService::Get().Layout();
    return c->gameObject()->GetComponent<eng::RectTransform>()->screenRect().center();
  }
  // The double button tapped with an advertisement ready, the advertisement watched to its end (the
  // reward arrives then) and closed.
  void WatchDoubleToTheEnd() {
    WinUI* w = win();
    ASSERT_TRUE(engine().StepUntil([] { return screens::RewardedAdReady(); }, 300));
    Step(1);
    auto* look = dynamic_cast<eng::Image*>(w->DoubleBtn()->targetGraphic.get());
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->sprite, "UI/button_blue") << "the advert button shows that one is ready";
    const int before = gameManager()->coin;
    TapScreen(CentreOf(w->DoubleBtn()));
    ASSERT_TRUE(network().showing()) << "the rewarded advertisement plays";
    StepSeconds(10.0f);
    EXPECT_EQ(gameManager()->coin, before) << "nothing is paid while it plays";
    EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
    ASSERT_TRUE(engine().StepUntil([&] { return gameManager()->coin != before; }, 6 * 60));
    network().CloseShowing();
    Step(2);
    EXPECT_FALSE(network().showing());
  }
  int LiveConfetti() const {
    int n = 0;
    for (auto* system : win()->ConfettiVfx()->GetComponentsInChildren<eng::UiParticleSystem>())
      n += static_cast<int>(system->particles.size());
    return n;
  }
};

TEST_F(WinScreenTest, ClearingLevelSevenOpensTheWinScreenAndSavesLevelEightBeforeAnyButton) {
  ClearLevelSeven();
  WinUI* w = win();
  ASSERT_EQ(registry()->WinUI(), w);
  EXPECT_EQ(w->CurrentLevelText()->text, "Level 7") << "the cleared level, not the next";
  EXPECT_EQ(w->RewardX2Text()->text, "80");
  EXPECT_EQ(w->NextButtonRewardText()->text, "40");
  EXPECT_EQ(StoredInt("CurrentLevel"), 8);
  EXPECT_EQ(gameManager()->currentLevel, 8);
  EXPECT_TRUE(Shown(w));
  EXPECT_TRUE(Shown(coins())) << "the purse shows beside the win screen";
  EXPECT_EQ(coins()->CoinValueText()->text, "100");
  EXPECT_FALSE(Shown(hud()));
  EXPECT_FALSE(hud()->isTimerRunning);
  EXPECT_TRUE(log_.Has(Level::Info, "Confetti VFX played"));
  EXPECT_TRUE(log_.Has(Level::Info, "WinUI shown"));
  EXPECT_TRUE(log_.Has(Level::Info, "CoinUI shown"));

  // The reward reads 40 from the first frame (no count-up through 2, 3 ...); it pops in larger and
  // settles at its size while the confetti is in the air.
  auto* rewardRect = w->ValueRewardText()->gameObject()->GetComponent<eng::RectTransform>();
  EXPECT_EQ(w->ValueRewardText()->text, "40");
  EXPECT_GT(rewardRect->localScale().x, 1.1f);
  EXPECT_GT(LiveConfetti(), 100) << "rain and both corner bursts";
  for (int frame = 0; frame < 60; ++frame) {
    Step(1);
    ASSERT_EQ(w->ValueRewardText()->text, "40") << "frame " << frame;
  }
  EXPECT_FLOAT_EQ(rewardRect->localScale().x, 1);
  EXPECT_GT(LiveConfetti(), 0);
  StepSeconds(5.0f);
  EXPECT_EQ(LiveConfetti(), 0) << "every piece fades away";
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear) << "nothing moves on without the player";
  EXPECT_EQ(gameManager()->coin, 100);
}

// The level number stops at the last level instead of overflowing: clearing it plays it again, and a
// stored number past it (a hand-edited save) is read as it.
TEST_F(WinScreenTest, TheLevelNumberStopsAtTheLastLevel) {
  constexpr int kLast = GameManager::kMaxLevel;
  struct Case {
    int stored;
    int playing;  // the level the game starts on
    int next;     // stored once it is cleared
  };
  for (const Case& c : {Case{kLast - 1, kLast - 1, kLast}, Case{kLast, kLast, kLast}, Case{INT_MAX, kLast, kLast}}) {
    SCOPED_TRACE(c.stored);
    SeedStore("CurrentLevel", c.stored);
    log_.Clear();
    StartGameScene();
    EXPECT_EQ(gameManager()->currentLevel, c.playing);
    if (c.stored > kLast) {
      EXPECT_TRUE(log_.HasContaining(Level::Warning, "past the last level 999999"));
    }
    win()->Init();
    EXPECT_EQ(win()->CurrentLevelText()->text, "Level " + std::to_string(c.playing));
    EXPECT_EQ(gameManager()->currentLevel, c.next);
    EXPECT_EQ(StoredInt("CurrentLevel"), c.next);
  }
}

// The three ways on, each with the default reward and with a scene reward of 25.
TEST_F(WinScreenTest, NextDoubleAndHomePayTheRightAmountAndGoTheRightWay) {
  enum class Way { Next, DoubleEarned, Home };
  struct Case {
    const char* name;
    Way way;
    int rewardCoin;
    int coinsAfter;
    GameState state;
  };
  const Case cases[] = {
      {"next", Way::Next, 40, 140, GameState::Play},
      {"double", Way::DoubleEarned, 40, 180, GameState::Play},
      {"home", Way::Home, 40, 100, GameState::Home},
      {"next 25", Way::Next, 25, 125, GameState::Play},
      {"double 25", Way::DoubleEarned, 25, 150, GameState::Play},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLevelSeven(100, c.rewardCoin);
    WinUI* w = win();
    StepSeconds(1.0f);
    EXPECT_EQ(w->ValueRewardText()->text, std::to_string(c.rewardCoin));
    EXPECT_EQ(w->RewardX2Text()->text, std::to_string(2 * c.rewardCoin));
    EXPECT_EQ(w->NextButtonRewardText()->text, std::to_string(c.rewardCoin));
    switch (c.way) {
      case Way::Next: TapScreen(CentreOf(w->NextBtn())); break;
      case Way::DoubleEarned: WatchDoubleToTheEnd(); break;
      case Way::Home: TapScreen(CentreOf(w->HomeBtn())); break;
    }
    EXPECT_EQ(gameManager()->coin, c.coinsAfter);
    EXPECT_EQ(StoredInt("Coin"), c.coinsAfter);
    EXPECT_EQ(gameManager()->GetState(), c.state);
    EXPECT_FALSE(Shown(w));
    EXPECT_EQ(StoredInt("CurrentLevel"), 8);
    if (c.state == GameState::Play) {
      ASSERT_NE(board()->GetLevelData(), nullptr);
      EXPECT_EQ(board()->GetLevelData()->name, "Eight");
      EXPECT_EQ(hud()->CurrentLevelText()->text, "Level 8");
      EXPECT_EQ(hud()->CurrentLife(), 3);
      EXPECT_TRUE(hud()->isTimerRunning);
      EXPECT_TRUE(Shown(hud()));
      EXPECT_FALSE(Shown(coins())) << "the purse hides during play";
    } else {
      EXPECT_EQ(board()->GetLevelData(), nullptr) << "home clears the board";
      EXPECT_TRUE(Shown(coins())) << "the purse stays for the home screen";
      EXPECT_FALSE(Shown(hud()));
      ASSERT_NE(registry()->HomeUI(), nullptr);
      EXPECT_TRUE(Shown(registry()->HomeUI()));
      EXPECT_EQ(registry()->HomeUI()->CurrentLevelText()->text, "Level 8") << "home offers the next level";
      // Playing from home starts the level already saved.
      gameManager()->StartGame();
      ASSERT_NE(board()->GetLevelData(), nullptr);
      EXPECT_EQ(board()->GetLevelData()->name, "Eight");
    }
  }
}

TEST_F(WinScreenTest, DoubleWithoutAReadyAdvertDoesNothingAndTheOtherButtonsStillWork) {
  ClearLevelSeven(100, 40, /*rewardedFills=*/false);
  WinUI* w = win();
  StepSeconds(2.0f);
  TapScreen(CentreOf(w->DoubleBtn()));
  StepSeconds(0.5f);
  EXPECT_EQ(gameManager()->coin, 100);
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
  EXPECT_TRUE(Shown(w));
  auto* look = dynamic_cast<eng::Image*>(w->DoubleBtn()->targetGraphic.get());
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->sprite, "UI/button_grey") << "the advert button shows that nothing is ready";
  TapScreen(CentreOf(w->NextBtn()));
  EXPECT_EQ(gameManager()->coin, 140);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  log_.MarkSeen(Level::Error, "Rewarded ad failed to load");
}

TEST_F(WinScreenTest, LeavingTheAdvertBeforeItsEndPaysNothingAndKeepsTheScreenOpen) {
  ClearLevelSeven();
  WinUI* w = win();
  ASSERT_TRUE(engine().StepUntil([] { return screens::RewardedAdReady(); }, 300));
  TapScreen(CentreOf(w->DoubleBtn()));
  ASSERT_TRUE(network().showing());
  StepSeconds(7.0f);
  ASSERT_TRUE(network().closeAvailable());
  network().CloseShowing();
  StepSeconds(20.0f);
  EXPECT_EQ(gameManager()->coin, 100);
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
  EXPECT_TRUE(Shown(w));
  // The next advertisement loads and this time it is watched to its end: twice the reward, level 8.
  WatchDoubleToTheEnd();
  EXPECT_EQ(gameManager()->coin, 180);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_EQ(board()->GetLevelData()->name, "Eight");
}

TEST_F(WinScreenTest, AWayOutIsTakenOnceAndALateAdvertRewardPaysNothing) {
  ClearLevelSeven();
  WinUI* w = win();
  // Two presses in quick succession: the screen stops taking input with the first.
  w->NextBtn()->Press();
  w->NextBtn()->Press();
  w->HomeBtn()->Press();
  EXPECT_EQ(gameManager()->coin, 140);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  // A reward that arrives after the player went on would pay the level again and rebuild level 8.
  w->EarnReward();
  EXPECT_EQ(gameManager()->coin, 140);
  EXPECT_TRUE(log_.HasContaining(Level::Warning, "not paid"));
  EXPECT_EQ(StoredInt("CurrentLevel"), 8);
}

TEST_F(WinScreenTest, TheGameGoesOnLevelAfterLevel) {
  for (int level = 1; level <= 3; ++level) WriteLevelFile(level, OneSnakeLevel("L" + std::to_string(level)));
  WriteLevelFile(4, OneSnakeLevel("L4"));
  StartGameScene();
  gameManager()->StartGame();
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    Step(1);
    board()->GetSnakes().at(0)->Run();
    ASSERT_TRUE(engine().StepUntil([&] { return gameManager()->GetState() == GameState::LevelClear; }, 600));
    EXPECT_EQ(win()->CurrentLevelText()->text, "Level " + std::to_string(level));
    StepSeconds(0.5f);
    TapScreen(CentreOf(win()->NextBtn()));
    ASSERT_EQ(gameManager()->GetState(), GameState::Play);
    EXPECT_EQ(board()->GetLevelData()->name, "L" + std::to_string(level + 1));
  }
  EXPECT_EQ(gameManager()->coin, 120);
  EXPECT_EQ(StoredInt("CurrentLevel"), 4);
}

TEST_F(WinScreenTest, MissingPiecesAreSkippedWithTheirWarnings) {
  StartGameScene();
  EXPECT_EQ(coins()->CoinValueText()->text, "0") << "an empty purse shows 0";
  WinUI* w = win();
  w->confettiVfx.reset();
  w->PlayConfettiVfx();
  EXPECT_TRUE(log_.Has(Level::Warning, "ConfettiVfx is null. Cannot play confetti effect."));
}

// The confetti itself: the rain starts above the top edge in the snake colours, falls no faster than
// paper does, spins and drifts, and every piece is gone by the end of its life.
TEST_F(WinScreenTest, ConfettiFallsSpinsAndFadesOut) {
  ClearLevelSeven();
  auto* rain = win()->ConfettiVfx()->GetComponent<eng::UiParticleSystem>();
  ASSERT_NE(rain, nullptr);
  ASSERT_EQ(rain->particles.size(), static_cast<size_t>(rain->burstCount));
  const auto before = rain->particles;
  rain->Advance(0.5f);
  ASSERT_EQ(rain->particles.size(), before.size());
  int spun = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const auto& p = rain->particles[i];
    EXPECT_LT(p.position.y, before[i].position.y) << "every piece falls";
    EXPECT_GE(p.velocity.y, -rain->terminalSpeed - 1e-3f);
    spun += p.angle != before[i].angle ? 1 : 0;
    EXPECT_NE(std::find(rain->colors.begin(), rain->colors.end(), p.color), rain->colors.end());
  }
  EXPECT_GT(spun, static_cast<int>(before.size()) * 9 / 10);
  rain->Advance(rain->lifetime * 1.2f);
  EXPECT_TRUE(rain->particles.empty());
}

// The confetti flies around the card, never across its texts and buttons ("Watch x2 = 80" must not read
// as "= 30"): with the pieces in the air, every pixel of the card is what it is without them, while the
// dim around the card does show them.
TEST_F(WinScreenTest, ConfettiNeverCoversTheCard) {
  ClearLevelSeven();
  testsupport::RenderProbe probe(engine());
  // What the card carries: the level, the reward and the two buttons (the card's rounded corners let
  // the dim, and what flies over it, show through).
  std::vector<eng::RectTransform*> parts;
  for (const char* path : {"Content/CurrentLevelText", "Content/Reward/Value", "Content/Reward/Button/NextBtn",
                           "Content/Reward/Button/DoubleBtn"})
    parts.push_back(win()->transform()->Find(path)->gameObject()->GetComponent<eng::RectTransform>());
  const auto onCard = [&](int x, int y) {
    for (eng::RectTransform* part : parts)
      if (part->screenRect().Contains({static_cast<float>(x), static_cast<float>(y)})) return true;
    return false;
  };
  auto* card = win()->transform()->Find("Content")->gameObject()->GetComponent<eng::RectTransform>();
  std::vector<eng::UiParticleSystem*> systems = win()->ConfettiVfx()->GetComponentsInChildren<eng::UiParticleSystem>();
  bool seenAround = false;
  for (float at : {0.2f, 0.4f, 0.8f, 1.4f}) {
    SCOPED_TRACE(at);
    StepSeconds(at - static_cast<float>(eng::Time::timeAsDouble() - clearedAt_));
    ASSERT_GT(LiveConfetti(), 0);
    ASSERT_TRUE(probe.Render());
    const eng::Rect r = card->screenRect();
    // Sampled pixels, each on the card's parts (1), around the card (2) or elsewhere (0).
    const auto where = [&](int x, int y) {
      if (onCard(x, y)) return 1;
      return r.Contains({static_cast<float>(x), static_cast<float>(y)}) ? 0 : 2;
    };
    std::vector<eng::Color> with;
    for (int y = 0; y < probe.height(); y += 3)
      for (int x = 0; x < probe.width(); x += 3) with.push_back(probe.Pixel(x, y));
    std::vector<std::vector<eng::UiParticleSystem::Particle>> kept;
    for (auto* system : systems) kept.push_back(std::exchange(system->particles, {}));
    engine().pacing().RequestRedraw();
    ASSERT_TRUE(probe.Render());
    size_t i = 0;
    int differentOnCard = 0;
    for (int y = 0; y < probe.height(); y += 3)
      for (int x = 0; x < probe.width(); x += 3, ++i) {
        const bool same = testsupport::ColorNear(with[i], probe.Pixel(x, y));
        // The card's art lets a faint tint of what is behind it through; a piece in front is its colour.
        const bool behind = testsupport::ColorNear(with[i], probe.Pixel(x, y), 0.1f);
        if (where(x, y) == 1 && !behind) ++differentOnCard;
        if (where(x, y) == 2 && !same) seenAround = true;
      }
    EXPECT_EQ(differentOnCard, 0) << "confetti drawn over the card's texts or buttons";
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->particles = std::move(kept[i]);
  }
  EXPECT_TRUE(seenAround) << "the confetti still shows around the card";
}

}  // namespace
