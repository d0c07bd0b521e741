// serpentine in the browser: the page's entry point (the desktop's is app/main.cpp).
//
// main() mounts the browser's storage (IndexedDB) at the data folder and reads it in; when that is done the
// page calls serpentine_start(), which opens the canvas window, builds the engine on the loading scene and
// hands it to the page's animation frames. A save lands with a rename (see engine/storage/FileIO.cpp); the
// page then writes the data folder back to IndexedDB (Module.serpentineFileSaved in shell.html).
//
// serpentine_probe() tells the page (and the browser test) where things are, in CSS pixels of the page:
// the game's state, the current level, the snakes' heads and named interface objects' centres.
#include <emscripten.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Scripts/AccessibilitySettings.h"
#include "Scripts/BoardManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/InputRecording.h"
#include "engine/platform/BrowserLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/services/Application.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/storage/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIService.h"
#include "scenes/GameScenes.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kResources = "/Resources";

// Alive for as long as the page is: the browser calls into them after serpentine_start returns.
std::unique_ptr<eng::platform::SdlWindow> g_window;
std::unique_ptr<eng::Engine> g_engine;
std::string g_probe;

// Per engine frame, to the page (Module.serpentineFrame): milliseconds since the previous engine frame
// and milliseconds the frame itself took. The interval is -1 when the previous frame left nothing moving:
// the gap after it is idle time (no frames are due), not a slow frame.
double g_lastFrameAt = 0;
bool g_lastFrameRunning = false;

void AfterFrame(double workMs) {
  const double now = emscripten_get_now();
  const double interval = g_lastFrameAt > 0 && g_lastFrameRunning ? now - g_lastFrameAt : -1;
  g_lastFrameAt = now;
  g_lastFrameRunning = g_engine->pacing().lastFrameBusy() || g_engine->needsNextFrame();
  EM_ASM({ if (Module.serpentineFrame) Module.serpentineFrame($0, $1); }, interval, workMs);
}

float PixelRatio() {
  int pw = 0, ph = 0, ww = 0, wh = 0;
  g_window->PixelSize(&pw, &ph);
  SDL_GetWindowSize(g_window->window(), &ww, &wh);
  return ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
}

// Engine screen pixels (origin bottom left) to the page's CSS pixels (origin top left).
nlohmann::json ToPage(float x, float y) {
  const float ratio = PixelRatio();
  const float h = static_cast<float>(g_engine->config().screenHeight);
  return {{"x", x / ratio}, {"y", (h - y) / ratio}};
}

// The page address's options for the simulated ad network, as the desktop's command line has them:
// ?ads-region=eea (the consent form comes up on the first visit), ads-latency=S, ads-fill=RATE,
// ads-fail=LIST. A value that does not read is reported on the console and left at its default.
eng::ads::NetworkConfig AdNetworkFromPage() {
  eng::ads::NetworkConfig config;
  auto param = [](const char* name) {
    char value[256] = {};
    EM_ASM(
        {
          const v = new URLSearchParams(window.location.search).get(UTF8ToString($0));
          if (v !== null) stringToUTF8(v, $1, $2);
        },
        name, value, sizeof value);
    return std::string(value);
  };
  auto number = [](const std::string& text, double lo, double hi, double* out) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
  };
  if (std::string region = param("ads-region"); !region.empty()) {
    if (region == "eea" || region == "elsewhere")
      config.region = region == "eea" ? eng::ads::ConsentRegion::EEA : eng::ads::ConsentRegion::Elsewhere;
    else
      eng::Log::Warning("Page option ads-region={0} is not eea or elsewhere; ignored", region);
  }
  if (std::string latency = param("ads-latency"); !latency.empty() && !number(latency, 0, 60, &config.latency))
    eng::Log::Warning("Page option ads-latency={0} is not a number of seconds from 0 to 60; ignored", latency);
  if (std::string fill = param("ads-fill"); !fill.empty() && !number(fill, 0, 1, &config.fillRate))
    eng::Log::Warning("Page option ads-fill={0} is not a share from 0 to 1; ignored", fill);
  if (std::string fail = param("ads-fail"); !fail.empty()) {
    std::string bad;
    std::set<eng::ads::Failure> failures;
    if (eng::ads::ParseFailures(fail, &failures, &bad))
      config.failures = failures;
    else
      eng::Log::Warning("Page option ads-fail: unknown failure '{0}'; ignored", bad);
  }
  return config;
}

