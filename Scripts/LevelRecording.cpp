/*
 * Captures the state a level starts from as named text entries, and later puts the game back into
 * that state. OnLevelStart hands the entries to the input recorder together with a callback to
 * StateHash, and OnLevelLeft closes the recording. StartRecordedLevel parses the level, purse,
 * test, daily and levels entries back, so the order of words inside each must stay the same on
 * both sides. The other entries are written here but not read by it. StateHash depends on the
 * order in which values are fed, so reordering them changes every hash.
 */
#include "LevelRecording.h"

#include <filesystem>
#include <sstream>

#include "BoardManager.h"
#include "CameraController.h"
#include "GameManager.h"
#include "GameUI.h"
#include "LevelFiles.h"
#include "SnakeBodySegment.h"
#include "SnakeManager.h"
#include "UIManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Hash.h"
#include "engine/core/Random.h"
#include "engine/input/InputRecording.h"
#include "engine/render/Camera.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/storage/KeyValueStore.h"

namespace LevelRecording {

namespace {

// Null when no engine runs, when it has no recorder service or when the recorder is switched off.
// OnLevelStart and OnLevelLeft then return without doing anything, so the game may call them
// unconditionally.
eng::InputRecorder* Recorder() {
  if (!eng::Engine::HasCurrent()) return nullptr;
  eng::InputRecorder* r = eng::Engine::Current().services().Find<eng::InputRecorder>();
  return r && r->enabled() ? r : nullptr;
}

// Joins the names with commas and no spaces, because the result is one word of the space-separated
// "ads" entry. An empty set gives "-" so that the words after it keep their positions.
std::string Failures(const std::set<eng::ads::Failure>& failures) {
  std::string out;
  for (eng::ads::Failure f : failures) out += (out.empty() ? "" : ",") + std::string(eng::ads::FailureName(f));
  return out.empty() ? "-" : out;
}

// Hexadecimal floating-point text keeps every bit of the value, where rounded decimal text could
// read back slightly different. 0.5, for example, can be written as 0x1p-1. The buffer has ample
// room for the longest finite double.
std::string Hex(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

}  // namespace

void OnLevelStart(GameManager& gm) {
  eng::InputRecorder* recorder = Recorder();
  if (!recorder) return;
  eng::Engine& engine = eng::Engine::Current();
  std::vector<std::pair<std::string, std::string>> header;
  header.emplace_back("level", std::to_string(gm.currentLevel));
  // Coins first, then hints: 120 coins and 3 hints give "120 3", which StartRecordedLevel extracts
  // in that order.
  header.emplace_back("purse", std::to_string(gm.coin) + " " + std::to_string(gm.hint));
  header.emplace_back("test", std::string(gm.isTestLevel ? "1" : "0") + " " + std::to_string(gm.levelTestIndex));
  header.emplace_back("daily", std::string(gm.isDailyLevel ? "1" : "0") + " " + std::to_string(gm.dailyDay));
  header.emplace_back("from", std::string(GameStateName(gm.GetState())));
  // What a replay cannot bring back: the last clear's interstitial offer, still to come in this level.
  if (gm.pendingAdOffers > 0) header.emplace_back("carried", "interstitial-offer");
  // Level files from a folder of their own (a scenario's "levels" step): the replay reads them there.
  if (std::string folder = LevelFiles::Folder(); !folder.empty()) {
    std::error_code ec;
    // Made absolute so that the entry still names the same folder when the replay runs from
    // another working directory.
    header.emplace_back("levels", std::filesystem::absolute(folder, ec).lexically_normal().string());
  }
  // Both advertisement entries are written only when the simulated network is the one registered.
  if (auto* ads = engine.services().Find<eng::ads::SimulatedAdNetwork>()) {
    const eng::ads::NetworkConfig& c = ads->config();
    // Seven words in a fixed order: latency, fill rate, seed, region, failures, close delay,
    // rewarded duration. The fractional values go through Hex to stay exact.
    header.emplace_back("ads", Hex(c.latency) + " " + Hex(c.fillRate) + " " + std::to_string(c.seed) + " " +
                                   (c.region == eng::ads::ConsentRegion::EEA ? "eea" : "elsewhere") + " " +
                                   Failures(c.failures) + " " + Hex(c.interstitialCloseDelay) + " " +
                                   Hex(c.rewardedDuration));
    // Three cases are kept apart: no stored answer is "none", a stored refusal is "0" and a stored
    // agreement is "1".
    std::optional<bool> consent = ads->storedConsent();
    header.emplace_back("consent", consent ? (*consent ? "1" : "0") : "none");
  }
  // The callback holds the engine by reference, so it may be called only while that engine exists.
  recorder->Begin("level" + std::to_string(gm.currentLevel), std::move(header),
                  [&engine] { return StateHash(engine); });
}

void OnLevelLeft(const char* reason) {
  if (eng::InputRecorder* recorder = Recorder()) recorder->End(reason);
}

uint64_t StateHash(eng::Engine& engine) {
  eng::Fnv64 f;
  f.Int(engine.time().frameCount);
  // The number of random draws is hashed as well, so one draw too many shows up at once, even
  // before it affects anything on the board.
  f.Int(static_cast<int64_t>(eng::Random::GetPosition().draws));
  GameManager* gm = GameManager::Existing();
  // Without a game manager the hash covers just the frame count and the random position.
  if (!gm) return f.h;
  f.Int(static_cast<int>(gm->GetState()));
  f.Int(gm->currentLevel);
  f.Int(gm->coin);
  f.Int(gm->hint);
  if (UIManager* ui = gm->GetUIManager())
    if (GameUI* hud = ui->GameUI()) {
      f.Int(hud->currentLife);
      f.Int(hud->remainingTime);
    }
  if (BoardManager* board = gm->GetBoardManager()) {
    f.Int(board->GetTotalSnakeCount());
    f.Int(board->GetEscapedSnakeCount());
    for (const auto& ref : board->GetSnakes()) {
      const SnakeManager* s = ref.get();
      // The marker keeps the place of a snake that is gone. Without it, a list holding a lost
      // snake and then a live one would hash the same as the live one followed by the lost one.
      f.Int(s ? 1 : 0);
      if (!s) continue;
      f.Int(s->isMoving);
      f.Int(s->moveForward);
      f.Int(s->hasMovedOut);
      f.Float(s->currentDistance);
      // Placed in the snake's own space: the same test as world positions (the board's containers do
      // not move), without working a world matrix out for every segment of the largest board.
      for (const auto& seg : s->segments) {
        if (!seg) continue;
        const eng::Transform* t = seg->transform();
        const eng::Vector3 p = t->localPosition();
        f.Float(p.x);
        f.Float(p.y);
        f.Float(t->localRotation());
      }
    }
    // The zoom step is hashed apart from the camera's size below, so two runs differ as soon as
    // the chosen step does.
    if (CameraController* cc = board->cameraController.get()) f.Int(cc->currentZoomLevelIndex);
  }
  if (eng::Camera* cam = eng::Camera::main()) {
    eng::Vector3 p = cam->transform()->position();
    f.Float(p.x);
    f.Float(p.y);
    f.Float(cam->orthographicSize);
  }
  return f.h;
}

// The level and purse entries are checked before the store or the manager is touched, so a
// recording without them leaves the game as it was.
bool StartRecordedLevel(eng::Engine& engine, const eng::Recording& recording, std::string* why) {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    *why = "the game has no game manager";
    return false;
  }
  // These values stand when an entry is empty: test mode off with index 1.
  int level = 0, coin = 0, hint = 0, test = 0, testIndex = 1;
  std::istringstream levelWords(recording.Game("level")), purse(recording.Game("purse")),
      testWords(recording.Game("test"));
  if (!(levelWords >> level) || level < 1) {
    *why = "the recording names no level";
    return false;
  }
  if (!(purse >> coin >> hint)) {
    *why = "the recording has no purse line";
    return false;
  }
  // Not checked, unlike the two entries above: on empty text the extraction fails at once and the
  // defaults remain.
  testWords >> test >> testIndex;
  int daily = 0;
  long long dailyDay = 0;
  std::istringstream dailyWords(recording.Game("daily"));
  dailyWords >> daily >> dailyDay;
  // The store as the level read it (whatever the warm-up frames wrote is undone).
  eng::KeyValueStore& store = engine.store();
  // Emptied first, because a key the recording does not have would otherwise survive beside the
  // restored ones.
  store.DeleteAll();
  for (const auto& [key, value] : recording.store) store.SetInt(key, value);
  store.Save();
  // The manager's fields have to be in place before StartGame, which starts the level from them.
  gm->isTestLevel = test != 0;
  gm->levelTestIndex = testIndex;
  gm->currentLevel = level;
  gm->isDailyLevel = daily != 0;
  gm->dailyDay = dailyDay;
  gm->coin = coin;
  gm->hint = hint;
  // A recording without this entry leaves the current level folder in force.
  if (std::string folder = recording.Game("levels"); !folder.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
      *why = "the recording's level folder " + folder + " is not there";
      return false;
    }
    LevelFiles::SetFolder(folder);
  }
  // Random source and clock are put back last, directly before StartGame, so that no step in
  // between can move them on. StateHash includes both the draw count and the frame count, so a
  // different start would make every later comparison fail.
  eng::Random::Restore({recording.seed, recording.draws});
  eng::TimeState& t = engine.time();
  t.time = recording.time;
  t.unscaledTime = recording.unscaledTime;
  t.frameCount = recording.frameCount;
  t.timeScale = recording.timeScale;
  gm->StartGame();
  return true;
}

}  // namespace LevelRecording
