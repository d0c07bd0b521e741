// The home screen, the settings and pause popup and the first-level tutorial: the road labels, start-up
// and the play button, both popup modes with their timer, state and click rules, the switches, the
// privacy and rate addresses, the tutorial's show and hide, and the touch layout of every button.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "../GameSupport.h"
#include "Scripts/BoardManager.h"
#include "Scripts/CoinUI.h"
#include "Scripts/GameManager.h"
#include "Scripts/GameUI.h"
#include "Scripts/HomeUI.h"
#include "Scripts/PauseSettingUI.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/SoundManager.h"
#include "Scripts/TutorialPanel.h"
#include "Scripts/UIManager.h"
#include "engine/audio/AudioService.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "Scripts/SnakeBodySegment.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIService.h"
#include "engine/services/Application.h"
#include "engine/services/Lifecycle.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"
#include "scenes/PauseSettingLayout.h"
#include "scenes/UiBuild.h"

using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

class HomeTest : public GameSceneTest {
 protected:
  UIManager* registry() const { return gameManager()->GetUIManager(); }
  HomeUI* home() const { return registry()->HomeUI(); }
  PauseSettingUI* popup() const { return registry()->PauseSettingUI(); }
  GameUI* hud() const { return registry()->GameUI(); }
  void StepSeconds(float s) { Step(static_cast<int>(s * 60 + 0.5f)); }
  // The scene's sounds arrive from a background build a few frames after the start.
  void WaitForSounds() {
    const auto ready = [] { return SoundManager::Instance && SoundManager::Instance->buttonClickClip; };
    for (int i = 0; i < 2000 && !ready(); ++i) {
      Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(SoundManager::Instance && SoundManager::Instance->buttonClickClip);
  }
  int Clicks() const {
    int n = 0;
    const std::string& name = SoundManager::Instance->buttonClickClip->name();
    for (const auto& r : engine_->services().Get<eng::AudioService>().playLog()) n += r.oneShot && r.clip == name;
    return n;
  }
  // Home shown, then the play button pressed as a player would (after the home screen's fade-in).
  void PlayFromHome() {
    StepSeconds(0.4f);
    home()->PlayBtn()->Press();
    Step(1);
  }
  float CanvasScale() const {
    return home()->transform()->parent()->gameObject()->GetComponent<eng::Canvas>()->scaleFactor();
  }
  void OpenPause() {
    hud()->pauseBtn->Press();
    StepSeconds(1.0f);
  }
};

TEST_F(HomeTest, StartUpShowsHomeWithTheStoredLevelOnThePlayButtonAndTheRoad) {
  SeedStore("CurrentLevel", 7);
  StartGameScene();
  ASSERT_NE(home(), nullptr);
  EXPECT_TRUE(log_.Has(Level::Info, "HomeUI shown"));
  EXPECT_FALSE(log_.HasContaining(Level::Warning, "Cannot show HomeUI"));
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
  EXPECT_EQ(home()->CurrentLevelText()->text, "Level 7");
  ASSERT_GE(home()->LevelTexts().size(), 5u);
  for (size_t i = 0; i < home()->LevelTexts().size(); ++i)
    EXPECT_EQ(home()->LevelTexts()[i]->text, std::to_string(7 + i)) << "road node " << i;
  StepSeconds(0.4f);
  EXPECT_EQ(home()->canvasGroup->alpha, 1);
  EXPECT_TRUE(home()->canvasGroup->blocksRaycasts);
  // The hidden popup and tutorial take no taps and show nothing.
  EXPECT_FALSE(popup()->canvasGroup->blocksRaycasts);
  EXPECT_EQ(popup()->canvasGroup->alpha, 0);
  EXPECT_FALSE(registry()->TutorialPanel()->canvasGroup->blocksRaycasts);

  PlayFromHome();
  log_.MarkSeen(Level::Error, "Level file not found: JsonLevels/lv7.json");  // a generated level here
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_TRUE(log_.Has(Level::Info, "HomeUI hidden"));
  EXPECT_FALSE(home()->canvasGroup->blocksRaycasts);
  EXPECT_EQ(board()->GetSnakes().size(), static_cast<size_t>(board()->GetTotalSnakeCount()));
}

// The current level's node on the road is a way in as well, tapped as a finger would; the locked node
// after it is not.
TEST_F(HomeTest, TheCurrentLevelsNodeStartsItLikeThePlayButton) {
  SeedStore("CurrentLevel", 2);
  StartGameScene();
  StepSeconds(0.4f);
  const auto centreOf = [&](const char* node) {
    eng::UIService::Get().Layout();
    eng::Transform* t = home()->transform()->Find(
        (std::string("Content/Screens/HomeScreen/SagaRoad/Scroll View/Viewport/Content/Saga/") + node).c_str());
    return t->gameObject()->GetComponent<eng::RectTransform>()->screenRect().center();
  };
  TapScreen(centreOf("Node1"));
  StepSeconds(0.2f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Home) << "a locked level's node starts nothing";
  ASSERT_NE(home()->CurrentNodeBtn(), nullptr);
  TapScreen(centreOf("Node0"));
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_EQ(gameManager()->currentLevel, 2);
  EXPECT_TRUE(log_.Has(Level::Info, "HomeUI hidden"));
  log_.MarkSeen(Level::Error, "Level file not found");
}

// A road holder of the given children under a bare home screen, each child "Node..." with or without the
// "Node/levelText" label.
struct RoadChild {
  const char* name;
  bool label;
};

TEST_F(HomeTest, RoadLabelsCountFromTheCurrentLevelAndSkipChildrenThatDoNotFit) {
  StartGameScene();
  gameManager()->currentLevel = 7;
  const RoadChild children[] = {{"Node1", true},  {"Decor", true},  {"Node2", false}, {"Node3", true},
                                {"NodeX", true},  {"Node5", true},  {"Node6", true}};
  eng::GameObject* canvas = ui::MakeCanvas(engine(), "TestCanvas");
  engine().tree().BeginBuild();
  eng::GameObject* root = ui::MakePanel(canvas, "Home");
  eng::GameObject* saga = root;
  for (const char* part : {"Content", "Screens", "HomeScreen", "SagaRoad", "Scroll View", "Viewport", "Content", "Saga"})
    saga = ui::MakeRect(saga, part, ui::Anchor::Stretch, {0, 0});
  std::vector<eng::Text*> labels;
  for (const RoadChild& c : children) {
    eng::GameObject* child = ui::MakeRect(saga, c.name, ui::Anchor::Center, {100, 100});
    eng::GameObject* node = ui::MakeRect(child, "Node", ui::Anchor::Stretch, {0, 0});
    labels.push_back(c.label ? ui::MakeText(node, "levelText", "?", 40, ui::Colors::White) : nullptr);
  }
  auto* screen = root->AddComponent<HomeUI>();
  engine().tree().EndBuild();
  screen->UpdateLevelTexts();
  // Road order: Node1, Node3, NodeX, Node5, Node6 (five nodes) -> 7, 8, 9, 10, 11.
  ASSERT_EQ(screen->LevelTexts().size(), 5u);
  EXPECT_EQ(labels[0]->text, "7");
  EXPECT_EQ(labels[1]->text, "?") << "not named Node...";
  EXPECT_EQ(labels[3]->text, "8");
  EXPECT_EQ(labels[4]->text, "9");
  EXPECT_EQ(labels[5]->text, "10");
  EXPECT_EQ(labels[6]->text, "11");
  // No play button here: the level text is skipped without complaint.
  EXPECT_EQ(screen->CurrentLevelText(), nullptr);
}

TEST_F(HomeTest, WithoutAGameManagerTheHomeScreenWarnsAndDoesNothing) {
  engine().tree().BeginBuild();
  eng::GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
  auto* screen = ui::MakePanel(canvas, "Home")->AddComponent<HomeUI>();
  engine().tree().EndBuild();
  screen->UpdateLevelTexts();
  screen->OnPlayButtonClicked();
  screen->OnSettingButtonClicked();  // no registry: nothing at all
  EXPECT_TRUE(log_.Has(Level::Warning, "GameManager.Instance is null. Cannot update level texts."));
  EXPECT_TRUE(log_.Has(Level::Warning, "GameManager.Instance is null. Cannot start game."));
}

TEST_F(HomeTest, SettingsFromHomeLeavesTheStateAndCloseHidesThePopup) {
  StartGameScene();
  WaitForSounds();
  StepSeconds(0.4f);
  const int before = Clicks();
  home()->SettingBtn()->Press();
  StepSeconds(1.0f);
  EXPECT_EQ(Clicks(), before + 1);
  EXPECT_FALSE(popup()->IsPauseMode());
  EXPECT_EQ(popup()->titleText->text, "Settings");
  EXPECT_TRUE(popup()->settingButtonGroup->activeSelf());
  EXPECT_FALSE(popup()->pauseButtonGroup->activeSelf());
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
  EXPECT_EQ(popup()->canvasGroup->alpha, 1);
  // The popup's dim takes the taps now: the home screen behind it cannot be pressed through it.
  const eng::Vector2 playCentre = home()->PlayBtn()->GetComponent<eng::RectTransform>()->screenRect().center();
  eng::Graphic* top = engine().services().Get<eng::UIService>().Raycast(playCentre);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->gameObject()->name(), "Dim");

