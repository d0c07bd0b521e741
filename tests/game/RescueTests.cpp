// The rescue popups and the failure screen on the real Game scene: prices and rewards, refusals, the
// 0.8 s shrink before every action, closing into the failure screen with its reason, presses handled
// once, and the restart.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "../GameSupport.h"
#include "Scripts/CoinUI.h"
#include "Scripts/GameUI.h"
#include "Scripts/LevelFailUI.h"
#include "Scripts/LifeOutUI.h"
#include "Scripts/MoreHintUI.h"
#include "Scripts/ScreenSupport.h"
#include "Scripts/SoundManager.h"
#include "Scripts/TimeOutUI.h"
#include "Scripts/ToastUI.h"
#include "engine/audio/AudioService.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

// The 65 second limit is what the restart test reads back as "01:05". The two arrows stand apart
// on the 5 by 5 board, one along row 2 and one up column 3.
constexpr const char* kLevel = R"({"size": {"x": 5, "y": 5}, "timeLimit": 65, "arrows": [
    {"nodes": [{"x":0,"y":2},{"x":1,"y":2}], "color": 1},
    {"nodes": [{"x":3,"y":1},{"x":3,"y":2},{"x":3,"y":3}], "color": 2}]})";

// Picks the popup in the helpers below, so that one test body can run over all three. The pointer
// helpers treat Hint as the fall-through case: a value added here would get the hint popup until
// they name it.
enum class Popup { Life, Time, Hint };

// Helpers that drive one level through the HUD and the three popups. Screens are looked up through
// the registry on each call and never kept, because several tests call StartLevelTwo more than
// once in one body.
class RescueTest : public GameSceneTest {
 protected:
  // Level 2 running with coins in the purse and an empty hint purse (the first-run grant already made).
  // The scene's ad network fills every rewarded request unless told that none is to be had.
  void StartLevelTwo(int coins, bool rewardedFills = true) {
    // The level file and the saved values are written before the scene starts, so that they are in
    // place when it first reads them.
    WriteLevelFile(2, kLevel);
    SeedStore("Coin", coins);
    SeedStore("HasPlayedBefore", 1);
    SeedStore("Hint", 0);
    // SetFailure takes whether loading should fail, hence the negation: rewardedFills false makes
    // rewarded loads fail.
    StartGameScene([&] { network().SetFailure(eng::ads::Failure::RewardedLoad, !rewardedFills); });
    StartLevel(2);
    Step(1);
  }
  // Opens a popup the way the HUD does.
  void Open(Popup popup) {
    switch (popup) {
      case Popup::Life:
        // Three losses use up the lives the level starts with, leaving CurrentLife at 0.
        for (int i = 0; i < 3; ++i) hud()->DecreaseLife();
        break;
      case Popup::Time:
        // Cuts the countdown to one second and runs just past it: 1.05 s is 63 frames, three more
        // than the 60 that one second takes.
        hud()->remainingTime = 1;
        StepSeconds(1.05f);
        break;
      case Popup::Hint: hud()->OnHintButtonClicked(); break;
    }
    Step(1);
  }
  static eng::ads::SimulatedAdNetwork& network() { return eng::ads::SimulatedAdNetwork::Get(); }
  // Waits until a rewarded advertisement has loaded.
  void WaitForRewardedAd() {
    // Gives the load at most 300 frames, five seconds of play. ASSERT macros return from the
    // function they stand in, so a helper that uses them must return void.
    ASSERT_TRUE(engine().StepUntil([] { return screens::RewardedAdReady(); }, 300));
    Step(1);
  }
  // Sounds are made off the first frame's path; waits until the bank is there.
  void WaitForSounds() {
    // The instance is tested before its clip because it can still be null here. loseClip stands
    // for the bank, being the sound the tests count.
    const auto ready = [] { return SoundManager::Instance && SoundManager::Instance->loseClip; };
    // Frames can be stepped faster than real time passes, so each is paired with a real 5 ms
    // sleep. The 2000 frames at most are about 33 s of play, which leaves the level's 65 s
    // countdown unfinished.
    for (int i = 0; i < 2000 && !ready(); ++i) {
      Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ready());
  }
  // Counts plays by clip name and only one-shots, so a looping sound never adds to the number. The
  // clip must not be null, since its name is read; call WaitForSounds first.
  int Played(const eng::AudioClipPtr& clip) const {
    int n = 0;
    for (const auto& r : engine_->services().Get<eng::AudioService>().playLog())
      n += r.oneShot && r.clip == clip->name();
    return n;
  }
  UIManager* registry() const { return gameManager()->GetUIManager(); }
  GameUI* hud() const { return registry()->GameUI(); }
  LifeOutUI* lifeOut() const { return registry()->LifeOutUI(); }
  TimeOutUI* timeOut() const { return registry()->TimeOutUI(); }
  MoreHintUI* moreHint() const { return registry()->MoreHintUI(); }
  LevelFailUI* levelFail() const { return registry()->LevelFailUI(); }
  // Returns the shared base, which is enough for checks on the canvas group and the game object.
  BasePopup* PopupOf(Popup p) const {
    if (p == Popup::Life) return lifeOut();
    if (p == Popup::Time) return timeOut();
    return moreHint();
  }
  eng::Button* CoinBtn(Popup p) const {
    if (p == Popup::Life) return lifeOut()->CoinBtn();
    if (p == Popup::Time) return timeOut()->CoinBtn();
    return moreHint()->CoinBtn();
  }
  eng::Button* AdBtn(Popup p) const {
    if (p == Popup::Life) return lifeOut()->AdBtn();
    if (p == Popup::Time) return timeOut()->AdBtn();
    return moreHint()->AdBtn();
  }
  eng::Button* CloseBtn(Popup p) const {
    if (p == Popup::Life) return lifeOut()->CloseBtn();
    if (p == Popup::Time) return timeOut()->CloseBtn();
    return moreHint()->CloseBtn();
  }
  // What a rewarded advertisement calls back when it arrives after its popup has closed.
  void EarnReward(Popup p) {
    if (p == Popup::Life) lifeOut()->EarnReward();
    if (p == Popup::Time) timeOut()->EarnReward();
    if (p == Popup::Hint) moreHint()->EarnReward();
  }
  // Unlike the overload that opens a popup, this one asks whether a screen takes presses. Hide
  // clears interactable at once while opacity and scale are still animating, so a popup that is
  // shrinking but visible already counts as closed.
  static bool Open(const BasePanel* panel) { return panel->canvasGroup->interactable; }
  std::string Timer() const { return hud()->TimerText()->text; }
  // Turns seconds into whole frames at 60 a second, rounding to the nearest: 0.7 s gives 42 and
  // 0.15 s gives 9. Together they make 51, just past the 48 frames of the 0.8 s shrink.
  void StepSeconds(float s) { Step(static_cast<int>(s * 60 + 0.5f)); }
};

