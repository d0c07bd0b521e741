// The game manager in the real Game scene: start-up from the store, states, purses, test keys,
// starting, restarting and clearing a level.
#include <gtest/gtest.h>

#include <fstream>

#include <climits>

#include "../GameSupport.h"
#include "Scripts/LevelData.h"
#include "engine/services/Application.h"

using eng::KeyCode;
using eng::Log::Level;
using testsupport::GameSceneTest;

namespace {

// The fixture adds nothing to GameSceneTest; it only gives this suite its name. The tests follow
// one order: seed the store, start the scene, act on the manager or press a key, then compare the
// manager's fields with the log and the stored values. Seeding must come first because the level
// and purses are read during start-up.
class GameFlowTest : public GameSceneTest {};

TEST_F(GameFlowTest, FirstRunWithAnEmptyStoreStartsAtLevelOneAtHome) {
  StartGameScene();
  GameManager* gm = gameManager();
  EXPECT_EQ(GameManager::Instance(), gm);
  EXPECT_EQ(gm->currentLevel, 1);
  EXPECT_EQ(gm->GetCoin(), 0);
  EXPECT_EQ(gm->GetHint(), 0);
  EXPECT_EQ(gm->GetState(), GameState::Home);
  EXPECT_EQ(gm->GetBoardManager(), board());
  EXPECT_NE(gm->GetUIManager(), nullptr);
  EXPECT_TRUE(log_.Has(Level::Info, "Loaded game data: Level=1, Coin=0, Hint=0"));
  EXPECT_TRUE(log_.Has(Level::Info, "HomeUI shown"));
  // Starting in Home is the initial state, not a transition, so no change line may appear.
  EXPECT_FALSE(log_.HasContaining(Level::Info, "Game state changed"));
  // Nothing is built and nothing is written until a level starts.
  EXPECT_EQ(board()->GetLevelData(), nullptr);
  // Checking for a missing key is stricter than comparing numbers: a default level of 1 written at
  // start-up would fail here.
  EXPECT_FALSE(StoredInt("CurrentLevel").has_value());
}

TEST_F(GameFlowTest, ADamagedSaveIsKeptAsideAndTheGameKeepsWhatReads) {
  const std::string damaged = "serpentine-store 1\nCurrentLevel=12\nCoin=lots\nHint=4\n";
  { std::ofstream(dataDir_.path() / "store.txt", std::ios::binary) << damaged; }
  // The temporary stream above is destroyed at the end of its own statement, so the file is
  // complete on disk before start-up reads it.
  StartGameScene();
  EXPECT_TRUE(log_.HasContaining(Level::Warning, "is damaged"));
  EXPECT_TRUE(log_.HasContaining(Level::Warning, "line 3 has no whole number; that line is dropped"));
  // The player stays on level 12 with their hints; only the unreadable purse starts again from 0.
  EXPECT_TRUE(log_.Has(Level::Info, "Loaded game data: Level=12, Coin=0, Hint=4"));
  // The damaged bytes are still on disk beside the new save, and playing on saves normally.
  const std::string aside = engine().store().setAsidePath();
  // Stops the test here, because the path is opened next and an empty one would only give a
  // confusing mismatch.
  ASSERT_FALSE(aside.empty());
  std::ifstream kept(aside, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), damaged);
  // The dropped coin line left the purse at 0, so adding 5 stores 5. The level is checked as well,
  // to show that the new save still carries the entry that was readable.
  gameManager()->AddCoin(5);
  EXPECT_EQ(StoredInt("Coin"), 5);
  EXPECT_EQ(StoredInt("CurrentLevel"), 12);
}

TEST_F(GameFlowTest, StartUpReadsTheStoredProgressAndPurses) {
  SeedStore("CurrentLevel", 37);
  SeedStore("Coin", 450);
  SeedStore("Hint", 2);
  StartGameScene();
  EXPECT_EQ(gameManager()->currentLevel, 37);
  EXPECT_EQ(gameManager()->coin, 450);
  EXPECT_EQ(gameManager()->hint, 2);
  EXPECT_TRUE(log_.Has(Level::Info, "Loaded game data: Level=37, Coin=450, Hint=2"));
}

