#include "Scenario.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"

namespace serpentine {

namespace {

void Need(const std::vector<std::string>& w, size_t from, size_t count, const char* usage) {
  if (w.size() - from != count) throw std::invalid_argument(std::string("usage: ") + usage);
}

// "*" matches any run of characters, "?" one character. One pass with a single backtrack point (the
// last star seen), so the time is at most pattern length times name length however many stars there are.
bool Glob(const char* p, const char* s) {
  const char* star = nullptr;  // the last star in the pattern
  const char* resume = nullptr;  // where in the name that star's run ends for now
  while (*s) {
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p == '?' || *p == *s) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;  // let the last star take one more character
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

// Frames for a wait of `seconds`, refusing what no run can wait: a count past a day of game time would
// overflow (1e30 s used to wrap into a single frame).
constexpr double kMaxWaitSeconds = 86400;
int FramesFor(double seconds, float frameDelta, const char* what) {
  if (!(seconds >= 0)) throw std::invalid_argument(std::string(what) + " takes 0 seconds or more");
  if (seconds > kMaxWaitSeconds)
    throw std::invalid_argument(std::string(what) + " takes at most 86400 seconds (a day of game time)");
  return static_cast<int>(std::ceil(seconds / frameDelta - 1e-4));
}

void Collect(eng::GameObject* go, bool includeInactive, std::vector<eng::GameObject*>& out) {
  if (!includeInactive && !go->activeInHierarchy()) return;
  out.push_back(go);
  for (int i = 0; i < go->transform()->childCount(); ++i)
    Collect(go->transform()->GetChild(i)->gameObject(), includeInactive, out);
}

std::vector<eng::GameObject*> AllObjects(eng::Engine& engine, bool includeInactive) {
  std::vector<eng::GameObject*> out;
  for (eng::GameObject* root : engine.SceneRoots()) Collect(root, includeInactive, out);
  return out;
}

eng::Log::Level LevelFromName(const std::string& s) {
  if (s == "info") return eng::Log::Level::Info;
  if (s == "warning") return eng::Log::Level::Warning;
  if (s == "error") return eng::Log::Level::Error;
  throw std::invalid_argument("log level must be info, warning or error, not " + s);
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

int ScenarioInt(const std::string& s) {
  size_t used = 0;
  int v = std::stoi(s, &used);
  if (used != s.size()) throw std::invalid_argument("not a whole number: " + s);
  return v;
}

float ScenarioFloat(const std::string& s) {
  size_t used = 0;
  float v = std::stof(s, &used);
  if (used != s.size() || !std::isfinite(v)) throw std::invalid_argument("not a number: " + s);
  return v;
}

bool ScenarioBool(const std::string& s) {
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  throw std::invalid_argument("not true or false: " + s);
}

eng::GameObject* FindScenarioObject(eng::Engine& engine, const std::string& nameOrPath, bool includeInactive) {
  size_t slash = nameOrPath.find('/');
  if (slash == std::string::npos) {
    for (eng::GameObject* go : AllObjects(engine, includeInactive))
      if (go->name() == nameOrPath) return go;
    return nullptr;
  }
  std::string root = nameOrPath.substr(0, slash);
  for (eng::GameObject* r : engine.SceneRoots()) {
    if (r->name() != root) continue;
    if (eng::Transform* t = r->transform()->Find(nameOrPath.substr(slash + 1)))
      if (includeInactive || t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

bool ParseScenario(const std::string& text, std::vector<ScenarioLine>* out, std::string* error) {
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    ScenarioLine line;
    line.number = number;
    line.text = raw;
    std::string word;
    bool inQuote = false, hasWord = false;
    for (size_t i = 0; i < raw.size(); ++i) {
      char ch = raw[i];
      if (inQuote) {
        if (ch == '"') inQuote = false;
        else word += ch;
        continue;
      }
      if (ch == '#') break;
      if (ch == '"') {
        inQuote = true;
        hasWord = true;
      } else if (ch == ' ' || ch == '\t') {
        if (hasWord) line.words.push_back(word);
        word.clear();
        hasWord = false;
      } else {
        word += ch;
        hasWord = true;
      }
    }
    if (inQuote) {
      if (error) *error = "line " + std::to_string(number) + ": unclosed quote";
      return false;
    }
    if (hasWord) line.words.push_back(word);
    if (!line.words.empty()) out->push_back(std::move(line));
  }
  return true;
}

ScenarioRunner::ScenarioRunner(eng::Engine& engine)
    : engine_(engine), capture_(std::make_unique<eng::Log::Capture>()) {
  AddCheck("store", [this](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: store KEY VALUE|absent");
    auto& st = engine_.store();
    if (a[1] == "absent") return CheckResult{!st.HasKey(a[0]), st.HasKey(a[0]) ? std::to_string(st.GetInt(a[0])) : "absent"};
    int want = ScenarioInt(a[1]);
    if (!st.HasKey(a[0])) return CheckResult{false, "absent"};
    return CheckResult{st.GetInt(a[0]) == want, std::to_string(st.GetInt(a[0]))};
  }, "store KEY VALUE|absent");
  auto logCheck = [this](const std::vector<std::string>& a, bool sinceStart, bool wantPresent) {
    if (a.size() != 2) throw std::invalid_argument("usage: log LEVEL \"text\"");
    eng::Log::Level level = LevelFromName(a[0]);
    const auto& lines = capture_->lines();
    size_t from = sinceStart ? 0 : std::min(logMark_, lines.size());
    bool seen = false;
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].level == level && lines[i].text.find(a[1]) != std::string::npos) seen = true;
    if (!sinceStart && wantPresent) logMark_ = lines.size();
    std::string found = seen ? "a matching line" : "no matching line";
    if (!seen && !lines.empty()) found += " (last line: " + std::string(eng::Log::LevelName(lines.back().level)) +
                                          " " + Quote(lines.back().text) + ")";
    return CheckResult{seen == wantPresent, found};
  };
  AddCheck("log", [logCheck](const std::vector<std::string>& a) { return logCheck(a, false, true); },
           "log LEVEL \"text\"   (a line containing text since the last log check)");
  AddCheck("log-ever", [logCheck](const std::vector<std::string>& a) { return logCheck(a, true, true); },
           "log-ever LEVEL \"text\"   (since the script started)");
  AddCheck("no-log", [logCheck](const std::vector<std::string>& a) { return logCheck(a, true, false); },
           "no-log LEVEL \"text\"");
  AddCheck("exists", [this](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: exists PATH");
    bool ok = FindScenarioObject(engine_, a[0], true) != nullptr;
    return CheckResult{ok, ok ? "exists" : "missing"};
  }, "exists PATH");
  AddCheck("missing", [this](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: missing PATH");
    bool gone = FindScenarioObject(engine_, a[0], true) == nullptr;
    return CheckResult{gone, gone ? "missing" : "exists"};
  }, "missing PATH");
  AddCheck("active", [this](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: active PATH");
    eng::GameObject* go = FindScenarioObject(engine_, a[0], true);
    if (!go) return CheckResult{false, "missing"};
    return CheckResult{go->activeInHierarchy(), go->activeInHierarchy() ? "active" : "inactive"};
  }, "active PATH");
  AddCheck("inactive", [this](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: inactive PATH");
    eng::GameObject* go = FindScenarioObject(engine_, a[0], true);
    if (!go) return CheckResult{false, "missing"};
    return CheckResult{!go->activeInHierarchy(), go->activeInHierarchy() ? "active" : "inactive"};
  }, "inactive PATH");
  AddCheck("count", [this](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: count NAME-PATTERN N");
    int want = ScenarioInt(a[1]);
    int n = 0;
    for (eng::GameObject* go : AllObjects(engine_, false))
      if (!go->pendingDestroy() && Glob(a[0].c_str(), go->name().c_str())) ++n;
    return CheckResult{n == want, std::to_string(n)};
  }, "count NAME-PATTERN N   (active objects; * and ? wildcards)");
  AddCheck("dump", [this](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: dump /json/pointer VALUE");
    if (!dump_) return CheckResult{false, "no dump available"};
    nlohmann::json d = dump_();
    nlohmann::json::json_pointer ptr(a[0]);
    if (!d.contains(ptr)) return CheckResult{false, "no such field"};
    const nlohmann::json& v = d.at(ptr);
    // Compare as JSON when the expected value parses as JSON (numbers, true/false), else as a string.
    nlohmann::json want = nlohmann::json::parse(a[1], nullptr, false);
    if (want.is_discarded()) want = a[1];
    bool ok = v == want;
    if (!ok && v.is_number() && want.is_number())
      ok = std::fabs(v.get<double>() - want.get<double>()) <= 1e-4 * std::max(1.0, std::fabs(want.get<double>()));
    return CheckResult{ok, v.dump()};
  }, "dump /json/pointer VALUE");
  AddSetup("store", [this](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: set-store KEY VALUE");
    // Saved once, when the game starts: a save per line made long set-up lists take minutes.
    engine_.store().SetInt(a[0], ScenarioInt(a[1]));
    storeDirty_ = true;
  }, "set-store KEY VALUE");
}

ScenarioRunner::~ScenarioRunner() = default;

void ScenarioRunner::AddCheck(const std::string& name, CheckFn fn, std::string usage) {
  checks_[name] = {std::move(fn), std::move(usage)};
}

void ScenarioRunner::AddSetup(const std::string& name, SetupFn fn, std::string usage) {
  setups_[name] = {std::move(fn), std::move(usage)};
}

void ScenarioRunner::StartScene() {
  FlushStore();
  if (started_) return;
  started_ = true;
  if (startScene_) startScene_();
}

void ScenarioRunner::FlushStore() {
  if (!storeDirty_) return;
  storeDirty_ = false;
  engine_.store().Save();
}

void ScenarioRunner::Step(int frames) {
  StartScene();
  if (stepFrames_) {
    stepFrames_(frames, frameDelta);
    return;
  }
  // Headless frames run far faster than real time, but a background scene load prepares on a worker
  // in real time: while it does, each frame also waits its length, as on a device, so a script's
  // game-time timeouts mean the same whatever the machine's speed.
  for (int i = 0; i < frames && !engine_.quitRequested(); ++i) {
    if (engine_.scenes().IsPreparing())
      std::this_thread::sleep_for(std::chrono::duration<float>(frameDelta));
    engine_.StepFrames(1, frameDelta);
  }
}

void ScenarioRunner::AddStep(const std::string& name, StepFn fn, std::string usage) {
  steps_[name] = PluginStep{std::move(fn), std::move(usage)};
}

bool ScenarioRunner::RunPluginStep(const PluginStep& step, const std::vector<std::string>& words,
                                   const std::string& where, std::ostream& err) {
  if (!started_) Step(0);
  CheckResult r = step.fn(std::vector<std::string>(words.begin() + 1, words.end()));
  if (r.ok) return true;
  std::string expected;
  for (size_t i = 0; i < words.size(); ++i) expected += (i > 0 ? " " : "") + words[i];
  err << where << ": expected " << expected << ", found " << r.found << "\n";
  return false;
}

ScenarioRunner::CheckResult ScenarioRunner::Evaluate(const std::vector<std::string>& words, size_t from) {
  if (from >= words.size()) throw std::invalid_argument("missing check name");
  auto it = checks_.find(words[from]);
  if (it == checks_.end()) throw std::invalid_argument("unknown check '" + words[from] + "'");
  std::vector<std::string> args(words.begin() + static_cast<long>(from) + 1, words.end());
  return it->second.fn(args);
}

void ScenarioRunner::Tap(float sx, float sy) {
  auto& in = engine_.input();
  in.QueuePointerMove({sx, sy});
  in.QueuePointerDown({sx, sy});
  Step(1);
  in.QueuePointerUp({sx, sy});
  Step(1);
}

int ScenarioRunner::Run(const std::vector<ScenarioLine>& lines, std::ostream& out, std::ostream& err) {
  auto& in = engine_.input();
  eng::Vector2 pointer{};
  // Moves the held pointer in a straight line to `to`, one even step per frame.
  auto drag = [&](eng::Vector2 to, int frames) {
    if (frames < 1) throw std::invalid_argument("a drag takes at least one frame");
    const eng::Vector2 from = pointer;
    for (int i = 1; i <= frames; ++i) {
      pointer = eng::Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames));
      in.QueuePointerMove(pointer);
      Step(1);
    }
  };
  for (const ScenarioLine& line : lines) {
    if (engine_.quitRequested()) {
      err << "line " << line.number << ": not run: the run was asked to quit\n";
      return 1;
    }
    const auto& w = line.words;
    const std::string& op = w[0];
    auto where = "line " + std::to_string(line.number) + " (" + line.text + ")";
    try {
      if (op == "set-store" || op == "level" || op == "levels" || op == "setting-before" || op == "scene") {
        std::string key = op == "set-store" ? "store" : op;
        if (started_) throw std::invalid_argument(op + " must come before the first step that runs the game");
        auto it = setups_.find(key);
        if (it == setups_.end()) throw std::invalid_argument("'" + op + "' is not available here");
        it->second.fn(std::vector<std::string>(w.begin() + 1, w.end()));
      } else if (op == "setting") {
        Need(w, 1, 2, "setting Object/Path.Component.field VALUE");
        StartScene();
        std::string why;
        if (!applySetting_ || !applySetting_(w[1], w[2], &why)) throw std::invalid_argument("cannot set " + w[1] + ": " + why);
      } else if (op == "start") {
        Need(w, 1, 0, "start");
        StartScene();
      } else if (op == "step") {
        Need(w, 1, 1, "step N");
        int n = ScenarioInt(w[1]);
        if (n < 0) throw std::invalid_argument("step takes a count of 0 or more");
        Step(n);
      } else if (op == "wait") {
        Need(w, 1, 1, "wait SECONDS");
        Step(FramesFor(ScenarioFloat(w[1]), frameDelta, "wait"));
      } else if (op == "wait-until") {
        // wait-until CHECK ARGS... timeout SECONDS
        if (w.size() < 4 || w[w.size() - 2] != "timeout")
          throw std::invalid_argument("usage: wait-until CHECK ARGS... timeout SECONDS");
        float timeout = ScenarioFloat(w.back());
        std::vector<std::string> check(w.begin(), w.end() - 2);
        int frames = FramesFor(timeout, frameDelta, "wait-until's timeout");
        CheckResult r = Evaluate(check, 1);
        for (int i = 0; i < frames && !r.ok; ++i) {
          Step(1);
          r = Evaluate(check, 1);
        }
        if (!r.ok) {
          err << where << ": waited " << timeout << " s for '" << w[1] << "', found " << r.found << "\n";
          return 1;
        }
      } else if (op == "expect") {
        if (!started_) Step(0);
        CheckResult r = Evaluate(w, 1);
        if (!r.ok) {
          std::string expected;
          for (size_t i = 1; i < w.size(); ++i) expected += (i > 1 ? " " : "") + w[i];
          err << where << ": expected " << expected << ", found " << r.found << "\n";
          return 1;
        }
      } else if (op == "tap") {
        Need(w, 1, 2, "tap SCREEN_X SCREEN_Y");
        Tap(ScenarioFloat(w[1]), ScenarioFloat(w[2]));
      } else if (op == "tap-world") {
        Need(w, 1, 2, "tap-world WORLD_X WORLD_Y");
        if (!started_) Step(0);
        float sx = 0, sy = 0;
        if (!worldToScreen_ || !worldToScreen_(ScenarioFloat(w[1]), ScenarioFloat(w[2]), &sx, &sy))
          throw std::invalid_argument("no camera to aim a world tap with");
        Tap(sx, sy);
      } else if (op == "tap-object") {
        Need(w, 1, 1, "tap-object NAME|PATH");
        if (!started_) Step(0);
        float sx = 0, sy = 0;
        if (!locate_ || !locate_(w[1], &sx, &sy)) {
          err << where << ": expected an object " << w[1] << " on screen, found none\n";
          return 1;
        }
        Tap(sx, sy);
      } else if (op == "press") {
        Need(w, 1, 2, "press SCREEN_X SCREEN_Y");
        pointer = {ScenarioFloat(w[1]), ScenarioFloat(w[2])};
        in.QueuePointerMove(pointer);
        in.QueuePointerDown(pointer);
        Step(1);
      } else if (op == "press-world") {
        Need(w, 1, 2, "press-world WORLD_X WORLD_Y");
        if (!started_) Step(0);
        float sx = 0, sy = 0;
        if (!worldToScreen_ || !worldToScreen_(ScenarioFloat(w[1]), ScenarioFloat(w[2]), &sx, &sy))
          throw std::invalid_argument("no camera to aim a world press with");
        pointer = {sx, sy};
        in.QueuePointerMove(pointer);
        in.QueuePointerDown(pointer);
        Step(1);
      } else if (op == "drag") {
        if (w.size() != 3 && w.size() != 4) throw std::invalid_argument("usage: drag SCREEN_X SCREEN_Y [FRAMES]");
        drag({ScenarioFloat(w[1]), ScenarioFloat(w[2])}, w.size() == 4 ? ScenarioInt(w[3]) : 10);
      } else if (op == "drag-world") {
        if (w.size() != 3 && w.size() != 4) throw std::invalid_argument("usage: drag-world WORLD_X WORLD_Y [FRAMES]");
        if (!started_) Step(0);
        float sx = 0, sy = 0;
        if (!worldToScreen_ || !worldToScreen_(ScenarioFloat(w[1]), ScenarioFloat(w[2]), &sx, &sy))
          throw std::invalid_argument("no camera to aim a world drag with");
        drag({sx, sy}, w.size() == 4 ? ScenarioInt(w[3]) : 10);
      } else if (op == "release") {
        Need(w, 1, 0, "release");
        in.QueuePointerUp(pointer);
        Step(1);
      } else if (op == "key") {
        Need(w, 1, 1, "key NAME");
        eng::KeyCode k = eng::KeyCodeFromName(w[1]);
        if (k == eng::KeyCode::None) throw std::invalid_argument("unknown key " + w[1]);
        in.QueueKeyPress(k);
        Step(1);
      } else if (op == "scroll") {
        Need(w, 1, 1, "scroll AMOUNT");
        in.QueueScroll(ScenarioFloat(w[1]));
        Step(1);
      } else if (op == "pinch") {
        // Two fingers around the screen centre moving apart (positive) or together (negative).
        if (w.size() != 2 && w.size() != 3) throw std::invalid_argument("usage: pinch PIXELS [FRAMES]");
        float amount = ScenarioFloat(w[1]);
        int frames = w.size() == 3 ? ScenarioInt(w[2]) : 10;
        if (frames < 1) throw std::invalid_argument("pinch takes at least one frame");
        float cx = engine_.config().screenWidth / 2.0f, cy = engine_.config().screenHeight / 2.0f;
        // The fingers start 200 px apart; their distance changes by the amount (never below 20 px).
        const float half = 100.0f;
        const float endHalf = std::max(10.0f, half + amount / 2);
        in.QueueTouchDown(0, {cx - half, cy});
        in.QueueTouchDown(1, {cx + half, cy});
        Step(1);
        float d = half;
        for (int i = 1; i <= frames; ++i) {
          d = half + (endHalf - half) * static_cast<float>(i) / static_cast<float>(frames);
          in.QueueTouchMove(0, {cx - d, cy});
          in.QueueTouchMove(1, {cx + d, cy});
          Step(1);
        }
        in.QueueTouchUp(0, {cx - d, cy});
        in.QueueTouchUp(1, {cx + d, cy});
        Step(1);
      } else if (op == "dump") {
        Need(w, 1, 0, "dump");
        if (!started_) Step(0);
        out << (dump_ ? dump_() : nlohmann::json::object()).dump() << "\n";
      } else if (op == "screenshot") {
        Need(w, 1, 1, "screenshot FILE");
        if (!started_) Step(0);
        if (!screenshot_ || !screenshot_(w[1])) {
          err << where << ": expected a screenshot written to " << w[1] << ", found it could not be written\n";
          return 1;
        }
      } else if (auto plugin = steps_.find(op); plugin != steps_.end()) {
        if (!RunPluginStep(plugin->second, w, where, err)) return 1;
      } else {
        throw std::invalid_argument("unknown step '" + op + "'");
      }
    } catch (const std::invalid_argument& e) {
      err << where << ": malformed: " << e.what() << "\n";
      return 2;
    } catch (const std::out_of_range& e) {
      err << where << ": malformed: number out of range\n";
      return 2;
    } catch (const nlohmann::json::exception& e) {
      err << where << ": malformed: " << e.what() << "\n";
      return 2;
    }
  }
  FlushStore();
  return 0;
}

}  // namespace serpentine
