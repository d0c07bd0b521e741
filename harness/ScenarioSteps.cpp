// The scenario runner's built-in steps: each is one entry in the runner's step table, the name, its
// usage and the function that runs the line (plug-in steps join the same table through AddStep).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"
#include "harness/Scenario.h"

namespace serpentine {

namespace {

void Need(const std::vector<std::string>& w, size_t from, size_t count, const char* usage) {
  if (w.size() - from != count) throw std::invalid_argument(std::string("usage: ") + usage);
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

// The words from `from` on, joined by spaces (the check a failed step expected).
std::string Joined(const std::vector<std::string>& w, size_t from) {
  std::string s;
  for (size_t i = from; i < w.size(); ++i) s += (i > from ? " " : "") + w[i];
  return s;
}

}  // namespace

eng::Vector2 ScenarioRunner::ScreenPointOfWorld(const Words& w, const char* what) {
  EnsureStarted();
  float sx = 0, sy = 0;
  if (!worldToScreen_ || !worldToScreen_(ScenarioFloat(w[1]), ScenarioFloat(w[2]), &sx, &sy))
    throw std::invalid_argument(std::string("no camera to aim a world ") + what + " with");
  return {sx, sy};
}

void ScenarioRunner::Press(eng::Vector2 at) {
  pointer_ = at;
  engine_.input().QueuePointerMove(pointer_);
  engine_.input().QueuePointerDown(pointer_);
  Step(1);
}

void ScenarioRunner::DragTo(eng::Vector2 to, int frames) {
  if (frames < 1) throw std::invalid_argument("a drag takes at least one frame");
  const eng::Vector2 from = pointer_;
  // Once a quit is asked for no frame runs to take the moves: queueing them on would only grow the input
  // queue for the rest of a long drag.
  for (int i = 1; i <= frames && !engine_.quitRequested(); ++i) {
    pointer_ = eng::Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames));
    engine_.input().QueuePointerMove(pointer_);
    Step(1);
  }
}

void ScenarioRunner::AddSetUpSteps() {
  AddSetup("set-store", [this](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: set-store KEY VALUE");
    // A key the store refuses is a malformed line, not a logged error in a run that passes.
    if (!eng::KeyValueStore::IsValidKey(a[0]))
      throw std::invalid_argument("store key '" + a[0] + "' is not allowed (1 to 200 characters, no '=')");
    // Saved once, when the game starts: a save per line made long set-up lists take minutes.
    engine_.store().SetInt(a[0], ScenarioInt(a[1]));
    storeDirty_ = true;
  }, "set-store KEY VALUE");
  AddLine("setting", "setting Object/Path.Component.field VALUE", [this](const Words& w) {
    Need(w, 1, 2, "setting Object/Path.Component.field VALUE");
    StartScene();
    std::string why;
    if (!applySetting_ || !applySetting_(w[1], w[2], &why)) throw std::invalid_argument("cannot set " + w[1] + ": " + why);
    return std::string();
  });
  AddLine("start", "start", [this](const Words& w) {
    Need(w, 1, 0, "start");
    StartScene();
    return std::string();
  });
}

void ScenarioRunner::AddTimeSteps() {
  AddLine("step", "step N", [this](const Words& w) {
    Need(w, 1, 1, "step N");
    int n = ScenarioInt(w[1]);
    if (n < 0) throw std::invalid_argument("step takes a count of 0 or more");
    Step(n);
    return std::string();
  });
  AddLine("wait", "wait SECONDS", [this](const Words& w) {
    Need(w, 1, 1, "wait SECONDS");
    Step(FramesFor(ScenarioFloat(w[1]), frameDelta, "wait"));
    return std::string();
  });
  AddLine("wait-until", "wait-until CHECK ARGS... timeout SECONDS", [this](const Words& w) {
    if (w.size() < 4 || w[w.size() - 2] != "timeout")
      throw std::invalid_argument("usage: wait-until CHECK ARGS... timeout SECONDS");
    float timeout = ScenarioFloat(w.back());
    Words check(w.begin(), w.end() - 2);
    int frames = FramesFor(timeout, frameDelta, "wait-until's timeout");
    CheckResult r = Evaluate(check, 1);
    // A quit ends the wait at once: no frame would run for the rest of the timeout.
    for (int i = 0; i < frames && !r.ok && !engine_.quitRequested(); ++i) {
      Step(1);
      r = Evaluate(check, 1);
    }
    if (r.ok) return std::string();
    if (engine_.quitRequested()) return std::string("stopped waiting: the run was asked to quit");
    std::ostringstream failure;
    failure << "waited " << timeout << " s for '" << w[1] << "', found " << r.found;
    return failure.str();
  });
  AddLine("expect", "expect CHECK ARGS...", [this](const Words& w) {
    EnsureStarted();
    CheckResult r = Evaluate(w, 1);
    return r.ok ? std::string() : "expected " + Joined(w, 1) + ", found " + r.found;
  });
}

