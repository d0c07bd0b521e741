// serpentine: plays the game in a window, or runs it headless for tools and tests.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputRecording.h"
#include "engine/platform/HeadlessTarget.h"
#include "engine/platform/Signals.h"
#include "engine/platform/Window.h"
#include "engine/render/DebugDraw.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/Resources.h"
#include "harness/AutoPlayer.h"
#include "harness/GameScenario.h"
#include "harness/Replay.h"
#include "Scripts/LevelRecording.h"
#include "Scripts/SoundBank.h"
#include "scenes/GameScenes.h"

namespace fs = std::filesystem;

namespace {

std::string DefaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "serpentine").string();
  if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local/share/serpentine").string();
  return ".serpentine-data";
}

// Walks up from the executable's folder to the first one holding a Resources directory: for
// /opt/game/bin/serpentine it tries /opt/game/bin, then /opt/game, /opt and the root. If
// /proc/self/exe can't be resolved, the path is built from argv0 instead.
std::string DefaultResourceRoot(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0, ec);
  for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_directory(dir / "Resources", ec)) return (dir / "Resources").string();
    // The parent of the root path is the root itself, never empty, so without this break the loop
    // would not end.
    if (dir == dir.root_path()) break;
  }
  // Nothing was found: a path relative to the working directory, which main still checks before
  // using it.
  return "Resources";
}

// A fresh folder for the saved data of one run, removed when the run ends: headless runs, scripts and
// the auto-player change coins and progress, and must not touch the player's own save.
class ScratchDataDir {
 public:
  bool Create() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "serpentine-data-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    path_ = pattern;
    return true;
  }
  ~ScratchDataDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A run stopped by SIGTERM or SIGINT saves what it holds and exits with the signal's code.
int EndOfRun(eng::Engine& engine, int code) {
  // A level still being played when the run ends is recorded up to here.
  LevelRecording::OnLevelLeft("quit");
  int signal = eng::Engine::quitSignal();
  if (signal == 0) return code;
  bool saved = engine.store().Save();
  eng::Log::Info("Stopped by signal {0} after {1} frames{2}", signal, engine.time().frameCount,
                 saved ? "; saved data written" : "");
  return eng::platform::ExitCodeForSignal(signal);
}

// Every wrong option or value on the command line ends the run with this code (CLI11's own codes,
// 101 to 115, are folded into it), as the game's own usage errors always did.
constexpr int kUsageError = 2;