// The game cannot start: the page shows the player why (Module.serpentineStartFailed in shell.html)
// instead of an empty page.
int StartFailed(const std::string& reason) {
  std::fprintf(stderr, "serpentine: %s\n", reason.c_str());
  EM_ASM(
      {
        if (Module.serpentineStartFailed) Module.serpentineStartFailed(UTF8ToString($0));
      },
      reason.c_str());
  return 1;
}

// The page's hooks for the last recording: its text, or a download of it as a file.
constexpr const char* kReplayHooks = R"js(
  window.serpentineLastReplay = function() {
    return Module.ccall("serpentine_last_replay", "string", [], []);
  };
  window.serpentineDownloadReplay = function() {
    const text = window.serpentineLastReplay();
    if (!text) return false;
    const level = (/^game level ([0-9]+)$/m.exec(text) || [])[1] || "";
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
    link.download = "serpentine-level" + level + ".replay";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
    return true;
  };
)js";

// Every level played is recorded, as in the desktop's window: the newest 20 in the data folder's
// replays/ (kept in the browser's storage with the store). The page takes the last one out with
// serpentineLastReplay() (its text) or serpentineDownloadReplay() (a file download).
void StartRecording(eng::Engine& engine) {
  auto& recorder = engine.services().Get<eng::InputRecorder>();
  recorder.SetEnabled(true);
  recorder.SetFolder(std::string(kDataDir) + "/replays", 20);
  emscripten_run_script(kReplayHooks);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int serpentine_start(int cssWidth, int cssHeight) {
  eng::Resources::SetRoot(kResources);
  // Until the player chooses, reduced motion follows the system's "prefers reduced motion".
  a11y::SetReducedMotionDefault(EM_ASM_INT({
    return (window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches) ? 1 : 0;
  }) != 0);
  // Links (the privacy policy) open in a new tab; a store address is only recorded, as on the desktop.
  eng::Application::SetExternalOpenerEnabled(true);
  eng::platform::WindowConfig wc;
  wc.width = cssWidth > 0 ? cssWidth : 412;
  wc.height = cssHeight > 0 ? cssHeight : 915;
  wc.requireDisplay = false;
  eng::platform::RunResult failure;
  g_window = eng::platform::SdlWindow::Open(wc, &failure);
  if (!g_window) return StartFailed(failure.message);
  eng::EngineConfig config;
  g_window->PixelSize(&config.screenWidth, &config.screenHeight);
  if (config.screenWidth <= 0 || config.screenHeight <= 0) {
    config.screenWidth = wc.width;
    config.screenHeight = wc.height;
  }
  config.resourceRoot = kResources;
  config.dataDir = kDataDir;
  g_engine = std::make_unique<eng::Engine>(config);
  g_engine->services().Get<eng::ads::SimulatedAdNetwork>().Configure(AdNetworkFromPage());
  StartRecording(*g_engine);
  serpentine::RegisterGameScenes(*g_engine);
  if (!g_engine->scenes().LoadSceneImmediate("Loading")) return StartFailed("the game has no loading scene");
  eng::Log::Info("Web build started at {0} x {1} pixels", config.screenWidth, config.screenHeight);
  eng::platform::RunInBrowser(*g_window, *g_engine, AfterFrame);
  return 0;
}

// What the page can see of the game, as JSON: the scene, the game manager's state, level and coins, the frame
// count and game time, the screen's size in pixels, the main camera (half height in world units, position), the screen of each standing snake's
// head (spawn order), and for each name in `names` (comma-
// separated; "A/B" is the child B of the first active A) the centre of the first active object of that
// name (its interface rectangle, or its position seen by the camera). With probeFree, each snake's probe runs first (as the hint does) and
// "free" says whether its way out is clear.
EMSCRIPTEN_KEEPALIVE const char* serpentine_probe(const char* names, int probeFree) {
  nlohmann::json out;
  if (!g_engine) return "{}";
  eng::Engine& engine = *g_engine;
  out["scene"] = engine.scenes().activeSceneName();
  out["frame"] = engine.time().frameCount;
  out["time"] = engine.time().time;
  out["pixelRatio"] = PixelRatio();
  out["screen"] = {engine.config().screenWidth, engine.config().screenHeight};
  if (GameManager* gm = GameManager::Existing()) {
    out["state"] = std::string(GameStateName(gm->GetState()));
    out["level"] = gm->GetCurrentLevel();
    out["coin"] = gm->coin;
  }
  eng::Camera* camera = eng::Camera::main();
  if (camera) {
    const eng::Vector3 at = camera->transform()->position();
    out["camera"] = {{"size", camera->orthographicSize}, {"x", at.x}, {"y", at.y}};
  }
  nlohmann::json snakes = nlohmann::json::array();
  if (BoardManager* board = engine.tree().FindObjectOfType<BoardManager>(); board && camera) {
    if (probeFree) board->CalculateObstacleCountsForAllSnakes();
    for (const eng::Ref<SnakeManager>& snake : board->GetSnakes()) {
      if (!snake || !snake->GetHead()) continue;
      const eng::Vector3 p = camera->WorldToScreenPoint(snake->GetHead()->transform()->position());
      nlohmann::json s = ToPage(p.x, p.y);
      s["name"] = snake->gameObject()->name();
      s["moving"] = snake->IsMoving();
      if (probeFree) s["free"] = snake->GetObstacleCount() == 0;
      snakes.push_back(s);
    }
  }
  out["snakes"] = snakes;
  nlohmann::json found = nlohmann::json::object();
  std::string list = names ? names : "";
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(start, comma - start);
    start = comma + 1;
    if (name.empty()) continue;
    // "A/B/C": the first active object named A, then its descendant B/C (which must be active too);
    // an interface object only while it is visible.
    const size_t slash = name.find('/');
    eng::GameObject* go = engine.tree().Find(name.substr(0, slash));
    if (go && slash != std::string::npos) {
      eng::Transform* t = go->transform()->Find(name.substr(slash + 1));
      go = t && t->gameObject()->activeInHierarchy() ? t->gameObject() : nullptr;
    }
    if (!go) continue;
    if (auto* rt = go->GetComponent<eng::RectTransform>()) {
      // Only what a player can see: a panel faded out (its canvas group at opacity 0) is not there to tap.
      if (auto* ui = eng::UIService::Existing(); ui && !ui->IsVisible(go)) continue;
      const eng::Rect r = rt->screenRect();
      found[name] = ToPage(r.center().x, r.center().y);
    } else if (camera) {
      const eng::Vector3 p = camera->WorldToScreenPoint(go->transform()->position());
      found[name] = ToPage(p.x, p.y);
    }
  }
  out["objects"] = found;
  g_probe = out.dump();
  return g_probe.c_str();
}

