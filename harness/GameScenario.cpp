/*
 * Connects a scenario runner to the running game and runs a script file from disk through it.
 * InstallGameScenario registers the setups, settings, checks, screen hooks and JSON state dump.
 * The "level" and "scene" setups only record their choice in shared values, which the scene
 * starter reads later when it loads the scene. RunScenarioFile reads and parses the script, builds
 * a runner, installs all of this, and then lets an optional host replace the frame stepping and
 * screenshots. The registered callbacks hold the engine, and some the runner, by reference, so
 * both must live as long as the callbacks can be called.
 */
#include "GameScenario.h"

#include "Replay.h"
#include "UiScenario.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Scenario.h"
#include "Scripts/AccessibilitySettings.h"
#include "Scripts/AdsControl.h"
#include "Scripts/Announcer.h"
#include "Scripts/BoardManager.h"
#include "Scripts/CameraController.h"
#include "Scripts/DailyLevel.h"
#include "Scripts/DailyProgress.h"
#include "Scripts/Direction.h"
#include "Scripts/GameManager.h"
#include "Scripts/KeyboardNavigator.h"
#include "Scripts/LevelData.h"
#include "Scripts/LevelFiles.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/SnakeMovementLib/DemoPath.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider2D.h"
#include "engine/platform/HeadlessTarget.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"