TEST_F(GameFlowTest, TestSwitchPinsTheLevelAndNeverSavesIt) {
  SeedStore("CurrentLevel", 12);
  SeedStore("Coin", 5);
  // The callback sets the switch early enough for start-up to use it: the level becomes 4 instead
  // of the stored 12, while the purse is still loaded from the store.
  StartGameScene([this] {
    gameManager()->isTestLevel = true;
    gameManager()->levelTestIndex = 4;
  });
  GameManager* gm = gameManager();
  EXPECT_EQ(gm->currentLevel, 4);
  EXPECT_EQ(gm->coin, 5);
  EXPECT_TRUE(log_.Has(Level::Info, "Test mode enabled: Using test level 4"));
  gm->SetCurrentLevel(5);
  EXPECT_EQ(gm->currentLevel, 5);
  EXPECT_EQ(StoredInt("CurrentLevel"), 12) << "test mode never overwrites the stored level";
  gm->AddCoin(10);
  EXPECT_EQ(StoredInt("Coin"), 15) << "coins still save in test mode";
}

TEST_F(GameFlowTest, StateChangesLogOnlyRealChanges) {
  StartGameScene();
  GameManager* gm = gameManager();
  // Drops the start-up lines, so the empty log below speaks only for setting Home while already in
  // Home.
  log_.Clear();
  gm->SetState(GameState::Home);
  EXPECT_TRUE(log_.lines().empty());
  gm->SetState(GameState::Pause);
  gm->SetState(GameState::LifeOut);
  EXPECT_TRUE(log_.Has(Level::Info, "Game state changed: Home -> Pause"));
  EXPECT_TRUE(log_.Has(Level::Info, "Game state changed: Pause -> LifeOut"));
  EXPECT_TRUE(gm->IsState(GameState::LifeOut));
  // LifeOut counts as neither playing nor paused, so code that tests only those two must not treat
  // one as the opposite of the other.
  EXPECT_FALSE(gm->IsPlaying());
  EXPECT_FALSE(gm->IsPaused());
  EXPECT_EQ(GameStateName(GameState::TimeOut), "TimeOut");
  EXPECT_EQ(GameStateName(GameState::GameOver), "GameOver");
  EXPECT_EQ(GameStateName(GameState::LevelClear), "LevelClear");
}

TEST_F(GameFlowTest, PursesStoreAndFlushEveryWrite) {
  SeedStore("Coin", 300);
  StartGameScene();
  GameManager* gm = gameManager();

  // Spends the exact balance, 300 - 300 = 0, and the zero is stored as a value rather than left
  // out.
  gm->AddCoin(-300);
  EXPECT_EQ(gm->GetCoin(), 0);
  EXPECT_EQ(StoredInt("Coin"), 0);
  gm->AddCoin(-50);  // the purse is not clamped; callers check the balance first
  EXPECT_EQ(StoredInt("Coin"), -50);
  gm->SetCoin(1200);
  EXPECT_EQ(StoredInt("Coin"), 1200);

  // An empty hint purse refuses and writes nothing.
  EXPECT_FALSE(gm->UseHint());
  EXPECT_EQ(gm->GetHint(), 0);
  // No hint was seeded, so the key stays absent unless the refused call wrote something.
  EXPECT_FALSE(StoredInt("Hint").has_value());
  gm->SetHint(1);
  EXPECT_EQ(StoredInt("Hint"), 1);
  EXPECT_TRUE(gm->UseHint());
  EXPECT_EQ(gm->GetHint(), 0);
  EXPECT_EQ(StoredInt("Hint"), 0);
  gm->AddHint(3);
  EXPECT_EQ(StoredInt("Hint"), 3);

  // Amounts near the int range saturate rather than wrapping to the other sign.
  gm->SetCoin(INT_MAX - 1);
  // The plain sum would be 9 above INT_MAX, so the result stops at the limit.
  gm->AddCoin(10);
  EXPECT_EQ(gm->GetCoin(), INT_MAX);
  gm->SetHint(INT_MIN + 1);
  // The same at the lower end: INT_MIN + 1 - 10 would be 9 below the range.
  gm->AddHint(-10);
  EXPECT_EQ(gm->GetHint(), INT_MIN);
  EXPECT_EQ(StoredInt("Hint"), INT_MIN);
}