  popup()->CloseBtn()->Press();
  StepSeconds(1.0f);
  EXPECT_EQ(Clicks(), before + 2) << "settings mode: one click, no resume";
  EXPECT_EQ(popup()->canvasGroup->alpha, 0);
  EXPECT_FALSE(popup()->canvasGroup->blocksRaycasts);
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
}

// A level asked for from outside the frame (the browser page's hook) starts as the test keys start one:
// in the game's next Update, with open screens closed, whether the settings are open or shrinking.
TEST_F(HomeTest, AQueuedTestLevelStartsInTheNextUpdateAndClosesOpenScreens) {
  StartGameScene();
  StepSeconds(0.4f);
  for (bool closing : {false, true}) {
    home()->SettingBtn()->Press();
    StepSeconds(1.0f);
    ASSERT_TRUE(popup()->canvasGroup->blocksRaycasts);
    if (closing) {
      popup()->CloseBtn()->Press();
      StepSeconds(0.3f);  // the popup still shrinking
    }
    const int level = closing ? 3 : 2;
    gameManager()->QueueTestLevel(level);
    EXPECT_EQ(gameManager()->GetState(), GameState::Home) << "nothing happens before the frame";
    Step(1);
    EXPECT_EQ(gameManager()->GetState(), GameState::Play);
    EXPECT_EQ(gameManager()->GetCurrentLevel(), level);
    EXPECT_TRUE(gameManager()->isTestLevel);
    EXPECT_FALSE(popup()->canvasGroup->blocksRaycasts);
    EXPECT_EQ(board()->GetSnakes().size(), static_cast<size_t>(board()->GetTotalSnakeCount()));
    StepSeconds(1.0f);
    EXPECT_EQ(popup()->canvasGroup->alpha, 0);
    EXPECT_EQ(StoredInt("CurrentLevel").value_or(1), 1) << "test levels are not saved";
    // Back home for the next round.
    OpenPause();
    popup()->quitGameBtn->Press();
    StepSeconds(1.0f);
    ASSERT_EQ(gameManager()->GetState(), GameState::Home);
  }
}