namespace serpentine {

using nlohmann::json;

namespace {

const char* DirectionName(Direction d) {
  switch (d) {
    case Direction::UP: return "UP";
    case Direction::DOWN: return "DOWN";
    case Direction::LEFT: return "LEFT";
    case Direction::RIGHT: return "RIGHT";
    case Direction::UP_RIGHT: return "UP_RIGHT";
    case Direction::UP_LEFT: return "UP_LEFT";
    case Direction::DOWN_RIGHT: return "DOWN_RIGHT";
    case Direction::DOWN_LEFT: return "DOWN_LEFT";
  }
  // Reached only for a value that is none of the enumerators above, so a dump never fails on an
  // odd direction.
  return "?";
}

json Vec(eng::Vector3 v) { return json::array({v.x, v.y, v.z}); }

// The level's arrow a snake was spawned from: snakes are named "Snake_<arrow index>".
const Arrow* ArrowOf(const BoardManager& board, const SnakeManager& snake) {
  // The returned pointer refers into the board's own level data, so it must not be kept beyond
  // that data. Null means that no arrow could be matched.
  const LevelData* data = board.GetLevelData();
  const std::string& n = snake.name();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  if (!data || n.rfind("Snake_", 0) != 0) return nullptr;
  try {
    // "Snake_12" yields 12. A name without digits after the prefix, or with a number too large,
    // makes stoul throw, which ends in the null result below.
    size_t index = std::stoul(n.substr(6));
    return index < data->arrows.size() ? &data->arrows[index] : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Null segments are skipped in the list but still counted in "segmentCount", so the two can differ
// in length.
json DumpSnake(const BoardManager& board, const SnakeManager& s) {
  json segs = json::array();
  for (const auto& seg : s.segments) {
    if (!seg) continue;
    eng::Vector3 p = seg->transform()->position();
    segs.push_back({{"name", seg->name()},
                    {"position", json::array({p.x, p.y})},
                    {"direction", DirectionName(seg->GetDirection())},
                    {"order", seg->GetSortingOrder()}});
  }
  // A snake that matches no arrow of the level is still dumped, with a null colour.
  const Arrow* arrow = ArrowOf(board, s);
  return {{"name", s.name()},
          {"color", arrow ? json(arrow->color) : json(nullptr)},
          {"moving", s.isMoving},
          {"forward", s.moveForward},
          {"escaped", s.hasMovedOut},
          {"headDistance", s.currentDistance},
          {"moveOutPoint", Vec(s.moveOutPosition)},
          {"segmentCount", static_cast<int>(s.segments.size())},
          {"segments", segs}};
}

// The waypoint follower of the DemoPath scene: its movement, the path as it is now and every chain object.
json DumpDemoPath(const DemoPath& p) {
  // A missing waypoint becomes a JSON null instead of being dropped, so that an index in the dump
  // is still the index in the path.
  json waypoints = json::array();
  for (const auto& w : p.waypoints) waypoints.push_back(w ? Vec(w->transform()->position()) : json(nullptr));
  json objects = json::array();
  // Unlike the waypoints, missing chain objects are left out entirely; a reader has to go by
  // "name", not by position in the list.
  auto add = [&objects](const eng::GameObject* o) {
    if (!o) return;
    eng::Vector3 pos = o->transform()->position();
    objects.push_back({{"name", o->name()},
                       {"position", json::array({pos.x, pos.y})},
                       {"rotation", o->transform()->rotation()}});
  };
  // Head, body and tail are added in this order, so the list runs along the chain.
  add(p.headObject.get());
  for (const auto& b : p.bodyObjects) add(b.get());
  add(p.tailObject.get());
  return {{"moving", p.isMoving},
          {"forward", p.moveForward},
          {"headDistance", p.currentDistance},
          {"pathLength", p.GetTotalPathLength()},
          {"startPosition", Vec(p.startPosition)},
          {"segmentDistances", p.segmentDistances},
          {"waypoints", waypoints},
          {"objects", objects}};
}

// Builds the snapshot from whatever the scene holds. The scene name, frame, time and screens are
// present in every dump; the game manager's keys, "board", "snakes", "camera" and "demoPath"
// appear only when their object is found, so a reader must allow for missing keys.
json Dump(eng::Engine& engine) {
  json d = json::object();
  d["scene"] = engine.scenes().activeSceneName();
  d["frame"] = engine.time().frameCount;
  d["time"] = engine.time().time;
  if (GameManager* gm = engine.tree().FindObjectOfType<GameManager>()) {
    d["state"] = std::string(GameStateName(gm->GetState()));
    d["currentLevel"] = gm->currentLevel;
    d["coins"] = gm->coin;
    d["hints"] = gm->hint;
    d["testMode"] = gm->isTestLevel;
    // There may be no navigator yet; the focus is then dumped as an empty string.
    const KeyboardNavigator* nav = KeyboardNavigator::Existing();
    d["accessibility"] = {{"reducedMotion", a11y::ReducedMotion()},
                          {"interfaceScale", a11y::InterfaceScalePercent()},
                          {"leftHanded", a11y::LeftHanded()},
                          {"focus", nav ? nav->FocusDescription() : std::string()},
                          {"announcement", announcer::Last()}};
    // Read once, so that the date, the streak and the cleared flag all describe the same day.
    const int64_t today = daily::Today();
    d["daily"] = {{"playing", gm->isDailyLevel},
                  {"today", daily::FormatDate(daily::FromDayNumber(today))},
                  {"streak", daily::StreakOn(today)},
                  {"clearedToday", daily::ClearedOn(today)}};
  }
  if (BoardManager* board = engine.tree().FindObjectOfType<BoardManager>()) {
    json b = {{"totalSnakeCount", board->GetTotalSnakeCount()},
              {"escapedSnakeCount", board->GetEscapedSnakeCount()},
              {"nodeSpacing", board->nodeSpacing},
              {"currentHint", board->currentHintSnake ? json(board->currentHintSnake->name()) : json(nullptr)}};
    json hinted = json::array();
    for (const auto& h : board->hintedSnakes)
      if (h) hinted.push_back(h->name());
    b["hintedSnakes"] = hinted;
    if (const LevelData* data = board->GetLevelData(); data && data->size)
      b["gridSize"] = json::array({data->size->x, data->size->y});
    d["board"] = b;
    json snakes = json::array();
    for (const auto& s : board->GetSnakes())
      if (s) snakes.push_back(DumpSnake(*board, *s));
    d["snakes"] = snakes;
  }
  if (eng::Camera* cam = eng::Camera::main()) {
    json c = {{"size", cam->orthographicSize}, {"position", Vec(cam->transform()->position())}};
    // The zoom keys are added only when the scene has a camera controller; size and position need
    // just the main camera.
    if (CameraController* cc = engine.tree().FindObjectOfType<CameraController>()) {
      c["zoomIndex"] = cc->currentZoomLevelIndex;
      c["canZoom"] = cc->canZoom;
    }
    d["camera"] = c;
  }
  if (const DemoPath* demo = engine.tree().FindObjectOfType<DemoPath>()) d["demoPath"] = DumpDemoPath(*demo);
  d["screens"] = DumpScreens(engine);
  return d;
}

// Scene settings a script may change: "Component.field" -> setter on the component of the object.
using Setter = std::function<bool(eng::GameObject&, const std::string&)>;

// Builds a setter for one data member: it finds component C on the object, parses the word and
// stores the result. Field<GameManager, int>(&GameManager::levelTestIndex, ScenarioInt) turns the
// word "12" into levelTestIndex = 12.
template <class C, class F>
Setter Field(F C::*member, std::function<F(const std::string&)> parse) {
  return [member, parse](eng::GameObject& go, const std::string& value) {
    C* c = go.GetComponent<C>();
    // False means only that the component is missing, which ApplySetting reports by name. A word
    // the parser refuses leaves as an exception instead, before the member is changed.
    if (!c) return false;
    c->*member = parse(value);
    return true;
  };
}

// A spacing between kMinSpacing and kMaxSpacing world units: segments are laid out one per spacing,
// so 1e-20 asked for more of them than memory holds, and 1e30 for a board no camera frames.
constexpr float kMinSpacing = 0.01f, kMaxSpacing = 100.0f;
// Both limits are themselves allowed. Throws for a value outside them, so the member keeps its old
// spacing.
float Spacing(const std::string& word) {
  const float v = ScenarioFloat(word);
  if (v < kMinSpacing || v > kMaxSpacing)
    throw std::invalid_argument("a spacing must be from 0.01 to 100, not " + word);
  return v;
}

// The table is the full list of what "set" can change; a key must match exactly, in the form
// Component.field. It is built on the first call and shared by every runner, so setters must not
// capture anything that belongs to one runner or engine.
const std::map<std::string, Setter>& Settings() {
  static const std::map<std::string, Setter> settings = {
      {"GameManager.isTestLevel", Field<GameManager, bool>(&GameManager::isTestLevel, ScenarioBool)},
      {"GameManager.levelTestIndex", Field<GameManager, int>(&GameManager::levelTestIndex, ScenarioInt)},
      {"BoardManager.nodeSpacing", Field<BoardManager, float>(&BoardManager::nodeSpacing, Spacing)},
      {"BoardManager.segmentSpacing", Field<BoardManager, float>(&BoardManager::segmentSpacing, Spacing)},
      {"BoardManager.showGridArea", Field<BoardManager, bool>(&BoardManager::showGridArea, ScenarioBool)},
      {"CameraController.tapTimeThreshold", Field<CameraController, float>(&CameraController::tapTimeThreshold, ScenarioFloat)},
      {"CameraController.dragSensitivity", Field<CameraController, float>(&CameraController::dragSensitivity, ScenarioFloat)},
      {"CameraController.minGridSizeForZoom", Field<CameraController, int>(&CameraController::minGridSizeForZoom, ScenarioInt)},
      {"SnakeManager.moveSpeed", Field<SnakeManager, float>(&SnakeManager::moveSpeed, ScenarioFloat)},
      {"SnakeManager.boostSpeed", Field<SnakeManager, float>(&SnakeManager::boostSpeed, ScenarioFloat)},
      {"SnakeManager.segmentSpacing", Field<SnakeManager, float>(&SnakeManager::segmentSpacing, Spacing)},
      {"AdsControl.useTestAds", Field<AdsControl, bool>(&AdsControl::useTestAds, ScenarioBool)},
      {"AdsControl.enableConsentDebugging", Field<AdsControl, bool>(&AdsControl::enableConsentDebugging, ScenarioBool)},
  };
  return settings;
}

// "level N" and "levels DIR": the level the scene starts with (in test mode) and the folder levels come
// from.
void AddLevelSetups(ScenarioRunner& runner, const std::shared_ptr<int>& pendingLevel) {
  // Only stores the number; the scene starter applies it once the scene is loaded. Numbers below 1
  // are refused because 0 in pendingLevel stands for "no level asked for".
  runner.AddSetup("level", [pendingLevel](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: level N");
    int n = ScenarioInt(a[0]);
    if (n < 1) throw std::invalid_argument("level numbers start at 1");
    *pendingLevel = n;
  }, "level N   (test mode: the game builds level N and saves no progress)");
  // The level folder a "levels" step names holds for this runner only: set back when the runner goes.
  struct LevelFolderRestore {
    // Remembers the folder in use when the setups are registered, not when a "levels" line runs,
    // so several such lines still lead back to the starting folder.
    std::string previous = LevelFiles::Folder();
    ~LevelFolderRestore() { LevelFiles::SetFolder(previous); }
  };
  // The "levels" callback keeps this object alive. When the last copy of the callback is
  // destroyed, the destructor puts the folder back.
  auto restore = std::make_shared<LevelFolderRestore>();
  runner.AddSetup("levels", [&runner, restore](const std::vector<std::string>& a) {
    namespace fs = std::filesystem;
    if (a.size() != 1) throw std::invalid_argument("usage: levels DIR");
    fs::path dir(a[0]);
    // With a script in /a/b, "levels ../maps" becomes /a/b/../maps and then /a/maps. Without a
    // script folder, a relative path stays relative to the working directory.
    if (dir.is_relative() && !runner.scriptDir.empty()) dir = fs::path(runner.scriptDir) / dir;
    dir = dir.lexically_normal();
    std::error_code ec;
    // The error-code overload does not throw on a failed lookup; such a path simply counts as no
    // folder.
    if (!fs::is_directory(dir, ec)) throw std::invalid_argument("no level folder " + dir.string());
    bool any = false;
    // Stops at the first level file or at the first read error. Errors go to ec rather than being
    // thrown, and an unreadable folder ends up in the "no level files" message.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end && !any; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // "lv" and ".json" take 7 characters together, so more than 7 requires something in between:
      // "lv1.json" has 8 and passes, "lv.json" has 7 and does not. The part in between is not
      // checked to be a number.
      any = name.size() > 7 && name.rfind("lv", 0) == 0 && name.substr(name.size() - 5) == ".json";
    }
    if (!any) throw std::invalid_argument(dir.string() + " holds no level files (lv1.json ...)");
    // Set only after all checks, so a refused line leaves the current folder as it was.
    LevelFiles::SetFolder(dir.string());
  }, "levels DIR   (the level files lv{N}.json are read from DIR, relative to the script's folder)");
}

// "scene NAME" and the starter that loads that scene (with the pending test level) before the first step.
void AddSceneSetup(ScenarioRunner& runner, eng::Engine& engine, const std::string& sceneName,
                   const std::shared_ptr<int>& pendingLevel) {
  // Shared by the setup and the starter below; it keeps the caller's scene name unless a "scene"
  // line replaces it.
  auto scene = std::make_shared<std::string>(sceneName);
  runner.AddSetup("scene", [&engine, scene](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: scene NAME");
    // Checked when the line is read, so a misspelt name is reported there and not as a failed load
    // later.
    if (!engine.scenes().HasScene(a[0])) throw std::invalid_argument("unknown scene '" + a[0] + "'");
    *scene = a[0];
  }, "scene NAME   (the scene to start in, Game unless told)");
  runner.SetSceneStarter([&engine, scene, pendingLevel] {
    // If the load fails, the pending level is not applied to whatever scene is still there.
    if (!engine.scenes().LoadSceneImmediate(*scene)) return;
    if (*pendingLevel > 0)
      if (GameManager* gm = engine.tree().FindObjectOfType<GameManager>()) {
        // Set after the load, so that the values reach the manager found in the new scene. When no
        // level was asked for, the manager keeps the values it has.
        gm->isTestLevel = true;
        gm->levelTestIndex = *pendingLevel;
      }
  });
}

// A "set Object.Component.field value" line: false with the reason in *why when it names nothing known.
bool ApplySetting(eng::Engine& engine, const std::string& target, const std::string& value, std::string* why) {
  // Object/Path.Component.field: the object part may itself hold dots, so split at the last two.
  size_t fieldDot = target.rfind('.');
  // For "Area.v2.SnakeManager.moveSpeed" the object is "Area.v2" and the key
  // "SnakeManager.moveSpeed". The test for 0 matters: with a dot in first place, fieldDot - 1
  // would wrap around to the largest size_t, and the search would find the same dot again.
  size_t compDot = fieldDot == std::string::npos || fieldDot == 0 ? std::string::npos : target.rfind('.', fieldDot - 1);
  if (compDot == std::string::npos) {
    *why = "expected Object.Component.field";
    return false;
  }
  std::string object = target.substr(0, compDot);
  std::string key = target.substr(compDot + 1);
  // The key is looked up before the object, so an unknown setting is reported as such even when
  // the object does not exist either.
  auto it = Settings().find(key);
  if (it == Settings().end()) {
    *why = "no setting " + key;
    return false;
  }
  // The scene is searched first; the template lookup below is only a fallback for when nothing
  // there has that name.
  eng::GameObject* go = FindScenarioObject(engine, object, true);
  // Templates live outside the scene: "SnakeTemplate" names the board's snake template.
  if (!go && object == "SnakeTemplate")
    if (BoardManager* b = engine.tree().FindObjectOfType<BoardManager>()) go = b->snakeTemplate.get();
  if (!go) {
    *why = "no object " + object;
    return false;
  }
  // The message names just the component: "SnakeManager.moveSpeed" is cut at its dot to
  // "SnakeManager".
  if (!it->second(*go, value)) {
    *why = object + " has no " + key.substr(0, key.find('.'));
    return false;
  }
  return true;
}

// Screen positions of world points and of named objects, and screenshots of the frame as drawn.
void InstallScreenHooks(ScenarioRunner& runner, eng::Engine& engine) {
  // The camera is looked up on each call, because a scene change can replace it. Without one the
  // hook returns false and leaves the outputs untouched.
  runner.SetWorldToScreen([](float wx, float wy, float* sx, float* sy) {
    eng::Camera* cam = eng::Camera::main();
    if (!cam) return false;
    eng::Vector3 s = cam->WorldToScreenPoint({wx, wy, 0});
    *sx = s.x;
    *sy = s.y;
    return true;
  });
  runner.SetObjectLocator([&engine](const std::string& path, float* sx, float* sy) {
    eng::GameObject* go = FindScenarioObject(engine, path, false);
    eng::Camera* cam = eng::Camera::main();
    if (!go || !cam) return false;
    eng::Vector3 p = go->transform()->position();
    // An enabled collider's centre is preferred to the transform's position, since the shape that
    // takes a tap may be offset from its object.
    if (auto* col = go->GetComponent<eng::Collider2D>(); col && col->isActiveAndEnabled()) {
      eng::Vector2 c = col->bounds().center();
      p = {c.x, c.y, 0};
    }
    eng::Vector3 s = cam->WorldToScreenPoint(p);
    *sx = s.x;
    *sy = s.y;
    // The coordinates are written even when the point is off the screen; only the result tells the
    // two cases apart. Points exactly on the edge count as visible.
    return s.x >= 0 && s.y >= 0 && s.x <= engine.config().screenWidth && s.y <= engine.config().screenHeight;
  });
  // The first screenshot attaches an off-screen target and runs one frame into it; from then on every
  // frame is drawn there, so a screenshot is the last frame exactly as rendered (debug overlay included).
  auto target = std::make_shared<std::unique_ptr<eng::platform::HeadlessTarget>>();
  // The target sits in a unique_ptr inside a shared_ptr because std::function needs a copyable
  // callable, and all copies must share one target.
  runner.SetScreenshot([&engine, target, &runner](const std::string& path) {
    if (!*target) {
      *target = std::make_unique<eng::platform::HeadlessTarget>(engine);
      // A target that failed to set up is kept, so later screenshots also return false at the
      // check below instead of trying again.
      if (!(*target)->ok()) return false;
      // This moves the game on by one frameDelta, so a script's first screenshot costs a frame of
      // game time that later ones do not.
      engine.Step(runner.frameDelta);
    }
    return (*target)->ok() && (*target)->SavePNG(path);
  });
}

// The game's checks on the game manager and the board, and the calendar day the daily level sees.
void AddGameChecks(ScenarioRunner& runner, eng::Engine& engine) {
  using CR = ScenarioRunner::CheckResult;
  // Looked up for each check rather than once, because loading a scene can replace the manager.
  auto gm = [&engine]() -> GameManager* { return engine.tree().FindObjectOfType<GameManager>(); };
  // Wrong usage throws, while a missing manager is an ordinary failed check. The actual state is
  // returned as text in both outcomes of the comparison, which is by exact name.
  runner.AddCheck("state", [gm](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: state NAME");
    GameManager* g = gm();
    if (!g) return CR{false, "no game manager"};
    std::string now(GameStateName(g->GetState()));
    return CR{now == a[0], now};
  }, "state Home|Play|Pause|TimeOut|LifeOut|GameOver|LevelClear");
  // Makes a check that compares one integer of the game manager with the script's number. The
  // usage text is captured as a bare pointer, so it must be a string literal or otherwise outlive
  // the runner.
  auto intCheck = [gm](const char* usage, std::function<int(GameManager&)> read) {
    return [gm, usage, read](const std::vector<std::string>& a) {
      if (a.size() != 1) throw std::invalid_argument(std::string("usage: ") + usage);
      // Parsed before the manager is looked up, so a malformed number is reported as such even in
      // a scene without a game.
      int want = ScenarioInt(a[0]);
      GameManager* g = gm();
      if (!g) return CR{false, "no game manager"};
      int v = read(*g);
      return CR{v == want, std::to_string(v)};
    };
  };
  runner.AddCheck("level", intCheck("level N", [](GameManager& g) { return g.currentLevel; }), "level N");
  runner.AddCheck("coins", intCheck("coins N", [](GameManager& g) { return g.coin; }), "coins N");
  runner.AddCheck("hints", intCheck("hints N", [](GameManager& g) { return g.hint; }), "hints N");
  // The calendar day the daily level and its streak see; each script starts on the clock's day.
  daily::SetToday(std::nullopt);
  // The chosen day is kept outside the runner and is not put back when the runner goes; the reset
  // above is what gives the next installation the clock's day again.
  runner.AddStep("set-date", [](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: set-date YYYY-MM-DD");
    const std::optional<daily::Date> date = daily::ParseDate(a[0]);
    if (!date) throw std::invalid_argument("set-date: '" + a[0] + "' is not a date (YYYY-MM-DD)");
    daily::SetToday(daily::DayNumber(*date));
    return CR{true, ""};
  }, "set-date YYYY-MM-DD");
  // Reads the board directly instead of going through intCheck, which only reaches the game
  // manager.
  runner.AddCheck("escaped", [&engine](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: escaped N");
    BoardManager* b = engine.tree().FindObjectOfType<BoardManager>();
    if (!b) return CR{false, "no board"};
    return CR{b->GetEscapedSnakeCount() == ScenarioInt(a[0]), std::to_string(b->GetEscapedSnakeCount())};
  }, "escaped N   (snakes escaped on this board)");
}

}  // namespace

// Gives the same snapshot as the runner's dump, as compact JSON on one line.
std::string DumpGameState(eng::Engine& engine) { return Dump(engine).dump(); }

// Call it before Run, and before setting any hook that should replace one of the hooks installed
// here.
void InstallGameScenario(ScenarioRunner& runner, eng::Engine& engine, const std::string& sceneName) {
  // Links the "level" setup to the scene starter. It is new for each installation, so a level
  // asked for by one script does not carry over to the next.
  auto pendingLevel = std::make_shared<int>(0);
  AddLevelSetups(runner, pendingLevel);
  AddSceneSetup(runner, engine, sceneName, pendingLevel);
  runner.SetSettingApplier([&engine](const std::string& target, const std::string& value, std::string* why) {
    return ApplySetting(engine, target, value, why);
  });
  runner.SetDump([&engine] { return Dump(engine); });
  InstallUiScenario(runner, engine);
  InstallReplaySteps(runner, engine);
  InstallScreenHooks(runner, engine);
  AddGameChecks(runner, engine);
}

// The returned hooks refer to the window, the engine and the error stream, so all three must
// outlive the host and any runner that copied its hooks.
ScenarioHost WindowScenarioHost(eng::platform::SdlWindow& window, eng::Engine& engine, std::ostream& err) {
  ScenarioHost host;
  host.stepFrames = [&window, &engine](int n, float dt) {
    // The work is done in the loop condition: stepping ends after n frames, or earlier when
    // StepFrame returns false.
    for (int i = 0; i < n && window.StepFrame(engine, dt); ++i) {
    }
  };
  // The hook can only return a bool, so the reason for a failure is written to err here.
  host.screenshot = [&window, &engine, &err](const std::string& path) {
    std::string why;
    if (window.SaveScreenshot(engine, path, &why)) return true;
    err << "scenario: cannot write the screenshot " << path << ": " << why << "\n";
    return false;
  };
  return host;
}

// Returns 2 when the script cannot be read or parsed, before any runner exists or the game is
// touched; otherwise the code that Run gives.
int RunScenarioFile(eng::Engine& engine, const std::string& path, std::ostream& out, std::ostream& err,
                    const std::string& sceneName, const ScenarioHost* host) {
  // Only a regular file of a few megabytes: a FIFO would block the open (past a quit signal) until
  // something writes to it, and /dev/zero would be read until memory runs out.
  std::error_code ec;
  // This follows symbolic links, so a link to a regular file is accepted and a link to a device is
  // not.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) {
    err << "scenario: " << path << " is not a regular file\n";
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "scenario: cannot read " << path << "\n";
    return 2;
  }
  // One byte more than the limit is enough to spot an oversized file without reading the rest: a
  // file of exactly the limit fills all but the last byte, and any larger one fills the whole
  // buffer.
  std::string text(kMaxScenarioBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer puts the stream into a failed state, which is expected here;
  // gcount still holds the bytes read, and an empty file gives an empty text.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxScenarioBytes) {
    err << "scenario: " << path << " is larger than " << (kMaxScenarioBytes >> 20) << " MB\n";
    return 2;
  }
  std::vector<ScenarioLine> lines;
  std::string why;
  if (!ParseScenario(text, &lines, &why)) {
    err << path << ": " << why << "\n";
    return 2;
  }
  ScenarioRunner runner(engine);
  // Must be set before Run, since "levels" lines resolve against it. For a bare file name it is
  // empty, and such lines then use the working directory.
  runner.scriptDir = std::filesystem::path(path).parent_path().string();
  InstallGameScenario(runner, engine, sceneName);
  // Comes after InstallGameScenario so that the host's screenshot replaces the off-screen one. A
  // host may leave either hook empty to keep what the runner already has.
  if (host) {
    if (host->stepFrames) runner.SetFrameStepper(host->stepFrames);
    if (host->screenshot) runner.SetScreenshot(host->screenshot);
  }
  int code = runner.Run(lines, out, err);
  return code;
}

}  // namespace serpentine
