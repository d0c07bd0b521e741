#include "GameManager.h"

#include <climits>
#include <utility>

#include "AccessibilitySettings.h"
#include "AdsControl.h"
#include "Announcer.h"
#include "BoardManager.h"
#include "CoinUI.h"
#include "DailyLevel.h"
#include "GameUI.h"
#include "ScreenSupport.h"
#include "SoundManager.h"
#include "HomeUI.h"
#include "KeyboardNavigator.h"
#include "LevelRecording.h"
#include "UIManager.h"
#include "WinUI.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/services/Application.h"
#include "engine/services/Lifecycle.h"
#include "engine/storage/KeyValueStore.h"

eng::Ref<GameManager> GameManager::instance_;

namespace {

// Purse arithmetic saturates at the int range instead of wrapping round to the other sign.
int SaturatingAdd(int a, int b) {
  // The wider type keeps the sum exact, so the range checks see the true value: 2147483647 + 5
  // comes out as 2147483647. The limits are those of int, not zero: 30 + -50 gives -20.
  long long sum = static_cast<long long>(a) + static_cast<long long>(b);
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

void StoreAndFlush(const char* key, int value) {
  eng::Prefs::SetInt(key, value);
  eng::Prefs::Save();
}

}  // namespace

std::string_view GameStateName(GameState state) {
  switch (state) {
    case GameState::Home: return "Home";
    case GameState::Play: return "Play";
    case GameState::Pause: return "Pause";
    case GameState::TimeOut: return "TimeOut";
    case GameState::LifeOut: return "LifeOut";
    case GameState::GameOver: return "GameOver";
    case GameState::LevelClear: return "LevelClear";
  }
  return "Unknown";
}

GameManager* GameManager::Existing() {
  // The search runs only while the slot is empty; a hit is cached for later calls.
  if (!instance_ && eng::Engine::HasCurrent()) instance_ = eng::FindObjectOfType<GameManager>();
  return instance_.get();
}

GameManager* GameManager::Instance() {
  if (GameManager* found = Existing()) return found;
  // With no current engine nothing is created, so callers must be ready for null.
  if (!eng::Engine::HasCurrent()) return nullptr;
  eng::GameObject* go = eng::CreateGameObject("GameManager");
  GameManager* gm = go->AddComponent<GameManager>();
  instance_ = gm;
  eng::DontDestroyOnLoad(go);
  return gm;
}

void GameManager::Awake() {
  if (!instance_) {
    instance_ = this;
    eng::DontDestroyOnLoad(gameObject());
    eng::Application::SetTargetFrameRate(60);
    lifecycleListener_ = eng::Engine::Current().services().Get<eng::LifecycleService>().AddListener(
        [this](bool hidden) { OnApplicationPause(hidden); });
  } else if (instance_.get() != this) {
    eng::Destroy(gameObject());
    return;
  }
  InitializeManagers();
}

void GameManager::InitializeManagers() {
  if (!uiManager) uiManager = eng::FindObjectOfType<UIManager>();
  if (!boardManager) boardManager = eng::FindObjectOfType<BoardManager>();
}

void GameManager::OnDestroy() {
  if (instance_.raw() != this) return;
  instance_.reset();
  if (lifecycleListener_ != 0)
    if (auto* lifecycle = eng::Engine::Current().services().Find<eng::LifecycleService>())
      lifecycle->RemoveListener(lifecycleListener_);
  lifecycleListener_ = 0;
}

void GameManager::OnApplicationPause(bool paused) {
  // Put away in the middle of a level, the game pauses as the HUD's pause button pauses it: the countdown
  // stops and the pause popup is what the player comes back to. Nothing else changes when it comes back.
  if (!paused || currentState != GameState::Play) return;
  GameUI* hud = uiManager ? uiManager->GameUI() : nullptr;
  if (!hud) return;
  eng::Log::Info("Level paused while the game is away");
  hud->OpenPausePopup();
}

void GameManager::RemapRefs(const eng::RefRemap& remap) {
  remap(uiManager);
  remap(boardManager);
}

void GameManager::Start() {
  // A copy that lost the single-instance slot has already asked for its own destruction.
  if (instance_.get() != this) return;
  Init();
}

void GameManager::Init() {
  // Loading comes first because the coin counter refreshed below reads the purse.
  LoadData();
  SetState(GameState::Home);
  UIManager* ui = uiManager.get();
  if (HomeUI* home = ui ? ui->HomeUI() : nullptr) {
    home->UpdateLevelTexts();
    home->SetupButtonListeners();
  }
  if (CoinUI* coins = ui ? ui->CoinUI() : nullptr) {
    coins->UpdateCoinValueText();
    coins->Show();
    eng::Log::Info("CoinUI shown");
  }
  ShowHomeUI();
}

void GameManager::LoadData() {
  if (isTestLevel) {
    currentLevel = levelTestIndex;
    eng::Log::Info("Test mode enabled: Using test level {0}", currentLevel);
  } else {
    currentLevel = eng::Prefs::GetInt(kCurrentLevelKey, 1);
    if (currentLevel < 1) {
      // Levels start at 1; a stored 0 or below (a hand-edited or damaged value) starts at the first.
      eng::Log::Warning("Stored level {0} is not a level; starting at level 1", currentLevel);
      currentLevel = 1;
    } else if (currentLevel > kMaxLevel) {
      eng::Log::Warning("Stored level {0} is past the last level {1}; starting at level {1}", currentLevel, kMaxLevel);
      currentLevel = kMaxLevel;
    }
  }
  coin = eng::Prefs::GetInt(kCoinKey, 0);
  hint = eng::Prefs::GetInt(kHintKey, 0);
  eng::Log::Info("Loaded game data: Level={0}, Coin={1}, Hint={2}", currentLevel, coin, hint);
}

void GameManager::ShowHomeUI() {
  UIManager* ui = uiManager.get();
  HomeUI* home = ui ? ui->HomeUI() : nullptr;
  if (!home) {
    eng::Log::Warning("UIManager or HomeUI not found! Cannot show HomeUI.");
    return;
  }
  home->Show();
  eng::Log::Info("HomeUI shown");
}

void GameManager::SetState(GameState newState) {
  // Home ends a daily level: the next start is the road's level again.
  if (newState == GameState::Home) isDailyLevel = false;
  if (newState == currentState) return;
  GameState old = currentState;
  currentState = newState;
  eng::Log::Info("Game state changed: {0} -> {1}", GameStateName(old), GameStateName(newState));
  if (newState == GameState::Home) LevelRecording::OnLevelLeft("home");
}

void GameManager::StartGame() {
  UIManager* ui = uiManager.get();
  if (HomeUI* home = ui ? ui->HomeUI() : nullptr) {
    home->Hide();
    eng::Log::Info("HomeUI hidden");
  }
  if (CoinUI* coins = ui ? ui->CoinUI() : nullptr) {
    coins->Hide();
    eng::Log::Info("CoinUI hidden");
  }
  GameUI* hud = ui ? ui->GameUI() : nullptr;
  if (hud) {
    hud->Show();
    eng::Log::Info("GameUI shown");
  } else {
    eng::Log::Warning("UIManager or GameUI not found! Cannot show GameUI.");
  }
  if (BoardManager* board = boardManager.get()) {
    board->Init();
    eng::Log::Info("BoardManager initialized");
  } else {
    eng::Log::Warning("BoardManager not found! Cannot initialize board.");
  }
  // Play before the countdown starts: a level with no time at all runs out inside GameUI::Init, and
  // the state must then say TimeOut, as the popup on screen does.
  SetState(GameState::Play);
  if (hud) {
    hud->Init();
    eng::Log::Info("GameUI initialized");
  }
  AnnounceLevelStart();
}

void GameManager::StartDailyLevel() {
  isDailyLevel = true;
  dailyDay = daily::Today();
  eng::Log::Info("Starting the daily level of {0}", daily::FormatDate(daily::FromDayNumber(dailyDay)));
  StartGame();
}

void GameManager::AnnounceLevelStart() {
  GameUI* hud = uiManager ? uiManager->GameUI() : nullptr;
  BoardManager* board = boardManager.get();
  const int lives = hud ? hud->CurrentLife() : 3;
  std::string line = isDailyLevel ? "Daily level." : "Level " + std::to_string(currentLevel) + ".";
  line += " " + std::to_string(lives) + (lives == 1 ? " life." : " lives.");
  if (hud) line += " " + announcer::SpokenTime(hud->remainingTime) + ".";
  if (board)
    line += " " + std::to_string(board->GetEscapedSnakeCount()) + " of " + std::to_string(board->GetTotalSnakeCount()) +
            " snakes out.";
  announcer::Announce(line);
}

void GameManager::Restart() {
  if (BoardManager* board = boardManager.get()) {
    board->ClearBoard();
    eng::Log::Info("Board cleaned");
  }
  SetState(GameState::Play);
  StartGame();
}

void GameManager::OnLevelClear() {
  SetState(GameState::LevelClear);
  UIManager* ui = uiManager.get();
  if (GameUI* hud = ui ? ui->GameUI() : nullptr) {
    hud->Hide();
    hud->StopTimer();
    eng::Log::Info("GameUI hidden");
  }
  if (CoinUI* coins = ui ? ui->CoinUI() : nullptr) {
    coins->UpdateCoinValueText();
    coins->Show();
    eng::Log::Info("CoinUI shown");
  }
  WinUI* win = ui ? ui->WinUI() : nullptr;
  if (!win) {
    // Without a win screen the clear stops here: no sound, no level advance, no advertisement.
    eng::Log::Warning("UIManager or WinUI not found! Cannot show WinUI.");
    return;
  }
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlaySFX(sound->winClip, 1.0f);
  win->Init();
  win->Show();
  announcer::Announce(std::string(isDailyLevel ? "Daily level cleared. " : "Level cleared. ") +
                      std::to_string(win->ShownReward()) + " coins.");
  // Reduced motion: no confetti (and no count-up with it); the card shows the reward as it is.
  if (!a11y::ReducedMotion()) win->PlayConfettiVfx();
  StartRoutine(ShowAdsIE(++levelClears_));
  eng::Log::Info("WinUI shown");
}

void GameManager::ShowAds() { StartRoutine(ShowAdsIE()); }

eng::Routine GameManager::ShowAdsIE(long forClear) {
  ++pendingAdOffers;
  co_await eng::WaitForSeconds{1.0f};
  --pendingAdOffers;
  // The ads controller decides by its counter whether an interstitial is shown now. An advertisement
  // over the level the player has already gone on to (or over the home screen) would cost them play
  // time and hide what they chose: once the win screen it was asked for is gone, one that is due waits
  // for the next win screen.
  const bool winScreenUp = forClear == 0 || (forClear == levelClears_ && currentState == GameState::LevelClear);
  if (AdsControl* ads = AdsControl::Instance()) ads->ShowInterstital(winScreenUp);
}

void GameManager::SetCurrentLevel(int level) {
  if (level > kMaxLevel) {
    eng::Log::Warning("Level {0} is past the last level {1}; staying at level {1}", level, kMaxLevel);
    level = kMaxLevel;
  }
  currentLevel = level;
  if (!isTestLevel) StoreAndFlush(kCurrentLevelKey, level);
}

void GameManager::SetCoin(int coinAmount) {
  coin = coinAmount;
  StoreAndFlush(kCoinKey, coin);
  UpdateCoinUI();
}

void GameManager::AddCoin(int amount) {
  coin = SaturatingAdd(coin, amount);
  StoreAndFlush(kCoinKey, coin);
  UpdateCoinUI();
}

void GameManager::UpdateCoinUI() {
  if (CoinUI* coins = uiManager ? uiManager->CoinUI() : nullptr) coins->UpdateCoinValueText();
}

void GameManager::SetHint(int hintAmount) {
  hint = hintAmount;
  StoreAndFlush(kHintKey, hint);
}

void GameManager::AddHint(int amount) {
  hint = SaturatingAdd(hint, amount);
  StoreAndFlush(kHintKey, hint);
}

bool GameManager::UseHint() {
  // An empty purse is refused without a write; true means one hint has been deducted and stored.
  if (hint <= 0) return false;
  hint -= 1;
  StoreAndFlush(kHintKey, hint);
  return true;
}

void GameManager::Update() {
  if (instance_.get() != this) return;  // a copy waiting for its destruction takes no keys
  if (queuedTestLevel_ > 0) LoadTestLevel(std::exchange(queuedTestLevel_, 0));
  if (eng::Inputs::GetKeyDown(eng::KeyCode::R)) {
    screens::CloseOpenScreens();
    Restart();
  }
  // While the keyboard focus is shown the arrows steer it; D and A still step through the levels.
  const bool arrows = !KeyboardNavigator::ArrowKeysTaken();
  if ((arrows && eng::Inputs::GetKeyDown(eng::KeyCode::RightArrow)) || eng::Inputs::GetKeyDown(eng::KeyCode::D))
    LoadNextTestLevel();
  if ((arrows && eng::Inputs::GetKeyDown(eng::KeyCode::LeftArrow)) || eng::Inputs::GetKeyDown(eng::KeyCode::A))
    LoadPrevTestLevel();
}

void GameManager::LoadNextTestLevel() {
  // Wraps round at the end: after 855 comes 1.
  int level = currentLevel >= kLastTestLevel ? 1 : currentLevel + 1;
  eng::Log::Info("Test: Loading Next Level {0}", level);
  LoadTestLevel(level);
}

void GameManager::LoadPrevTestLevel() {
  // Stops at the first level instead of wrapping; from level 1 the key reloads level 1.
  int level = currentLevel <= 1 ? 1 : currentLevel - 1;
  eng::Log::Info("Test: Loading Prev Level {0}", level);
  LoadTestLevel(level);
}

void GameManager::LoadTestLevel(int level) {
  isTestLevel = true;
  isDailyLevel = false;
  levelTestIndex = level;
  SetCurrentLevel(level);
  screens::CloseOpenScreens();
  Restart();
}

void GameManager::SetUIManager(UIManager* manager) { uiManager = manager; }
void GameManager::SetBoardManager(BoardManager* manager) { boardManager = manager; }