// Plays `level` in test mode (as the developer keys do: progress is not saved), for measurements. The
// level starts in the game's next Update, where a key would start it (open screens close first); the
// wake-up makes that frame run even when nothing on the page moves.
EMSCRIPTEN_KEEPALIVE int serpentine_play_level(int level) {
  GameManager* gm = GameManager::Existing();
  if (!gm || level < 1) return 1;
  gm->QueueTestLevel(level);
  g_engine->pacing().WakeAt(g_engine->time().time);
  return 0;
}

// The text of the last recording that ended (a level left, or the next one begun); empty when none has.
EMSCRIPTEN_KEEPALIVE const char* serpentine_last_replay() {
  return g_engine ? g_engine->services().Get<eng::InputRecorder>().lastText().c_str() : "";
}

}  // extern "C"

int main() {
  // The store lives in the browser's IndexedDB: mounted at the data folder and read in before the game
  // starts (asynchronously); the page calls serpentine_start when the files are there.
  EM_ASM(
      {
        const dir = UTF8ToString($0);
        try { FS.mkdir(dir); } catch (e) {}
        FS.mount(IDBFS, {}, dir);
        FS.syncfs(true, function(err) {
          if (err) console.warn("serpentine: browser storage could not be read: " + err);
          if (Module.serpentineStorageReady) Module.serpentineStorageReady();
        });
      },
      kDataDir);
  return 0;
}
