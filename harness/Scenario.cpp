/*
 * Splits a script into numbered lists of words, then runs them in order against a live engine and
 * stops at the first line that fails. A line's first word picks an entry in the step table; steps
 * that test something hand the remaining words to a second table of checks, which read the store,
 * the object tree, the captured log or a JSON state dump. Set-up steps have to come first, because
 * they are refused once the scene has been started. A step returns a reason when the game is not
 * as expected (code 1) and throws when the line itself is malformed (code 2).
 */
#include "Scenario.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"

namespace serpentine {

namespace {

// "*" matches any run of characters, "?" one character. One pass with a single backtrack point (the
// last star seen), so the time is at most pattern length times name length however many stars there are.
bool Glob(const char* p, const char* s) {
  const char* star = nullptr;  // the last star in the pattern
  const char* resume = nullptr;  // where in the name that star's run ends for now
  // Pattern "*ab" on name "aab": the star first takes nothing, 'a' matches, then 'b' meets the
  // second 'a' and fails. The star then takes one character and "ab" is tried again from index 1,
  // which matches. A pattern used up before the name ends backtracks in the same way.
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
  // The name is used up here, so stars left over match nothing ("Coin*" accepts "Coin"), while any
  // other character left in the pattern is a mismatch.
  return *p == '\0';
}

// Adds a parent before its children, so a search by name meets the outer object first. An inactive
// object cuts off its whole subtree, as nothing below it can be active in the hierarchy.
void Collect(eng::GameObject* go, bool includeInactive, std::vector<eng::GameObject*>& out) {
  if (!includeInactive && !go->activeInHierarchy()) return;
  out.push_back(go);
  for (int i = 0; i < go->transform()->childCount(); ++i)
    Collect(go->transform()->GetChild(i)->gameObject(), includeInactive, out);
}

std::vector<eng::GameObject*> AllObjects(eng::Engine& engine, bool includeInactive) {
  std::vector<eng::GameObject*> out;
  for (eng::GameObject* root : engine.tree().SceneRoots()) Collect(root, includeInactive, out);
  return out;
}

eng::Log::Level LevelFromName(const std::string& s) {
  if (s == "info") return eng::Log::Level::Info;
  if (s == "warning") return eng::Log::Level::Warning;
  if (s == "error") return eng::Log::Level::Error;
  throw std::invalid_argument("log level must be info, warning or error, not " + s);
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Text of a script shown in a message: at most `limit` characters, cut with "…" (a 20 MB line used to
// come back whole in its error line). The cut falls on a whole UTF-8 character.
constexpr size_t kMaxEchoedLine = 200, kMaxEchoedMessage = 1000;
std::string Echo(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // text[cut] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut moves
  // back to that character's lead byte: with a two-byte character at bytes 199 and 200 and a limit
  // of 200, the cut becomes 199 and the character goes whole.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "\u2026";
}

}  // namespace

// stoi stops quietly at the first character it cannot use, so "1.5" would read as 1; comparing the
// used length (1 of 3) rejects it. Its own exceptions for no digits or too large a number also end
// up as a malformed line in Run.
int ScenarioInt(const std::string& s) {
  size_t used = 0;
  int v = std::stoi(s, &used);
  if (used != s.size()) throw std::invalid_argument("not a whole number: " + s);
  return v;
}

float ScenarioFloat(const std::string& s) {
  size_t used = 0;
  float v = std::stof(s, &used);
  // stof accepts "inf" and "nan" as numbers, so the finite test is needed to keep them out of
  // coordinates and times.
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
  // "Root/Child/Leaf" splits into the root's name "Root" and the rest "Child/Leaf", which is
  // looked up below it. Several roots may share a name, so a root without a usable match does not
  // end the search.
  std::string root = nameOrPath.substr(0, slash);
  for (eng::GameObject* r : engine.tree().SceneRoots()) {
    if (r->name() != root) continue;
    if (eng::Transform* t = r->transform()->Find(nameOrPath.substr(slash + 1)))
      if (includeInactive || t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

// Appends to out without clearing it, and on an error leaves the lines split so far in it. Blank
// and comment lines give no entry but still count, so the numbers agree with the file.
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
    // hasWord is kept apart from the word's text so that "" yields an empty word instead of
    // nothing. Quotes may also open inside a word: a"b c"d is the single word ab cd.
    bool inQuote = false, hasWord = false;
    for (size_t i = 0; i < raw.size(); ++i) {
      char ch = raw[i];
      if (inQuote) {
        if (ch == '"') inQuote = false;
        else word += ch;
        continue;
      }
      // Reached only outside quotes, so a quoted '#' is plain text. Elsewhere it starts a comment
      // even in the middle of a word, and the word before it is still added after the loop.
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

// The built-in checks and steps go in first, so a plug-in that later adds one under the same name
// replaces it.
ScenarioRunner::ScenarioRunner(eng::Engine& engine)
    : engine_(engine), capture_(std::make_unique<eng::Log::Capture>()) {
  AddChecks();
  AddLogChecks();
  AddSetUpSteps();
  AddTimeSteps();
  AddPointerSteps();
  AddDeviceSteps();
  AddOutputSteps();
}

// One function serves three checks: sinceStart chooses where the search begins, wantPresent
// whether a match means success. It throws for a wrong word count or level, which makes the line
// malformed rather than failed.
void ScenarioRunner::AddLogChecks() {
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
}

void ScenarioRunner::AddChecks() {
  AddCheck("store", [this](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: store KEY VALUE|absent");
    auto& st = engine_.store();
    if (a[1] == "absent") return CheckResult{!st.HasKey(a[0]), st.HasKey(a[0]) ? std::to_string(st.GetInt(a[0])) : "absent"};
    // Read before the key is looked up, so a value that is not a number is reported as malformed
    // even when the key is absent.
    int want = ScenarioInt(a[1]);
    if (!st.HasKey(a[0])) return CheckResult{false, "absent"};
    return CheckResult{st.GetInt(a[0]) == want, std::to_string(st.GetInt(a[0]))};
  }, "store KEY VALUE|absent");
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
  // Inactive objects are included in the search so that "missing" and "inactive" can be told
  // apart; a missing object fails both this check and "inactive". With a bare name the first
  // object found decides, even if a later one of that name is active.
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
    // Objects already marked for destruction can still be in the tree, so they are left out of the
    // count; "exists" makes no such exception.
    for (eng::GameObject* go : AllObjects(engine_, false))
      if (!go->pendingDestroy() && Glob(a[0].c_str(), go->name().c_str())) ++n;
    return CheckResult{n == want, std::to_string(n)};
  }, "count NAME-PATTERN N   (active objects; * and ? wildcards)");
  AddCheck("dump", [this](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: dump /json/pointer VALUE");
    if (!dump_) return CheckResult{false, "no dump available"};
    // The dump is made anew for each evaluation, so a wait-until sees the state change from frame
    // to frame. A badly formed pointer throws a JSON error (malformed line), while a valid one
    // that leads nowhere is an ordinary failure.
    nlohmann::json d = dump_();
    nlohmann::json::json_pointer ptr(a[0]);
    if (!d.contains(ptr)) return CheckResult{false, "no such field"};
    const nlohmann::json& v = d.at(ptr);
    // Compare as JSON when the expected value parses as JSON (numbers, true/false), else as a string.
    nlohmann::json want = nlohmann::json::parse(a[1], nullptr, false);
    if (want.is_discarded()) want = a[1];
    bool ok = v == want;
    // Allows for rounding in floats: the tolerance is 0.0001 up to a size of 1 and grows with the
    // expected value beyond that, so 0.5 must match within 0.0001 and 2000 within 0.2.
    if (!ok && v.is_number() && want.is_number())
      ok = std::fabs(v.get<double>() - want.get<double>()) <= 1e-4 * std::max(1.0, std::fabs(want.get<double>()));
    return CheckResult{ok, v.dump()};
  }, "dump /json/pointer VALUE");
}

// Defined here because the header only declares Log::Capture, and the unique_ptr holding it needs
// the complete type to delete it.
ScenarioRunner::~ScenarioRunner() = default;

void ScenarioRunner::AddCheck(const std::string& name, CheckFn fn, std::string usage) {
  checks_[name] = {std::move(fn), std::move(usage)};
}

// Wraps the function as an ordinary table step with a guard on started_. A set-up step never
// starts the scene itself, so several can follow one another.
void ScenarioRunner::AddSetup(const std::string& name, SetupFn fn, std::string usage) {
  AddLine(name, std::move(usage), [this, name, fn = std::move(fn)](const Words& w) {
    if (started_) throw std::invalid_argument(name + " must come before the first step that runs the game");
    fn(Words(w.begin() + 1, w.end()));
    return std::string();
  });
}

void ScenarioRunner::StartScene() {
  FlushStore();
  if (started_) return;
  // Set before the starter is called, so a starter that leads back here does not build the scene a
  // second time.
  started_ = true;
  if (startScene_) startScene_();
}

void ScenarioRunner::FlushStore() {
  if (!storeDirty_) return;
  storeDirty_ = false;
  engine_.store().Save();
}

// Step(0) builds the scene and lets the loop below run no frame, which is what EnsureStarted
// relies on.
void ScenarioRunner::Step(int frames) {
  StartScene();
  // A custom stepper gets the whole count in one call, so the quit test and the waiting below do
  // not apply to it.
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

// The scene is started before the function is called, so a plug-in step can count on a running
// game.
void ScenarioRunner::AddStep(const std::string& name, StepFn fn, std::string usage) {
  AddLine(name, std::move(usage), [this, fn = std::move(fn)](const Words& w) -> std::string {
    EnsureStarted();
    CheckResult r = fn(Words(w.begin() + 1, w.end()));
    if (r.ok) return "";
    std::string expected;
    for (size_t i = 0; i < w.size(); ++i) expected += (i > 0 ? " " : "") + w[i];
    return "expected " + expected + ", found " + r.found;
  });
}

// `from` is the index of the check's name: for "expect store coins 5" it is 1, the check is
// "store" and its arguments are "coins" and "5".
ScenarioRunner::CheckResult ScenarioRunner::Evaluate(const std::vector<std::string>& words, size_t from) {
  if (from >= words.size()) throw std::invalid_argument("missing check name");
  auto it = checks_.find(words[from]);
  if (it == checks_.end()) throw std::invalid_argument("unknown check '" + words[from] + "'");
  std::vector<std::string> args(words.begin() + static_cast<long>(from) + 1, words.end());
  return it->second.fn(args);
}

// Down and up are queued in separate frames so that the game sees a frame with the pointer held.
// pointer_ is left alone, so a later drag or release still works from the last press or drag.
void ScenarioRunner::Tap(float sx, float sy) {
  auto& in = engine_.input();
  in.QueuePointerMove({sx, sy});
  in.QueuePointerDown({sx, sy});
  Step(1);
  in.QueuePointerUp({sx, sy});
  Step(1);
}

int ScenarioRunner::Run(const std::vector<ScenarioLine>& lines, std::ostream& out, std::ostream& err) {
  out_ = &out;
  // Only the pointer is reset. The started scene, the log mark and the captured lines carry over
  // to a second Run on the same runner, where set-up steps are then refused.
  pointer_ = {};
  for (const ScenarioLine& line : lines) {
    // Tested before each line, so a quit caused by the last line does not fail the script.
    if (engine_.quitRequested()) {
      err << "line " << line.number << ": not run: the run was asked to quit\n";
      return 1;
    }
    // Every line needs at least one word; ParseScenario ensures it by dropping lines without any.
    const std::string& op = line.words[0];
    auto where = "line " + std::to_string(line.number) + " (" + Echo(line.text, kMaxEchoedLine) + ")";
    try {
      auto step = steps_.find(op);
      if (step == steps_.end()) throw std::invalid_argument("unknown step '" + op + "'");
      const std::string failure = step->second.run(line.words);
      if (!failure.empty()) {
        err << where << ": " << Echo(failure, kMaxEchoedMessage) << "\n";
        return 1;
      }
    } catch (const std::invalid_argument& e) {
      err << where << ": malformed: " << Echo(e.what(), kMaxEchoedMessage) << "\n";
      return 2;
    } catch (const std::out_of_range& e) {
      err << where << ": malformed: number out of range\n";
      return 2;
    } catch (const nlohmann::json::exception& e) {
      err << where << ": malformed: " << Echo(e.what(), kMaxEchoedMessage) << "\n";
      return 2;
    }
  }
  // A script made only of set-up steps never reaches StartScene, so its store values are saved
  // here.
  FlushStore();
  return 0;
}

}  // namespace serpentine