TEST_F(RescueTest, EachPopupOpensWithTheCoinCounterAndItsStateAndLogLine) {
  const std::tuple<Popup, GameState, const char*> cases[] = {
      {Popup::Life, GameState::LifeOut, "LifeOutUI shown"},
      {Popup::Time, GameState::TimeOut, "TimeOutUI shown"},
      {Popup::Hint, GameState::Pause, "MoreHintUI shown"}};
  for (const auto& [popup, state, line] : cases) {
    SCOPED_TRACE(line);
    StartLevelTwo(120);
    Open(popup);
    EXPECT_EQ(gameManager()->GetState(), state);
    EXPECT_TRUE(Open(PopupOf(popup)));
    EXPECT_TRUE(log_.Has(Level::Info, line));
    EXPECT_TRUE(Open(registry()->CoinUI())) << "the purse shows while the player decides";
    EXPECT_EQ(registry()->CoinUI()->CoinValueText()->text, "120");
    // The countdown stands still under all three popups, whichever state the game is in.
    EXPECT_FALSE(hud()->isTimerRunning);
  }
}

// The coin offer with exactly enough coins and with one coin short.
TEST_F(RescueTest, CoinOffersCost300AndRefuseWithAToastBelowThat) {
  // The refusal line is used both ways: it must be in the log after a refusal and absent after a
  // purchase. The toast text is read only for a refusal, so it is empty in the rows that buy.
  struct Case {
    Popup popup;
    int coins;
    bool bought;
    const char* refusal;  // the log line when refused
    Level refusalLevel;
    const char* toast;    // the message the toast shows when refused
  };
  // Each popup is tried on both sides of the price, 300 and 299. The time popup differs from the
  // others: its refusal is a warning, and its log line and toast do not share their wording.
  const Case cases[] = {
      {Popup::Life, 300, true, "Not enough coins to add lives!", Level::Info, ""},
      {Popup::Life, 299, false, "Not enough coins to add lives!", Level::Info, "Not enough coins to add lives!"},
      {Popup::Time, 300, true, "Not enough coin! Need 300 coins.", Level::Warning, ""},
      {Popup::Time, 299, false, "Not enough coin! Need 300 coins.", Level::Warning, "Not enough coins to add time!"},
      {Popup::Hint, 300, true, "Not enough coins to buy hints!", Level::Info, ""},
      {Popup::Hint, 299, false, "Not enough coins to buy hints!", Level::Info, "Not enough coins to buy hints!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.refusal) + " " + std::to_string(c.coins));
    StartLevelTwo(c.coins);
    Open(c.popup);
    const GameState opened = gameManager()->GetState();
    // No frame is stepped between the press and the checks that follow, so payment, reward and
    // toast must all happen within the press itself.
    CoinBtn(c.popup)->Press();
    ToastUI* toast = registry()->ToastUI();
    ASSERT_NE(toast, nullptr);
    if (!c.bought) {
      EXPECT_TRUE(log_.Has(c.refusalLevel, c.refusal));
      EXPECT_TRUE(toast->canvasGroup->interactable) << "the refusal toast pops up";
      EXPECT_EQ(toast->MessageText()->text, c.toast);
      // A second is longer than the 0.8 s shrink, so a popup that had begun to close, or a late
      // charge, would show in the checks below.
      StepSeconds(1.0f);
      EXPECT_EQ(gameManager()->coin, 299);
      EXPECT_EQ(StoredInt("Coin"), 299);
      EXPECT_EQ(gameManager()->GetState(), opened);
      EXPECT_TRUE(Open(PopupOf(c.popup))) << "the popup stays open and usable";
      continue;
    }
    EXPECT_EQ(gameManager()->coin, 0);
    EXPECT_EQ(StoredInt("Coin"), 0);
    EXPECT_FALSE(toast->canvasGroup->interactable) << "no refusal";
    EXPECT_FALSE(log_.Has(c.refusalLevel, c.refusal));
    EXPECT_FALSE(Open(PopupOf(c.popup))) << "input stops at once";
    switch (c.popup) {
      case Popup::Life:
        EXPECT_EQ(hud()->CurrentLife(), 3);
        EXPECT_TRUE(log_.Has(Level::Info, "Lives added using coins."));
        break;
      case Popup::Time:
        // The popup opened with no time left, so the timer shows just the 45 seconds bought. It is
        // read before any frame can count it down.
        EXPECT_EQ(Timer(), "00:45");
        EXPECT_TRUE(hud()->isTimerRunning) << "the countdown goes on while the popup shrinks";
        break;
      case Popup::Hint:
        EXPECT_EQ(gameManager()->hint, 3);
        EXPECT_EQ(StoredInt("Hint"), 3);
        EXPECT_EQ(hud()->CountText()->text, "3");
        EXPECT_TRUE(log_.Has(Level::Info, "Hints added using coins."));
        break;
    }
    // 42 frames stop short of the shrink's 48, and the 9 that follow go past it, which pins the
    // return to play to the end of the shrink.
    StepSeconds(0.7f);
    EXPECT_EQ(gameManager()->GetState(), opened) << "play resumes only when the shrink is over";
    StepSeconds(0.15f);
    EXPECT_EQ(gameManager()->GetState(), GameState::Play);
    EXPECT_TRUE(hud()->isTimerRunning);
    EXPECT_FALSE(Open(registry()->CoinUI()));
  }
}

TEST_F(RescueTest, AdvertRewardsGiveTheSmallerRescueWhenWatchedToTheEnd) {
  for (Popup popup : {Popup::Life, Popup::Time, Popup::Hint}) {
    StartLevelTwo(50);
    // The advertisement is loaded before the popup opens, so that the button can show its ready
    // look.
    WaitForRewardedAd();
    Open(popup);
    const GameState opened = gameManager()->GetState();
    // The target graphic is held as a more general type; the cast gives null if it is not an
    // image, which the next line catches.
    auto* look = dynamic_cast<eng::Image*>(AdBtn(popup)->targetGraphic.get());
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->sprite, "UI/button_blue") << "the advert button shows that one is ready";
    AdBtn(popup)->Press();
    ASSERT_TRUE(network().showing()) << "the rewarded advertisement plays";
    StepSeconds(10.0f);
    EXPECT_TRUE(Open(PopupOf(popup))) << "the popup waits while the advertisement plays";
    // The reward arrives when the advertisement has run to its end; the popup starts to hide then.
    ASSERT_TRUE(engine().StepUntil([&] { return !Open(PopupOf(popup)); }, 6 * 60));
    // The stepping stopped on the first frame the popup refused input, so the reward must already
    // be there on that frame.
    switch (popup) {
      case Popup::Life:
        EXPECT_EQ(hud()->CurrentLife(), 1);
        EXPECT_TRUE(hud()->isTimerRunning) << "time was left, so the countdown restarts at once";
        EXPECT_TRUE(log_.Has(Level::Info, "Simulating ad watch and adding 1 life."));
        break;
      case Popup::Time:
        EXPECT_EQ(Timer(), "00:15");
        EXPECT_TRUE(hud()->isTimerRunning);
        break;
      case Popup::Hint:
        EXPECT_EQ(gameManager()->hint, 1);
        EXPECT_EQ(StoredInt("Hint"), 1);
        EXPECT_EQ(hud()->CountText()->text, "1");
        EXPECT_TRUE(log_.Has(Level::Info, "Simulating ad watch and adding 1 hint."));
        break;
    }
    EXPECT_EQ(gameManager()->coin, 50) << "an advertisement costs nothing";
    // The reward is in, but the state changes only after the shrink, as with a purchase.
    EXPECT_EQ(gameManager()->GetState(), opened);
    network().CloseShowing();
    StepSeconds(0.85f);
    EXPECT_EQ(gameManager()->GetState(), GameState::Play);
    // A second reward for a popup that has closed grants nothing more.
    EarnReward(popup);
    EXPECT_TRUE(log_.HasContaining(Level::Warning, "not granted"));
    // Lives and hints can be compared again as plain counts. The time reward has been counting
    // down since, so for it only the warning is checked.
    if (popup == Popup::Life) {
      EXPECT_EQ(hud()->CurrentLife(), 1);
    }
    if (popup == Popup::Hint) {
      EXPECT_EQ(gameManager()->hint, 1);
    }
  }
}