TEST_F(GameFlowTest, SetCurrentLevelSavesOutsideTestMode) {
  StartGameScene();
  gameManager()->SetCurrentLevel(851);
  EXPECT_EQ(gameManager()->GetCurrentLevel(), 851);
  EXPECT_EQ(StoredInt("CurrentLevel"), 851);
}

TEST_F(GameFlowTest, RKeyOnTheHomeScreenStartsTheCurrentLevel) {
  StartGameScene();
  log_.Clear();
  PressKey(KeyCode::R);
  GameManager* gm = gameManager();
  EXPECT_EQ(gm->GetState(), GameState::Play);
  EXPECT_TRUE(log_.Has(Level::Info, "Board cleaned"));
  EXPECT_TRUE(log_.Has(Level::Info, "BoardManager initialized"));
  EXPECT_TRUE(log_.Has(Level::Info, "Game state changed: Home -> Play"));
  // Fatal on failure, since the next line dereferences the pointer.
  ASSERT_NE(board()->GetLevelData(), nullptr);
  EXPECT_EQ(board()->GetLevelData()->name, "One Snake");
  EXPECT_NE(board()->GetNodeAt(0, 0), nullptr);
  // Has would also accept a repeated line; the count proves that one key press makes one
  // transition.
  EXPECT_EQ(log_.Count("Game state changed: Home -> Play"), 1);
}

TEST_F(GameFlowTest, RestartRebuildsTheSameLevel) {
  StartGameScene();
  StartLevel(2);
  eng::GameObject* firstNode = board()->GetNodeAt(0, 0);
  ASSERT_NE(firstNode, nullptr);
  // The Ref turns false once its object is destroyed, so it can be tested after the restart, when
  // the raw firstNode pointer may no longer be used.
  eng::Ref<eng::GameObject> oldNode = firstNode;
  Step(1);
  gameManager()->Restart();
  // Destruction waits for the end of the frame, so without this step the old node would still be
  // alive at the check below.
  Step(1);
  EXPECT_FALSE(oldNode) << "the old board is destroyed at the end of the frame";
  EXPECT_EQ(gameManager()->currentLevel, 2);
  ASSERT_NE(board()->GetLevelData(), nullptr);
  EXPECT_EQ(board()->GetLevelData()->name, "Wait Your Turn");
  ASSERT_NE(board()->GetNodeAt(4, 5), nullptr);
  EXPECT_EQ(board()->GetNodeAt(4, 5)->name(), "Node_4_5");
  // One board's worth of objects: exactly one set of containers under the board.
  EXPECT_EQ(board()->gameObject()->transform()->childCount(), 3);
}

TEST_F(GameFlowTest, TestKeysStepThroughLevelsAndWrapAtTheEnd) {
  // Level 855 is the last of the cycle, so one step forward has to land on 1.
  SeedStore("CurrentLevel", 855);
  StartGameScene();
  GameManager* gm = gameManager();

  PressKey(KeyCode::RightArrow);
  EXPECT_EQ(gm->currentLevel, 1);
  EXPECT_TRUE(log_.Has(Level::Info, "Test: Loading Next Level 1"));
  EXPECT_TRUE(gm->isTestLevel);
  EXPECT_EQ(gm->levelTestIndex, 1);
  EXPECT_EQ(gm->GetState(), GameState::Play);
  EXPECT_EQ(StoredInt("CurrentLevel"), 855) << "a test key stops progress from being saved";

  // Stepping back does not wrap: from level 1 it stays on 1 and still logs the load.
  PressKey(KeyCode::LeftArrow);
  EXPECT_EQ(gm->currentLevel, 1);
  EXPECT_TRUE(log_.Has(Level::Info, "Test: Loading Prev Level 1"));

  // D steps forward like the right arrow and A steps back like the left one, so the level goes 1,
  // 2, 3 and back to 2.
  PressKey(KeyCode::D);
  EXPECT_EQ(gm->currentLevel, 2);
  PressKey(KeyCode::D);
  EXPECT_EQ(gm->currentLevel, 3);
  PressKey(KeyCode::A);
  EXPECT_EQ(gm->currentLevel, 2);
  ASSERT_NE(board()->GetLevelData(), nullptr);
  EXPECT_EQ(board()->GetLevelData()->name, "Wait Your Turn");

  // After a test key even the win screen's level advance is not saved.
  gm->SetCurrentLevel(3);
  EXPECT_EQ(StoredInt("CurrentLevel"), 855);
}