void ScenarioRunner::AddPointerSteps() {
  AddLine("tap", "tap SCREEN_X SCREEN_Y", [this](const Words& w) {
    Need(w, 1, 2, "tap SCREEN_X SCREEN_Y");
    Tap(ScenarioFloat(w[1]), ScenarioFloat(w[2]));
    return std::string();
  });
  AddLine("tap-world", "tap-world WORLD_X WORLD_Y", [this](const Words& w) {
    Need(w, 1, 2, "tap-world WORLD_X WORLD_Y");
    const eng::Vector2 at = ScreenPointOfWorld(w, "tap");
    Tap(at.x, at.y);
    return std::string();
  });
  AddLine("tap-object", "tap-object NAME|PATH", [this](const Words& w) {
    Need(w, 1, 1, "tap-object NAME|PATH");
    EnsureStarted();
    float sx = 0, sy = 0;
    if (!locate_ || !locate_(w[1], &sx, &sy)) return "expected an object " + w[1] + " on screen, found none";
    Tap(sx, sy);
    return std::string();
  });
  AddLine("press", "press SCREEN_X SCREEN_Y", [this](const Words& w) {
    Need(w, 1, 2, "press SCREEN_X SCREEN_Y");
    Press({ScenarioFloat(w[1]), ScenarioFloat(w[2])});
    return std::string();
  });
  AddLine("press-world", "press-world WORLD_X WORLD_Y", [this](const Words& w) {
    Need(w, 1, 2, "press-world WORLD_X WORLD_Y");
    Press(ScreenPointOfWorld(w, "press"));
    return std::string();
  });
  AddLine("drag", "drag SCREEN_X SCREEN_Y [FRAMES]", [this](const Words& w) {
    if (w.size() != 3 && w.size() != 4) throw std::invalid_argument("usage: drag SCREEN_X SCREEN_Y [FRAMES]");
    DragTo({ScenarioFloat(w[1]), ScenarioFloat(w[2])}, w.size() == 4 ? ScenarioInt(w[3]) : 10);
    return std::string();
  });
  AddLine("drag-world", "drag-world WORLD_X WORLD_Y [FRAMES]", [this](const Words& w) {
    if (w.size() != 3 && w.size() != 4) throw std::invalid_argument("usage: drag-world WORLD_X WORLD_Y [FRAMES]");
    const eng::Vector2 to = ScreenPointOfWorld(w, "drag");
    DragTo(to, w.size() == 4 ? ScenarioInt(w[3]) : 10);
    return std::string();
  });
  AddLine("release", "release", [this](const Words& w) {
    Need(w, 1, 0, "release");
    engine_.input().QueuePointerUp(pointer_);
    Step(1);
    return std::string();
  });
}

void ScenarioRunner::AddDeviceSteps() {
  AddLine("key", "key NAME", [this](const Words& w) {
    Need(w, 1, 1, "key NAME");
    eng::KeyCode k = eng::KeyCodeFromName(w[1]);
    if (k == eng::KeyCode::None) throw std::invalid_argument("unknown key " + w[1]);
    engine_.input().QueueKeyPress(k);
    Step(1);
    return std::string();
  });
  AddLine("scroll", "scroll AMOUNT", [this](const Words& w) {
    Need(w, 1, 1, "scroll AMOUNT");
    engine_.input().QueueScroll(ScenarioFloat(w[1]));
    Step(1);
    return std::string();
  });
  // Two fingers around the screen centre moving apart (positive) or together (negative).
  AddLine("pinch", "pinch PIXELS [FRAMES]", [this](const Words& w) {
    if (w.size() != 2 && w.size() != 3) throw std::invalid_argument("usage: pinch PIXELS [FRAMES]");
    float amount = ScenarioFloat(w[1]);
    int frames = w.size() == 3 ? ScenarioInt(w[2]) : 10;
    if (frames < 1) throw std::invalid_argument("pinch takes at least one frame");
    auto& in = engine_.input();
    float cx = engine_.config().screenWidth / 2.0f, cy = engine_.config().screenHeight / 2.0f;
    // The fingers start 200 px apart; their distance changes by the amount (never below 20 px).
    const float half = 100.0f;
    const float endHalf = std::max(10.0f, half + amount / 2);
    in.QueueTouchDown(0, {cx - half, cy});
    in.QueueTouchDown(1, {cx + half, cy});
    Step(1);
    float d = half;
    for (int i = 1; i <= frames && !engine_.quitRequested(); ++i) {
      d = half + (endHalf - half) * static_cast<float>(i) / static_cast<float>(frames);
      in.QueueTouchMove(0, {cx - d, cy});
      in.QueueTouchMove(1, {cx + d, cy});
      Step(1);
    }
    in.QueueTouchUp(0, {cx - d, cy});
    in.QueueTouchUp(1, {cx + d, cy});
    Step(1);
    return std::string();
  });
}

void ScenarioRunner::AddOutputSteps() {
  AddLine("dump", "dump", [this](const Words& w) {
    Need(w, 1, 0, "dump");
    EnsureStarted();
    *out_ << (dump_ ? dump_() : nlohmann::json::object()).dump() << "\n";
    return std::string();
  });
  AddLine("screenshot", "screenshot FILE", [this](const Words& w) {
    Need(w, 1, 1, "screenshot FILE");
    EnsureStarted();
    if (!screenshot_ || !screenshot_(w[1]))
      return "expected a screenshot written to " + w[1] + ", found it could not be written";
    return std::string();
  });
}

}  // namespace serpentine
