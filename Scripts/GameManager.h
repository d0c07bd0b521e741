#pragma once
// The single game manager: the game state, the saved progress (current level) and the coin and hint
// purses. Starts, restarts and clears levels, and carries the developer test keys.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class UIManager;
class BoardManager;

enum class GameState : int32_t {
  Home = 0,
  Play = 1,
  Pause = 2,
  TimeOut = 3,
  LifeOut = 4,
  GameOver = 5,
  LevelClear = 6,
};

// "Home", "Play", ... as the state-change log line prints them.
std::string_view GameStateName(GameState state);

class GameManager : public eng::Behaviour<GameManager> {
 public:
  // Stored keys.
  static constexpr const char* kCurrentLevelKey = "CurrentLevel";
  static constexpr const char* kCoinKey = "Coin";
  static constexpr const char* kHintKey = "Hint";
  // The test keys cycle through levels 1..kLastTestLevel (five generated levels past the files).
  static constexpr int kLastTestLevel = 855;
  // The highest level number the game counts to. Clearing it plays it again (a new generated board
  // each time) rather than wrapping the number round to a negative one and back to level 1; a stored
  // level above it is read as it.
  static constexpr int kMaxLevel = 999999;

  // The single instance: the one in the scene, or a new kept-alive "GameManager" object.
  static GameManager* Instance();
  // The instance if one exists, without creating one (for callers that must not create it).
  static GameManager* Existing();

  // --- fields, in declaration order
  eng::Ref<UIManager> uiManager;
  eng::Ref<BoardManager> boardManager;
  int currentLevel = 1;
  int coin = 0;
  int hint = 0;
  bool isTestLevel = false;
  int levelTestIndex = 1;
  GameState currentState = GameState::Home;
  // The day's daily level is being played (its board comes from the date, its clear leaves the level
  // road as it is); set by StartDailyLevel, cleared when the game goes home or a test level starts.
  bool isDailyLevel = false;
  int64_t dailyDay = 0;  // the day (UTC, days from 1970-01-01) whose daily board is played
  // Interstitial offers started and not yet made (a level that starts within a second of the last
  // clear has one still due; a recording of that level notes it).
  int pendingAdOffers = 0;

  // --- hooks
  void Awake() override;
  void Start() override;  // first frame: Init
  void Update() override;
  void OnDestroy() override;
  // The application put away (a hidden browser tab) or brought back: a level being played pauses.
  void OnApplicationPause(bool paused);
  void RemapRefs(const eng::RefRemap& remap) override;

  // --- flow
  void Init();
  void StartGame();
  // Starts the daily level of today (UTC) with the HUD, lives and countdown of any level.
  void StartDailyLevel();
  void Restart();
  void OnLevelClear();
  void ShowAds();

  void SetState(GameState newState);
  GameState GetState() const { return currentState; }
  bool IsState(GameState state) const { return currentState == state; }
  bool IsPlaying() const { return currentState == GameState::Play; }
  bool IsPaused() const { return currentState == GameState::Pause; }

  int GetCurrentLevel() const { return currentLevel; }
  void SetCurrentLevel(int level);

  // --- purses; every write is stored and flushed at once
  int GetCoin() const { return coin; }
  void SetCoin(int coinAmount);
  void AddCoin(int amount);
  int GetHint() const { return hint; }
  void SetHint(int hintAmount);
  void AddHint(int amount);
  bool UseHint();

  void LoadNextTestLevel();
  void LoadPrevTestLevel();
  // Plays `level` in test mode (progress not saved) from the next Update on, as the test keys do: open
  // screens close first. For tools outside the frame (the browser page's level hook).
  void QueueTestLevel(int level) { queuedTestLevel_ = level; }

  UIManager* GetUIManager() const { return uiManager.get(); }
  void SetUIManager(UIManager* manager);
  BoardManager* GetBoardManager() const { return boardManager.get(); }
  void SetBoardManager(BoardManager* manager);

 private:
  void InitializeManagers();
  // "Level 3. 3 lives. 1 minute 5 seconds. 0 of 9 snakes out." for a screen reader.
  void AnnounceLevelStart();
  void LoadData();
  void ShowHomeUI();
  void UpdateCoinUI();
  void LoadTestLevel(int level);
  // The interstitial offer one second after a clear. With forClear set, the offer may show an
  // advertisement only while the win screen of that clear is still up.
  eng::Routine ShowAdsIE(long forClear = 0);

  long levelClears_ = 0;  // clears so far in this run; tells one win screen from the next
  int queuedTestLevel_ = 0;  // 0: none
  int lifecycleListener_ = 0;  // the instance's listener for OnApplicationPause; 0: none

  static eng::Ref<GameManager> instance_;
};