TEST_F(GameFlowTest, NextTestLevelFromAnOutOfRangeStoredLevelWraps) {
  // A stored level far beyond the cycle (or at the int limit) goes back to 1 without overflowing.
  for (int stored : {900, INT_MAX}) {
    SCOPED_TRACE(stored);
    // Each pass stores its value before starting the scene again, so the second start reads
    // INT_MAX and not the result of the first pass. Simply adding 1 to INT_MAX would be signed
    // overflow, which is undefined in C++.
    SeedStore("CurrentLevel", stored);
    StartGameScene();
    PressKey(KeyCode::D);
    EXPECT_EQ(gameManager()->currentLevel, 1);
  }
}

TEST_F(GameFlowTest, LevelClearWithoutAWinScreenStopsAfterItsWarning) {
  StartGameScene();
  StartLevel(3);
  // Empties only the win screen reference; the UI manager itself stays, so this covers the second
  // half of the warning's condition.
  gameManager()->GetUIManager()->winUI.reset();
  log_.Clear();
  gameManager()->OnLevelClear();
  // The state changes even though no screen can be shown; only the level advance depends on the
  // win screen.
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
  EXPECT_TRUE(log_.Has(Level::Warning, "UIManager or WinUI not found! Cannot show WinUI."));
  EXPECT_EQ(gameManager()->currentLevel, 3) << "no win screen, so no level advance";
  EXPECT_FALSE(StoredInt("CurrentLevel").has_value());
}

TEST_F(GameFlowTest, StartGameWithoutABoardStillEntersPlay) {
  StartGameScene();
  GameManager* gm = gameManager();
  // With both the board and the HUD gone, each missing part must give its own warning, and neither
  // may keep the game from reaching Play.
  gm->SetBoardManager(nullptr);
  gm->GetUIManager()->gameUI.reset();  // and without a HUD in the registry
  log_.Clear();
  gm->Restart();  // skips the clearing silently
  EXPECT_TRUE(log_.Has(Level::Warning, "UIManager or GameUI not found! Cannot show GameUI."));
  EXPECT_TRUE(log_.Has(Level::Warning, "BoardManager not found! Cannot initialize board."));
  EXPECT_FALSE(log_.Has(Level::Info, "Board cleaned"));
  EXPECT_EQ(gm->GetState(), GameState::Play);
}

TEST_F(GameFlowTest, ASecondGameManagerRemovesItself) {
  StartGameScene();
  GameManager* first = gameManager();
  eng::GameObject* other = engine().tree().CreateGameObject("GameManager (copy)");
  // Held as a Ref because the component is expected to disappear along with its object within the
  // next frame.
  eng::Ref<GameManager> second = other->AddComponent<GameManager>();
  eng::Ref<eng::GameObject> otherRef = other;
  Step(1);
  EXPECT_FALSE(otherRef);
  EXPECT_FALSE(second);
  EXPECT_EQ(GameManager::Instance(), first);
  // The survivor still answers the keys, once.
  log_.Clear();
  PressKey(KeyCode::R);
  // A duplicate that still listened for keys would start the level too and make this count 2.
  EXPECT_EQ(log_.Count("BoardManager initialized"), 1);
}

TEST_F(GameFlowTest, InstanceCreatesAKeptManagerWhenNoneExists) {
  // Only the engine is made, with no game scene, so the first Instance call has no manager to find
  // and must create one.
  MakeEngine();
  // Starts from a value other than 60, so the check below cannot pass on a rate that was already
  // set.
  eng::Application::SetTargetFrameRate(30);
  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(eng::Application::targetFrameRate(), 60) << "the creation step sets 60 frames per second";
  EXPECT_EQ(gm->gameObject()->name(), "GameManager");
  EXPECT_EQ(GameManager::Instance(), gm);
  // The scene builds nothing, so a manager found after loading it can only be the one carried
  // over.
  engine().scenes().RegisterScene("Empty", [] {});
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Empty"));
  EXPECT_EQ(GameManager::Instance(), gm) << "the manager survives the scene change";
}

}  // namespace