TEST_F(HomeTest, PauseStopsTheCountdownAndResumeRestartsItBeforeTheStateReturnsToPlay) {
  StartGameScene();
  PlayFromHome();
  StepSeconds(2.2f);
  const int timeLeft = hud()->remainingTime;
  OpenPause();
  EXPECT_TRUE(popup()->IsPauseMode());
  EXPECT_EQ(popup()->titleText->text, "Pause");
  EXPECT_FALSE(popup()->settingButtonGroup->activeSelf());
  EXPECT_TRUE(popup()->pauseButtonGroup->activeSelf());
  EXPECT_TRUE(log_.Has(Level::Info, "Timer paused in Pause mode"));
  EXPECT_EQ(gameManager()->GetState(), GameState::Pause);
  EXPECT_FALSE(hud()->isTimerRunning);
  StepSeconds(3.0f);
  EXPECT_EQ(hud()->remainingTime, timeLeft) << "the countdown stands while paused";

  popup()->ResumeBtn()->Press();
  EXPECT_TRUE(log_.Has(Level::Info, "Timer resumed from Pause mode"));
  EXPECT_TRUE(hud()->isTimerRunning);
  StepSeconds(0.5f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Pause) << "the state follows the 0.8 s shrink";
  StepSeconds(0.4f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
}

// The game put away in the middle of a level (a phone's browser tab hidden): at once, outside any frame,
// the level pauses as the pause button pauses it, without its click, and the store is written, the
// unflushed advert counter too. Brought back, the pause popup stands open and the countdown waits.
TEST_F(HomeTest, PutAwayDuringALevelPausesItAsThePauseButtonDoesAndSavesTheStore) {
  StartGameScene();
  WaitForSounds();
  PlayFromHome();
  StepSeconds(2.2f);
  ASSERT_EQ(gameManager()->GetState(), GameState::Play);
  const int timeLeft = hud()->remainingTime;
  const int clicks = Clicks();
  engine_->store().SetInt("ShowAds", 2);  // written without a save, as the advert counter is
  ASSERT_FALSE(StoredInt("ShowAds").has_value());
  auto& lifecycle = engine_->services().Get<eng::LifecycleService>();

  lifecycle.SetHidden(true);
  EXPECT_EQ(gameManager()->GetState(), GameState::Pause);
  EXPECT_TRUE(popup()->IsPauseMode());
  EXPECT_FALSE(hud()->isTimerRunning);
  EXPECT_TRUE(log_.Has(Level::Info, "Level paused while the game is away"));
  EXPECT_EQ(StoredInt("ShowAds"), 2) << "the store is on disk before the page can be closed";
  EXPECT_EQ(Clicks(), clicks) << "no button was pressed";

  lifecycle.SetHidden(false);
  StepSeconds(3.0f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Pause);
  EXPECT_EQ(popup()->canvasGroup->alpha, 1) << "the pause popup is what the player comes back to";
  EXPECT_TRUE(popup()->canvasGroup->blocksRaycasts);
  EXPECT_EQ(hud()->remainingTime, timeLeft);
  popup()->ResumeBtn()->Press();
  StepSeconds(1.0f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_TRUE(hud()->isTimerRunning);
}

// Away outside a level being played: home, or the buy-hints popup already pausing the level. The state
// stays, the pause popup does not open over anything, and the store is still written.
TEST_F(HomeTest, PutAwayOutsidePlayLeavesTheScreensAsTheyAre) {
  SeedStore("HasPlayedBefore", 1);  // no first-run hints: the purse is empty
  for (bool inLevel : {false, true}) {
    SCOPED_TRACE(inLevel ? "buy-hints popup" : "home");
    StartGameScene();
    if (inLevel) {
      PlayFromHome();
      hud()->OnHintButtonClicked();
      StepSeconds(1.0f);
      ASSERT_EQ(gameManager()->GetState(), GameState::Pause);
    } else {
      StepSeconds(0.5f);
      ASSERT_EQ(gameManager()->GetState(), GameState::Home);
    }
    const GameState before = gameManager()->GetState();
    engine_->store().SetInt("ShowAds", inLevel ? 1 : 2);
    auto& lifecycle = engine_->services().Get<eng::LifecycleService>();
    lifecycle.SetHidden(true);
    lifecycle.SetHidden(false);
    StepSeconds(1.0f);
    EXPECT_EQ(gameManager()->GetState(), before);
    EXPECT_EQ(popup()->canvasGroup->alpha, 0);
    EXPECT_FALSE(log_.Has(Level::Info, "Level paused while the game is away"));
    EXPECT_EQ(StoredInt("ShowAds"), inLevel ? 1 : 2);
  }
}

TEST_F(HomeTest, ResumeWithNoTimeLeftKeepsTheCountdownStoppedButStillLogs) {
  StartGameScene();
  PlayFromHome();
  OpenPause();
  hud()->remainingTime = 0;
  popup()->ResumeBtn()->Press();
  EXPECT_TRUE(log_.Has(Level::Info, "Timer resumed from Pause mode"));
  EXPECT_FALSE(hud()->isTimerRunning);
  StepSeconds(1.0f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_FALSE(hud()->isTimerRunning);
}

TEST_F(HomeTest, CloseInPauseModeIsResumeWithTheClickTwice) {
  StartGameScene();
  WaitForSounds();
  PlayFromHome();
  OpenPause();
  const int before = Clicks();
  popup()->CloseBtn()->Press();
  EXPECT_EQ(Clicks(), before + 2);
  EXPECT_TRUE(log_.Has(Level::Info, "Timer resumed from Pause mode"));
  EXPECT_TRUE(hud()->isTimerRunning);
  StepSeconds(1.0f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
}

TEST_F(HomeTest, QuitClearsTheBoardAndReturnsHomeOnTheSameLevel) {
  SeedStore("CurrentLevel", 3);
  SeedStore("Coin", 25);
  StartGameScene();
  PlayFromHome();
  ASSERT_GT(board()->GetSnakes().size(), 0u);
  CoinUI* coins = registry()->CoinUI();
  ASSERT_NE(coins, nullptr);
  StepSeconds(0.4f);
  EXPECT_EQ(coins->canvasGroup->alpha, 0) << "no coin counter in play";
  gameManager()->coin = 60;  // a purse changed since the counter last showed it
  OpenPause();
  popup()->QuitGameBtn()->Press();
  Step(1);
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
  EXPECT_TRUE(board()->GetSnakes().empty());
  EXPECT_FALSE(hud()->canvasGroup->blocksRaycasts);
  EXPECT_FALSE(popup()->canvasGroup->blocksRaycasts);
  EXPECT_TRUE(home()->canvasGroup->blocksRaycasts);
  EXPECT_FALSE(hud()->isTimerRunning);
  EXPECT_EQ(home()->CurrentLevelText()->text, "Level 3");
  EXPECT_EQ(StoredInt("CurrentLevel"), 3);
  EXPECT_EQ(coins->CoinValueText()->text, "60");
  StepSeconds(0.4f);
  EXPECT_EQ(coins->canvasGroup->alpha, 1) << "the coin counter is back beside home";
  // And the same level can be played again from there.
  PlayFromHome();
  EXPECT_EQ(gameManager()->GetState(), GameState::Play);
  EXPECT_GT(board()->GetSnakes().size(), 0u);
}

TEST_F(HomeTest, SwitchesShowTheStoredValuesAndToggleWithTheirLogLines) {
  SeedStore("VibrationEnabled", 0);
  SeedStore("MusicEnabled", 0);
  StartGameScene();
  WaitForSounds();
  StepSeconds(0.4f);
  home()->SettingBtn()->Press();
  PauseSettingUI* p = popup();
  EXPECT_TRUE(p->vibrationOff->activeSelf());
  EXPECT_FALSE(p->vibrationOn->activeSelf());
  EXPECT_TRUE(p->musicOff->activeSelf());
  EXPECT_TRUE(p->soundOn->activeSelf());
  EXPECT_FALSE(p->soundOff->activeSelf());
  StepSeconds(1.0f);

  struct Case {
    eng::Button* button;
    eng::GameObject* on;
    const char* key;
    const char* line;
  };
  const Case cases[] = {
      {p->musicButton.get(), p->musicOn.get(), "MusicEnabled", "Music toggled: True"},
      {p->soundButton.get(), p->soundOn.get(), "SFXEnabled", "Sound toggled: False"},
      {p->vibrationButton.get(), p->vibrationOn.get(), "VibrationEnabled", "Vibration toggled: True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const bool wasOn = c.on->activeSelf();
    c.button->Press();
    EXPECT_EQ(c.on->activeSelf(), !wasOn);
    EXPECT_EQ(StoredInt(c.key), wasOn ? 0 : 1);
    EXPECT_TRUE(log_.Has(Level::Info, c.line));
  }
  // Turning the sound off still clicks; turning it on again is silent.
  const int before = Clicks();
  p->soundButton->Press();
  EXPECT_EQ(Clicks(), before);
  p->soundButton->Press();
  EXPECT_EQ(Clicks(), before + 1);
}

TEST_F(HomeTest, WithoutASoundManagerTheSwitchesReadTheStoreAndWriteNothing) {
  engine().store().SetInt("MusicEnabled", 0);
  engine().tree().BeginBuild();
  eng::GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
  PauseSettingUI* p = serpentine::BuildPauseSetting(canvas);
  engine().tree().EndBuild();
  ASSERT_EQ(SoundManager::Instance.get(), nullptr);
  p->Init(false);
  EXPECT_TRUE(p->musicOff->activeSelf());
  EXPECT_TRUE(p->soundOn->activeSelf());
  EXPECT_TRUE(p->vibrationOn->activeSelf());
  p->OnMusicToggleClicked();
  EXPECT_TRUE(p->musicOff->activeSelf());
  EXPECT_EQ(engine().store().GetInt("MusicEnabled", 1), 0);
  EXPECT_FALSE(engine().store().HasKey("SFXEnabled"));
  EXPECT_FALSE(log_.HasContaining(Level::Info, "toggled"));
}

// Rate always opens the store page; privacy opens the consent module's privacy-options form where the
// module requires one (a player in the EEA) and the privacy-policy page everywhere else.
TEST_F(HomeTest, RateOpensTheStorePageAndPrivacyTheFormWhenRequiredElseThePolicyPage) {
  for (const bool eea : {false, true}) {
    SCOPED_TRACE(eea ? "privacy options required" : "privacy options not required");
    log_.Clear();
    StartGameScene([&] {
      auto& network = engine().services().Get<eng::ads::SimulatedAdNetwork>();
      eng::ads::NetworkConfig config = network.config();
      config.region = eea ? eng::ads::ConsentRegion::EEA : eng::ads::ConsentRegion::Elsewhere;
      network.Configure(config);
    });
    auto& network = engine().services().Get<eng::ads::SimulatedAdNetwork>();
    StepSeconds(1.0f);
    if (eea) {
      ASSERT_TRUE(network.form());  // the first-run consent form
      network.AnswerForm(true);
      StepSeconds(0.5f);
    }
    ASSERT_FALSE(network.form());
    home()->SettingBtn()->Press();
    StepSeconds(1.0f);
    const size_t opened = eng::Application::openedUrls().size();
    // With the system opener on, as in the window: the desktop has no handler for a store page, which
    // is logged and nothing else happens.
    eng::Application::SetExternalOpenerEnabled(true);
    popup()->RateUsBtn()->Press();
    eng::Application::SetExternalOpenerEnabled(false);
    EXPECT_TRUE(log_.HasContaining(Level::Warning, "No handler for store addresses"));
    ASSERT_EQ(eng::Application::openedUrls().size(), opened + 1);
    EXPECT_EQ(eng::Application::openedUrls().back(), "market://details?id=" + eng::Application::identifier());

    popup()->PrivacyBtn()->Press();
    EXPECT_TRUE(log_.Has(Level::Info, "Privacy button clicked"));
    if (eea) {
      ASSERT_TRUE(network.form());
      EXPECT_EQ(network.form()->kind, eng::ads::FormKind::PrivacyOptions);
      EXPECT_EQ(eng::Application::openedUrls().size(), opened + 1) << "no page besides the form";
      network.AnswerForm(true);
      StepSeconds(0.2f);
    } else {
      EXPECT_FALSE(network.form());
      ASSERT_EQ(eng::Application::openedUrls().size(), opened + 2);
      EXPECT_EQ(eng::Application::openedUrls().back(), popup()->privacyPolicyUrl);
      EXPECT_FALSE(log_.Has(Level::Info, "Showing privacy options form."));
    }
  }
  EXPECT_TRUE(eng::Application::IsAcceptableUrl(PauseSettingUI::kDefaultPrivacyPolicyUrl));
}

TEST_F(HomeTest, TutorialShowsOnLevelOneAndTheFirstRunningSnakeHidesItForTheRun) {
  StartGameScene();
  TutorialPanel* tutorial = registry()->TutorialPanel();
  ASSERT_NE(tutorial, nullptr);
  PlayFromHome();
  StepSeconds(0.4f);
  EXPECT_EQ(tutorial->canvasGroup->alpha, 1);
  EXPECT_TRUE(tutorial->gameObject()->activeSelf());
  // Nothing on the tutorial takes taps: the tap it asks for must reach the board.
  for (eng::Graphic* g : tutorial->gameObject()->GetComponentsInChildren<eng::Graphic>())
    EXPECT_FALSE(g->raycastTarget) << g->gameObject()->name();
  // The hand points at the snake whose way out is clear.
  board()->CalculateObstacleCountsForAllSnakes();
  SnakeManager* free = board()->FindSnakeWithNoObstacles();
  ASSERT_NE(free, nullptr);
  eng::Transform* hand = tutorial->transform()->Find("Hand");
  ASSERT_NE(hand, nullptr);
  auto* handRect = hand->gameObject()->GetComponent<eng::RectTransform>();
  const eng::Vector3 head = eng::Camera::main()->WorldToScreenPoint(free->GetHead()->transform()->position());
  // It points from beside the head, across its heading (not on it, nor on its way out), within reach
  // of it, whatever the bob.
  const eng::Vector3 ahead = eng::Camera::main()->WorldToScreenPoint(
      free->GetHead()->transform()->position() +
      direction::Vector(free->GetHead()->currentDirection) * board()->GetNodeSpacing());
  const eng::Vector2 heading{ahead.x - head.x, ahead.y - head.y};
  const float cell = std::hypot(heading.x, heading.y);
  for (int frame = 0; frame < 60; frame += 6) {
    eng::UIService::Get().Layout();
    const eng::Rect now = handRect->screenRect();
    const eng::Vector2 tip{now.x + handRect->pivot.x * now.width - head.x, now.y + handRect->pivot.y * now.height - head.y};
    const float away = std::hypot(tip.x, tip.y);
    const float along = (tip.x * heading.x + tip.y * heading.y) / cell;
    EXPECT_GT(away, 0.45f * cell) << "the fingertip covers the head, frame " << frame;
    EXPECT_LT(away, 1.0f * cell) << "frame " << frame;
    EXPECT_LT(std::fabs(along), 0.35f * cell) << "the hand is not beside the head, frame " << frame;
    Step(6);
  }

  TapScreen({head.x, head.y});
  EXPECT_TRUE(free->isMoving);
  EXPECT_FALSE(tutorial->gameObject()->activeSelf());
  // A new build of level 1 does not bring it back.
  gameManager()->Restart();
  StepSeconds(0.4f);
  EXPECT_FALSE(tutorial->gameObject()->activeSelf());
}

TEST_F(HomeTest, QuittingLevelOneBeforeAnyTapTakesTheHandAwayAndPlayingAgainBringsItBack) {
  StartGameScene();
  TutorialPanel* tutorial = registry()->TutorialPanel();
  ASSERT_NE(tutorial, nullptr);
  PlayFromHome();
  StepSeconds(0.4f);
  ASSERT_EQ(tutorial->canvasGroup->alpha, 1);
  OpenPause();
  popup()->QuitGameBtn()->Press();
  StepSeconds(0.4f);
  EXPECT_EQ(gameManager()->GetState(), GameState::Home);
  EXPECT_EQ(tutorial->canvasGroup->alpha, 0) << "no hand over the home screen";
  PlayFromHome();
  StepSeconds(0.4f);
  EXPECT_TRUE(tutorial->gameObject()->activeSelf());
  EXPECT_EQ(tutorial->canvasGroup->alpha, 1);
}

TEST_F(HomeTest, TutorialIsNotShownOnOtherLevels) {
  SeedStore("CurrentLevel", 2);
  StartGameScene();
  PlayFromHome();
  StepSeconds(0.4f);
  eng::CanvasGroup* group = registry()->TutorialPanel()->canvasGroup.get();
  EXPECT_EQ(group->alpha, 0);
  // Clearing the board fades the hand out with it; a hand that was never shown must not flash up for
  // that fade (nor point into the board, which makes it probe every snake) in any frame.
  gameManager()->Restart();
  for (int frame = 0; frame < 30; ++frame) {
    Step(1);
    ASSERT_EQ(group->alpha, 0) << "frame " << frame << " after the restart";
  }
}

// Levels go on without end: long numbers shrink to stay on their nodes, and the play button's "Play" and
// "Level N" stay on one line, side by side, inside the button.
TEST_F(HomeTest, LongLevelNumbersStayInsideTheirNodesAndThePlayButton) {
  for (const int level : {7, 1234, 123456}) {
    SCOPED_TRACE(level);
    SeedStore("CurrentLevel", level);
    StartGameScene();
    StepSeconds(0.4f);
    const float scale = CanvasScale();
    // The drawn extent of a text in screen pixels, from its rectangle, alignment and rendered size.
    const auto extent = [scale](eng::Text* t) {
      const eng::Rect r = t->GetComponent<eng::RectTransform>()->screenRect();
      const auto& tex = t->RenderFor(scale, r.width);
      EXPECT_TRUE(tex);
      const float w = tex ? static_cast<float>(tex->width()) : 0, h = tex ? static_cast<float>(tex->height()) : 0;
      const float ax = t->alignment == eng::HAlign::Left ? 0.0f : t->alignment == eng::HAlign::Center ? 0.5f : 1.0f;
      const float x = r.x + (r.width - w) * ax;
      return eng::Rect{x, r.y + (r.height - h) / 2, w, h};
    };
    for (size_t i = 0; i < home()->LevelTexts().size(); ++i) {
      eng::Text* t = home()->LevelTexts()[i].get();
      const eng::Rect node = t->transform()->parent()->gameObject()->GetComponent<eng::RectTransform>()->screenRect();
      const eng::Rect drawn = extent(t);
      EXPECT_LE(drawn.width, node.width * 0.9f) << "road node " << i << " '" << t->text << "'";
    }
    eng::Text* levelText = home()->CurrentLevelText();
    eng::Text* word = home()->PlayBtn()->transform()->Find("PlayLabel")->gameObject()->GetComponent<eng::Text>();
    const eng::Rect button = home()->PlayBtn()->GetComponent<eng::RectTransform>()->screenRect();
    const eng::Rect a = extent(word), b = extent(levelText);
    EXPECT_LT(b.height, levelText->fontSize * scale * 1.8f) << "one line";
    EXPECT_LE(a.x + a.width, b.x) << "'Play' and the level do not overlap";
    EXPECT_GE(a.x, button.x + button.width * 0.05f);
    EXPECT_LE(b.x + b.width, button.x + button.width * 0.95f);
    // Centred: the pair's middle within a tenth of the button's width of the button's middle.
    EXPECT_NEAR((a.x + b.x + b.width) / 2, button.x + button.width / 2, button.width * 0.1f);
  }
}

// Every button a finger can reach: at least 132 reference units each way and 24 apart from the others
// shown with it.
TEST_F(HomeTest, EveryButtonIsLargeEnoughAndApartFromItsNeighbours) {
  StartGameScene();
  StepSeconds(0.4f);
  const float scale = CanvasScale();
  const auto check = [scale](eng::GameObject* screen, const char* what) {
    SCOPED_TRACE(what);
    std::vector<std::pair<std::string, eng::Rect>> rects;
    for (eng::Button* b : screen->GetComponentsInChildren<eng::Button>()) {
      if (!b->gameObject()->activeInHierarchy()) continue;
      eng::Rect r = b->GetComponent<eng::RectTransform>()->screenRect();
      rects.emplace_back(b->gameObject()->name(), eng::Rect{r.x / scale, r.y / scale, r.width / scale, r.height / scale});
    }
    ASSERT_FALSE(rects.empty());
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_GE(rects[i].second.width, 132) << rects[i].first;
      EXPECT_GE(rects[i].second.height, 132) << rects[i].first;
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const eng::Rect& a = rects[i].second;
        const eng::Rect& b = rects[j].second;
        const float gapX = std::max(b.x - (a.x + a.width), a.x - (b.x + b.width));
        const float gapY = std::max(b.y - (a.y + a.height), a.y - (b.y + b.height));
        EXPECT_GE(std::max(gapX, gapY), 24) << rects[i].first << " and " << rects[j].first;
      }
    }
  };
  check(home()->gameObject(), "home");
  home()->SettingBtn()->Press();
  StepSeconds(1.0f);
  check(popup()->gameObject(), "settings");
  popup()->Init(true);
  Step(1);
  check(popup()->gameObject(), "pause");
}

}  // namespace