// No advertisement to be had, or one left before its end: nothing is granted, the popup stays open, and
// its coin button still works.
TEST_F(RescueTest, AdvertNotReadyOrLeftEarlyGivesNothingAndTheOthersStillWork) {
  for (bool fills : {false, true}) {
    SCOPED_TRACE(fills ? "left early" : "none loaded");
    StartLevelTwo(300, fills);
    // Gives the load time to finish or fail before the popup opens.
    StepSeconds(2.0f);
    Open(Popup::Life);
    auto* look = dynamic_cast<eng::Image*>(AdBtn(Popup::Life)->targetGraphic.get());
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->sprite, fills ? "UI/button_blue" : "UI/button_grey");
    AdBtn(Popup::Life)->Press();
    EXPECT_EQ(network().showing().has_value(), fills);
    if (fills) {
      // Seven seconds in, the advertisement can be closed but has not paid out: the test above
      // still finds its popup waiting after ten.
      StepSeconds(7.0f);
      ASSERT_TRUE(network().closeAvailable());
      network().CloseShowing();
    }
    // Longer than the 16 seconds within which the test above expects a reward, so one that came
    // late would be caught here.
    StepSeconds(20.0f);
    EXPECT_EQ(gameManager()->GetState(), GameState::LifeOut);
    EXPECT_EQ(hud()->CurrentLife(), 0);
    EXPECT_TRUE(Open(lifeOut()));
    EXPECT_FALSE(log_.HasContaining(Level::Info, "Simulating ad watch"));
    CoinBtn(Popup::Life)->Press();
    EXPECT_EQ(hud()->CurrentLife(), 3);
    // The failed load logs an error, which this case expects.
    if (!fills) log_.MarkSeen(Level::Error, "Rewarded ad failed to load");
  }
}

