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
  // A set-up step that runs before the scene is built (store keys, test level, scene settings).
  using SetupFn = std::function<void(const std::vector<std::string>& args)>;

  explicit ScenarioRunner(eng::Engine& engine);
  ~ScenarioRunner();

  void AddCheck(const std::string& name, CheckFn fn, std::string usage);
  // A step added by a plug-in ("tap-ui"): takes the words after its name; a result that is not ok fails
  // the script with "expected <usage words>, found <found>"; throws std::invalid_argument when malformed.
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
  void FlushStore();
  CheckResult Evaluate(const std::vector<std::string>& words, size_t from);
  void Tap(float sx, float sy);

  eng::Engine& engine_;
  struct Check {
    CheckFn fn;
    std::string usage;
  };
  std::map<std::string, Check> checks_;
  struct Setup {
    SetupFn fn;
    std::string usage;
  };
  std::map<std::string, Setup> setups_;
  struct PluginStep {
    StepFn fn;
    std::string usage;
  };
  std::map<std::string, PluginStep> steps_;
  // Runs a plug-in step; false (with the message on err) when it failed.
  bool RunPluginStep(const PluginStep& step, const std::vector<std::string>& words, const std::string& where,
                     std::ostream& err);
  std::function<bool(float, float, float*, float*)> worldToScreen_;
  std::function<nlohmann::json()> dump_;
  std::function<bool(const std::string&)> screenshot_;
  std::function<void(int, float)> stepFrames_;
  std::function<void()> startScene_;
  std::function<bool(const std::string&, const std::string&, std::string*)> applySetting_;
  std::function<bool(const std::string&, float*, float*)> locate_;
  bool started_ = false;
  bool storeDirty_ = false;
  size_t logMark_ = 0;
  std::unique_ptr<eng::Log::Capture> capture_;
};

}  // namespace serpentine
