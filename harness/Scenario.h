#pragma once
// Scenario scripts: drive the real game headless from a text file, one step per line, and check what
// happens. The runner knows the engine; game-specific checks and the state dump are plugged in by the
// game (see GameScenario.h), so this file stays free of game classes.
//
// Format: one step per line; '#' starts a comment; words are separated by spaces; "double quotes" keep
// spaces in one word. See the README for the list of steps.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace eng {
class Engine;
class GameObject;
namespace Log {
class Capture;
}
}  // namespace eng

namespace serpentine {

struct ScenarioLine {
  int number = 0;          // 1-based line in the file
  std::string text;        // the line as written, for messages
  std::vector<std::string> words;
};

// Number words of a script; std::invalid_argument (a malformed line) when the word is not one.
int ScenarioInt(const std::string& word);
float ScenarioFloat(const std::string& word);
bool ScenarioBool(const std::string& word);  // true/false or 1/0

// An object by "Root/Child/..." path or, without a slash, by name (depth first over the scene);
// inactive objects only when asked.
eng::GameObject* FindScenarioObject(eng::Engine& engine, const std::string& nameOrPath, bool includeInactive);

// Splits a script into steps; false with "line N: why" for a line that cannot be split (an open quote).
bool ParseScenario(const std::string& text, std::vector<ScenarioLine>* out, std::string* error);

class ScenarioRunner {
 public:
  // Result of a check: ok, or what was found instead.
  struct CheckResult {
    bool ok = false;
    std::string found;
  };
  // A named check: takes the words after its name; throws std::invalid_argument for malformed words.
  using CheckFn = std::function<CheckResult(const std::vector<std::string>& args)>;
  // A set-up step that runs before the scene is built (store keys, test level, scene settings); a
  // step of the table that refuses to run once the game has.
  using SetupFn = std::function<void(const std::vector<std::string>& args)>;

  explicit ScenarioRunner(eng::Engine& engine);
  ~ScenarioRunner();

  void AddCheck(const std::string& name, CheckFn fn, std::string usage);
  // A step added by a plug-in ("tap-ui"): takes the words after its name; a result that is not ok fails
  // the script with "expected <usage words>, found <found>"; throws std::invalid_argument when malformed.
  // It goes into the same table as the built-in steps (a step of the same name replaces the one there).
  using StepFn = std::function<CheckResult(const std::vector<std::string>& args)>;
  void AddStep(const std::string& name, StepFn fn, std::string usage);
  // Press and release at a screen point (pixels, y up), one frame each, as a player's quick tap.
  void TapScreen(float sx, float sy) { Tap(sx, sy); }
  void AddSetup(const std::string& name, SetupFn fn, std::string usage);
  void SetDump(std::function<nlohmann::json()> dump) { dump_ = std::move(dump); }
  void SetScreenshot(std::function<bool(const std::string& path)> fn) { screenshot_ = std::move(fn); }
  // Runs the script's frames some other way than Engine::StepFrames (in a window, to watch it).
  void SetFrameStepper(std::function<void(int frames, float delta)> fn) { stepFrames_ = std::move(fn); }
  // Builds the scene; called before the first step that is not a set-up step.
  void SetSceneStarter(std::function<void()> start) { startScene_ = std::move(start); }
  // Applies a scene setting "Object/Path.Component.field value" to the built scene; false if unknown.
  void SetSettingApplier(std::function<bool(const std::string& target, const std::string& value, std::string* why)> fn) {
    applySetting_ = std::move(fn);
  }
  // Where an object (by name or path) is on screen, for "tap-object"; false when not found.
  void SetObjectLocator(std::function<bool(const std::string& nameOrPath, float* sx, float* sy)> fn) {
    locate_ = std::move(fn);
  }
  // World point to screen pixels, for "tap-world"; false when there is no camera.
  void SetWorldToScreen(std::function<bool(float wx, float wy, float* sx, float* sy)> fn) {
    worldToScreen_ = std::move(fn);
  }

  // Runs the script. Returns 0 when every step passed, 1 when a check failed or timed out (one line on
  // err naming the script line, what was expected and what was found), 2 for a malformed script.
  int Run(const std::vector<ScenarioLine>& lines, std::ostream& out, std::ostream& err);

  float frameDelta = 1.0f / 60.0f;
  // The folder of the script being run: relative folders in set-up steps ("levels DIR") are taken from
  // it, so a script runs the same from any working directory. Empty: the working directory.
  std::string scriptDir;

 private:
  struct Failure {
    int code;
    std::string message;
  };
  void Step(int frames);
  // Builds the scene once, saving the set-up's store values first.
  void StartScene();
  // Runs the first frame when nothing has run yet, for steps that look at the running game.
  void EnsureStarted() {
    if (!started_) Step(0);
  }
  void FlushStore();
  CheckResult Evaluate(const std::vector<std::string>& words, size_t from);
  void Tap(float sx, float sy);

  using Words = std::vector<std::string>;
  // One step of a script: runs with the line's words (the step's name first) and returns why the step
  // failed, empty when it passed; throws std::invalid_argument (or a JSON error) for a malformed line.
  using LineFn = std::function<std::string(const Words& words)>;
  struct StepEntry {
    LineFn run;
    std::string usage;
  };
  // Every step a script can name, built-in or added, by name.
  std::map<std::string, StepEntry> steps_;
  void AddLine(const std::string& name, std::string usage, LineFn run) {
    steps_[name] = StepEntry{std::move(run), std::move(usage)};
  }
  void AddChecks();
  void AddLogChecks();
  // The built-in steps by what they drive (ScenarioSteps.cpp).
  void AddSetUpSteps();
  void AddTimeSteps();
  void AddPointerSteps();
  void AddDeviceSteps();
  void AddOutputSteps();
  // The screen point of the world point in w[1], w[2]; `what` names the step in the message when
  // there is no camera to aim with.
  eng::Vector2 ScreenPointOfWorld(const Words& w, const char* what);
  // The held pointer goes down at a point / moves there in a straight line, one even step per frame.
  void Press(eng::Vector2 at);
  void DragTo(eng::Vector2 to, int frames);

  eng::Engine& engine_;
  struct Check {
    CheckFn fn;
    std::string usage;
  };
  std::map<std::string, Check> checks_;
  std::function<bool(float, float, float*, float*)> worldToScreen_;
  std::function<nlohmann::json()> dump_;
  std::function<bool(const std::string&)> screenshot_;
  std::function<void(int, float)> stepFrames_;
  std::function<void()> startScene_;
  std::function<bool(const std::string&, const std::string&, std::string*)> applySetting_;
  std::function<bool(const std::string&, float*, float*)> locate_;
  std::ostream* out_ = nullptr;  // where the running script's dumps go
  eng::Vector2 pointer_{};  // where the pointer is (held or not), for press, drag and release
  bool started_ = false;
  bool storeDirty_ = false;
  size_t logMark_ = 0;
  std::unique_ptr<eng::Log::Capture> capture_;
};

}  // namespace serpentine