TEST_F(RescueTest, ClosingFailsTheLevelAfterTheShrinkWithTheRightReason) {
  for (Popup popup : {Popup::Life, Popup::Time}) {
    StartLevelTwo(0);
    // Has to come before the loseClip counts below, which read the clip's name.
    WaitForSounds();
    Open(popup);
    const GameState opened = gameManager()->GetState();
    StepSeconds(1.0f);  // the popup fully up
    CloseBtn(popup)->Press();
    // The failure screen's dim comes in as the popup leaves: no frame shows the bare board between.
    for (int frame = 0; frame < 42; ++frame) {
      const float leaving = PopupOf(popup)->canvasGroup->alpha;
      const float coming = levelFail()->canvasGroup->alpha;
      // The joint opacity of two layers laid over each other. With both at 0.5 it is 1 - 0.5 * 0.5
      // = 0.75, which passes; with both at 0.4 it is 0.64, which fails.
      ASSERT_GE(1 - (1 - leaving) * (1 - coming), 0.7f) << "frame " << frame;
      Step(1);
    }
    EXPECT_EQ(gameManager()->GetState(), opened) << "nothing fails before the popup has shrunk";
    // The failure screen is already fading in by now but takes no presses until the level has
    // really failed.
    EXPECT_FALSE(Open(levelFail()));
    EXPECT_EQ(Played(SoundManager::Instance->loseClip), 0);
    StepSeconds(0.15f);
    EXPECT_EQ(gameManager()->GetState(), GameState::GameOver);
    EXPECT_EQ(Played(SoundManager::Instance->loseClip), 1);
    EXPECT_TRUE(Open(levelFail()));
    const bool outOfTime = popup == Popup::Time;
    EXPECT_EQ(levelFail()->OutOfTime()->activeSelf(), outOfTime);
    EXPECT_EQ(levelFail()->OutOfHeart()->activeSelf(), !outOfTime);
    // One word for one thing: the popup and the failure screen both say lives.
    const auto textOf = [](eng::GameObject* go, const char* child) {
      return go->transform()->Find(child)->gameObject()->GetComponent<eng::Text>()->text;
    };
    EXPECT_EQ(textOf(levelFail()->OutOfHeart(), "Text"), "Out of lives");
    EXPECT_EQ(textOf(levelFail()->OutOfTime(), "Text"), "Out of time");
    EXPECT_EQ(textOf(PopupOf(popup)->gameObject(), "Content/Board/Title"), outOfTime ? "Out of time" : "Out of lives");
    if (!outOfTime) {
      EXPECT_TRUE(log_.Has(Level::Info, "LevelFailUI shown in OutOfHeart mode."));
    }
    EXPECT_FALSE(Open(registry()->CoinUI()));
  }
}