// Range checks let NaN through (every comparison with it is false): numbers must be finite first.
const CLI::Validator kFinite(
    [](std::string& text) -> std::string {
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end != '\0') return "not a number: " + text;
      if (!std::isfinite(v)) return "not a finite number: " + text;
      return {};
    },
    "FINITE");

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Serpentine: tap the snakes out of the grid."};
  cli.footer(
      "Exit codes: 0 done; 1 a run failed (a scenario check, a stuck auto-play level, a screenshot that could "
      "not be written); 2 a usage error (an unknown option, a wrong value, a malformed scenario or level "
      "list) or no display for the window; 130 and 143 stopped by SIGINT and SIGTERM.");
  bool headless = false;
  int frames = 0;
  std::string screenshot;
  int64_t seed = -1;
  std::string dataDir;
  std::string resources;
  std::string logFile;
  std::string scene;  // see the --scene help
  int width = 540, height = 960;
  std::string scenario;
  bool autoplay = false;
  std::string levels = "1-20";
  double autoplayStep = 1.0 / 60.0;
  bool debugOverlay = false;
  eng::ads::NetworkConfig adNetwork;
  std::string adFailures;
  std::string adRegion = "elsewhere";
  int extraTaps = 0;
  std::string logLevel;  // see the --log-level help
  std::string replay;
  std::string toScenario;
  bool record = false;
  cli.add_flag("--headless", headless, "Run without a window (fixed 1/60 s frames)");
  cli.add_option("--frames", frames, "Stop after this many frames (headless: default 1; window: until closed)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", screenshot, "Write a PNG of the last frame to this file");
  cli.add_option("--seed", seed, "Seed for the shared random source")->check(CLI::Range(int64_t{0}, int64_t{4294967295}));
  cli.add_option("--data-dir", dataDir,
                 "Folder for saved progress and settings (env SERPENTINE_DATA_DIR). Without it, runs with "
                 "--headless, --scenario or --autoplay use a fresh temporary folder, removed at the end, and "
                 "leave the player's own save alone");
  cli.add_option("--resources", resources, "Folder holding the game's Resources");
  cli.add_option("--log-file", logFile, "Also write the log to this file");
  cli.add_option("--log-level", logLevel,
                 "Lowest log level written: error, warning or info (default warning for --autoplay, whose "
                 "level and summary lines are always printed; info otherwise)")
      ->check(CLI::IsMember({"error", "warning", "info"}));
  cli.add_option("--scene", scene,
                 "Scene to start in (default: Loading in the window; Game headless and for --scenario)");
  CLI::Option* widthOption =
      cli.add_option("--width", width, "Screen width in pixels")->check(CLI::Range(64, 8192));
  CLI::Option* heightOption =
      cli.add_option("--height", height, "Screen height in pixels")->check(CLI::Range(64, 8192));
  cli.add_option("--scenario", scenario, "Run a scenario script (see docs/SCENARIOS.md); in the window it can be watched")
      ->check(CLI::ExistingFile);
  cli.add_flag("--autoplay", autoplay, "With --headless: play levels through the game's own hint probe and taps");
  cli.add_option("--levels", levels, "Levels for --autoplay, e.g. 1-20 or 1-5,851-900 (default 1-20)");
  cli.add_option("--extra-taps", extraTaps, "With --autoplay: random taps on each level before its planned ones")
      ->check(CLI::Range(0, 1000));
  // Up to 0.1 s a frame a head moves at most half a node spacing, and a press and release two frames
  // apart still counts as a tap.
  cli.add_option("--autoplay-step", autoplayStep, "Game seconds per frame for --autoplay (default 1/60)")
      ->check(kFinite)
      ->check(CLI::Range(0.001, 0.1));
  cli.add_flag("--debug-overlay", debugOverlay, "Draw paths, move-out points and probe rays (F3 toggles it)");
  cli.add_option("--ads-latency", adNetwork.latency, "Seconds the simulated ad network takes to answer (default 0.3)")
      ->check(kFinite)
      ->check(CLI::Range(0.0, 60.0));
  cli.add_option("--ads-fill", adNetwork.fillRate, "Share of ad loads the network fills, 0 to 1 (default 1)")
      ->check(kFinite)
      ->check(CLI::Range(0.0, 1.0));
  cli.add_option("--ads-fail", adFailures,
                 "Failures of the ad network, comma-separated: consent-update, consent-silent, consent-form, "
                 "privacy-form, banner, interstitial, rewarded, show");
  cli.add_option("--ads-region", adRegion, "Where the simulated player is for consent: eea or elsewhere (default)")
      ->check(CLI::IsMember({"eea", "elsewhere"}));
  cli.add_option("--replay", replay, "Play a recorded level again, frame for frame (headless or in the window)")
      ->check(CLI::ExistingFile);
  cli.add_option("--to-scenario", toScenario, "With --replay: also write a scenario script that plays the level");
  cli.add_flag("--record", record, "Record the levels played headless too (the window always records)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with 0.
    return cli.exit(e) == 0 ? 0 : kUsageError;
  }
  {
    std::string bad;
    if (!eng::ads::ParseFailures(adFailures, &adNetwork.failures, &bad)) {
      std::cerr << "serpentine: --ads-fail: unknown failure '" << bad
                << "' (consent-update, consent-silent, consent-form, privacy-form, banner, interstitial, rewarded, show)\n";
      return kUsageError;
    }
    adNetwork.region = adRegion == "eea" ? eng::ads::ConsentRegion::EEA : eng::ads::ConsentRegion::Elsewhere;
  }
  if (!toScenario.empty() && replay.empty()) {
    std::cerr << "serpentine: --to-scenario needs --replay FILE\n";
    return kUsageError;
  }
  if (autoplay && !headless) {
    std::cerr << "serpentine: --autoplay runs headless; add --headless\n";
    return kUsageError;
  }
  // The window opens on the loading screen. Headless runs, scripts and the auto-player start in the game
  // scene itself: they set the game up before its first frame and count frames from there.
  if (scene.empty()) scene = !headless && scenario.empty() ? "Loading" : "Game";
  eng::platform::InstallQuitSignalHandlers();
  // A headless run has no one to listen: keep the mixer off the sound card unless told otherwise.
  if (headless) setenv("SDL_AUDIODRIVER", "dummy", 0);

  {
    eng::Log::Level level = autoplay ? eng::Log::Level::Warning : eng::Log::Level::Info;
    if (!logLevel.empty()) eng::Log::ParseLevel(logLevel, &level);
    eng::Log::SetMinimumLevel(level);
  }
  if (!logFile.empty() && !eng::Log::SetFile(logFile)) {
    std::cerr << "serpentine: cannot write the log file " << logFile << "\n";
    return kUsageError;
  }
  if (resources.empty()) resources = DefaultResourceRoot(argv[0]);
  if (!fs::is_directory(resources)) {
    std::cerr << "serpentine: resource folder not found: " << resources << " (use --resources DIR)\n";
    return kUsageError;
  }
  eng::Resources::SetRoot(resources);
  // Declared before the engine, so the folder goes only after the engine's last save.
  ScratchDataDir scratch;
  if (dataDir.empty()) {
    if (const char* d = std::getenv("SERPENTINE_DATA_DIR"); d && *d) {
      dataDir = d;
    } else if (headless || !scenario.empty() || autoplay) {
      if (!scratch.Create()) {
        std::cerr << "serpentine: cannot make a temporary data folder (use --data-dir DIR)\n";
        return kUsageError;
      }
      dataDir = scratch.path();
      eng::Log::Info("Saved data goes to a fresh temporary folder, {0}, removed at the end (--data-dir DIR keeps it)",
                     dataDir);
    } else {
      dataDir = DefaultDataDir();
    }
  }
  if (seed >= 0) eng::Random::InitState(static_cast<uint32_t>(seed));
  if (!replay.empty()) {
    serpentine::ReplayRun run;
    run.file = replay;
    run.toScenario = toScenario;
    run.headless = headless;
    run.resources = resources;
    return serpentine::RunReplay(run, std::cout, std::cerr);
  }

  // The window comes first: without a display there is nothing to build the scene for.
  std::unique_ptr<eng::platform::SdlWindow> window;
  if (!headless) {
    eng::platform::WindowConfig wc;
    wc.width = width;
    wc.height = height;
    wc.sizeAsked = widthOption->count() > 0 || heightOption->count() > 0;
    eng::platform::RunResult failure;
    window = eng::platform::SdlWindow::Open(wc, &failure);
    if (!window) {
      std::cerr << "serpentine: " << failure.message << "\n";
      return kUsageError;
    }
  }

  eng::EngineConfig config;
  config.screenWidth = width;
  config.screenHeight = height;
  if (window) {
    // The scene is laid out for the pixels the window really has (high-DPI, or shrunk to fit).
    int pw = 0, ph = 0;
    window->PixelSize(&pw, &ph);
    if (pw > 0 && ph > 0) {
      config.screenWidth = pw;
      config.screenHeight = ph;
    }
  }
  config.resourceRoot = resources;
  config.dataDir = dataDir;
  config.headless = headless;
  eng::Engine engine(config);
  engine.services().Get<eng::ads::SimulatedAdNetwork>().Configure(adNetwork);
  // Every level played in the window (headless with --record) is recorded; the newest 20 recordings
  // stay in the data folder, and a crash writes the level being played beside the log.
  if (window || record) {
    // Headless there is no loading screen: the sounds are made before the first level, as there, so a
    // collision's or an escape's random pick happens in the recording as it will in its replay.
    if (!window) DefaultSoundBank();
    auto& recorder = engine.services().Get<eng::InputRecorder>();
    const fs::path replays = fs::path(dataDir) / "replays";
    recorder.SetEnabled(true);
    recorder.SetFolder(replays.string(), 20);
    std::error_code ec;
    const fs::path crashFolder = logFile.empty() ? replays : fs::absolute(logFile, ec).parent_path();
    fs::create_directories(crashFolder, ec);
    recorder.SetCrashFolder(crashFolder.string());
    eng::platform::InstallCrashHandlers(&eng::InputRecorder::CrashReport);
  }
  serpentine::RegisterGameScenes(engine);
  if (!scenario.empty()) {
    if (!engine.scenes().HasScene(scene)) {
      std::cerr << "serpentine: unknown scene '" << scene << "'\n";
      return kUsageError;
    }
    if (!window) return EndOfRun(engine, serpentine::RunScenarioFile(engine, scenario, std::cout, std::cerr, scene));
    // In the window: the script's own fixed frames, drawn and paced to real time, its screenshots taken
    // from the window.
    window->BeginFrames(engine);
    serpentine::ScenarioHost host = serpentine::WindowScenarioHost(*window, engine, std::cerr);
    int code = serpentine::RunScenarioFile(engine, scenario, std::cout, std::cerr, scene, &host);
    window->EndFrames(engine);
    if (engine.quitRequested() && eng::Engine::quitSignal() == 0) {
      std::cerr << "serpentine: the window was closed before the scenario ended\n";
      if (code == 0) code = 1;
    }
    return EndOfRun(engine, code);
  }
  if (!engine.scenes().LoadSceneImmediate(scene)) {
    std::cerr << "serpentine: unknown scene '" << scene << "'\n";
    return kUsageError;
  }

  if (autoplay) {
    serpentine::AutoPlayOptions options;
    options.extraTaps = extraTaps;
    options.frameDelta = static_cast<float>(autoplayStep);
    return EndOfRun(engine, serpentine::RunAutoplay(engine, levels, std::cout, options));
  }
  if (debugOverlay) eng::DebugDraw::SetEnabled(true);

  eng::platform::RunResult result;
  if (window) {
    result = window->Run(engine, frames, screenshot);
  } else {
    eng::platform::HeadlessOptions options;
    options.frames = frames > 0 ? frames : 1;
    options.screenshot = screenshot;
    result = eng::platform::HeadlessRun(engine, options);
    eng::Log::Info("Ran {0} frames headless", engine.time().frameCount);
  }
  if (result.status != eng::platform::RunStatus::Ok) {
    std::cerr << "serpentine: " << result.message << "\n";
    return EndOfRun(engine, 1);
  }
  return EndOfRun(engine, 0);
}