TEST_F(RescueTest, ClosingTheBuyHintsPopupResumesPlayForFree) {
  StartLevelTwo(500);
  Open(Popup::Hint);
  CloseBtn(Popup::Hint)->Press();
  StepSeconds(0.85f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_EQ(gameManager()->coin, 500);
  EXPECT_EQ(gameManager()->hint, 0);
  EXPECT_TRUE(hud()->isTimerRunning);
  EXPECT_TRUE(log_.Has(Level::Info, "MoreHintUI Close button clicked!"));
}

TEST_F(RescueTest, TwoQuickPressesAreHandledOnce) {
  // 600 coins would pay for two rescues, so the 300 left at the end prove that the second press
  // bought nothing, not that it could not be paid for.
  StartLevelTwo(600);
  Open(Popup::Life);
  CoinBtn(Popup::Life)->Press();
  CloseBtn(Popup::Life)->Press();
  CoinBtn(Popup::Life)->Press();
  // Past the shrink, when a close action still waiting would have run and failed the level.
  StepSeconds(1.0f);
  EXPECT_EQ(gameManager()->coin, 300) << "paid once";
  EXPECT_EQ(gameManager()->GetState(), GameState::Play) << "the close never ran";
  EXPECT_EQ(log_.Count("LifeOutUI Close button clicked!"), 0);
}

TEST_F(RescueTest, RestartFromTheFailureScreenGivesThreeLivesAndTheFullTime) {
  StartLevelTwo(300);
  // Uses up some of the countdown first, so that "01:05" below can only come from a reset.
  StepSeconds(3.0f);
  Open(Popup::Life);
  CloseBtn(Popup::Life)->Press();
  StepSeconds(0.9f);
  ASSERT_EQ(gameManager()->GetState(), GameState::GameOver);
  levelFail()->RestartBtn()->Press();
  // Pressed again with no frame between, so the first press must close the screen to input at
  // once.
  levelFail()->RestartBtn()->Press();
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_EQ(hud()->CurrentLife(), 3);
  EXPECT_EQ(Timer(), "01:05");
  EXPECT_EQ(gameManager()->coin, 300) << "coins stay as they are";
  EXPECT_EQ(log_.Count("Board cleaned"), 1) << "the second press found the screen closed";
  // Lets any animation still running finish, to show that the failure screen does not come back.
  StepSeconds(1.0f);
  EXPECT_FALSE(Open(levelFail()));
}

}  // namespace
