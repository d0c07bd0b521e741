/*
 * Plays a recorded level again in a fresh game and tells whether it went the same way. The
 * recording is read and parsed, the game is set up as the recorded level found it, and the
 * recorded frames are fed to the engine one by one while the game's own recorder runs along. That
 * recorder's hashes go through callbacks into a shared outcome, where the first difference is kept
 * and the exit code is found. The same recording, with the outcome of its replay, can also be
 * turned into a scenario script, and two extra script steps let such a script restore the random
 * source and queue raw input.
 */
#include "Replay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "Scenario.h"
#include "Scripts/BoardManager.h"
#include "Scripts/CameraController.h"
#include "Scripts/GameManager.h"
#include "Scripts/LevelRecording.h"
#include "Scripts/SoundBank.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecording.h"
#include "engine/platform/Window.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/storage/KeyValueStore.h"
#include "scenes/GameScenes.h"

namespace serpentine {

namespace fs = std::filesystem;
using eng::InputEvent;

namespace {

// Before a recorded level starts, the fresh game runs this long (and until the ad network has answered
// everything) on its home screen, so the advertisements a level may offer are loaded as they were.
constexpr int kWarmupFrames = 300;
// At the 1/60 s delta this is 30 seconds of game time; the warm-up gives up waiting for the ad
// network there and the replay goes on regardless.
constexpr int kMaxWarmupFrames = 1800;
constexpr float kWarmupDelta = 1.0f / 60.0f;

// Reads seven words: latency, fill rate, seed, region, failures, close delay, rewarded duration. A
// lone "-" in the failures place means none, which keeps the word count fixed. The network is
// configured in one go at the end, so a line that is refused leaves it as it was.
bool ConfigureAds(eng::ads::SimulatedAdNetwork& ads, const std::string& line) {
  std::istringstream in(line);
  std::string latency, fill, region, failures, close, rewarded;
  uint32_t seed = 0;
  if (!(in >> latency >> fill >> seed >> region >> failures >> close >> rewarded)) return false;
  eng::ads::NetworkConfig c;
  c.latency = std::strtod(latency.c_str(), nullptr);
  c.fillRate = std::strtod(fill.c_str(), nullptr);
  c.seed = seed;
  c.region = region == "eea" ? eng::ads::ConsentRegion::EEA : eng::ads::ConsentRegion::Elsewhere;
  std::string bad;
  if (failures != "-" && !eng::ads::ParseFailures(failures, &c.failures, &bad)) return false;
  c.interstitialCloseDelay = std::strtod(close.c_str(), nullptr);
  c.rewardedDuration = std::strtod(rewarded.c_str(), nullptr);
  ads.Configure(c);
  return true;
}

// Nine significant digits are enough to bring any float back exactly, so a tap in a script lands
// on the recorded position. For example 0.1f is written as 0.100000001.
std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// One event as the words of an "input" step (screen pixels).
std::string EventWords(const InputEvent& e) { return eng::FormatInputEvent(e, 0, 0); }

// Accepts a button 0 press alone, or after one move to the very same point; anything else in the
// frame would be lost in a "tap" step, so it is refused. Writes to at only when it returns true.
bool IsPress(const std::vector<InputEvent>& ev, eng::Vector2* at) {
  if (ev.empty() || ev.size() > 2) return false;
  const InputEvent& down = ev.back();
  if (down.kind != InputEvent::Kind::PDown || down.code != 0) return false;
  if (ev.size() == 2 && (ev[0].kind != InputEvent::Kind::PMove || !(ev[0].pos == down.pos))) return false;
  *at = down.pos;
  return true;
}

// The counterpart of IsPress for the following frame: the release must be at exactly the point of
// the press, since a "tap" step has just one position.
bool IsRelease(const std::vector<InputEvent>& ev, eng::Vector2 at) {
  if (ev.empty() || ev.size() > 2) return false;
  const InputEvent& up = ev.back();
  if (up.kind != InputEvent::Kind::PUp || up.code != 0 || !(up.pos == at)) return false;
  return ev.size() == 1 || (ev[0].kind == InputEvent::Kind::PMove && ev[0].pos == at);
}

// A press whose recorded length makes it a tap, as the scenario's "tap" (released a frame later) is.
bool IsQuickPress(const InputEvent& down, const InputEvent& up) {
  // Times are in milliseconds and the tap limit in seconds, hence the factor 1000. An event
  // without a time cannot be measured and passes as quick; a press exactly as long as the limit
  // does not.
  return down.time == InputEvent::kNoTime || up.time == InputEvent::kNoTime ||
         up.time - down.time < std::lround(CameraController::kDefaultTapTime * 1000.0f);
}

// These two endings are caused by an input in the last recorded frame, so that frame already shows
// the game after the level. The callers therefore treat the frame before it as the level's last
// own one.
bool LeftByInput(const std::string& reason) { return reason == "home" || reason == "next"; }

}  // namespace

namespace {

// The fresh game as the recorded level found it: ads, consent, store, sounds, the game scene, and the
// home screen warmed up. False with o->message when it cannot be.
bool SetUpGame(eng::Engine& engine, const eng::Recording& recording, ReplayOutcome* o) {
  auto& ads = engine.services().Get<eng::ads::SimulatedAdNetwork>();
  // A recording without an ads line is accepted and leaves the network's configuration alone; only
  // a line that is there but cannot be read stops the replay.
  if (std::string line = recording.Game("ads"); !line.empty() && !ConfigureAds(ads, line)) {
    o->message = "the recording's ads line cannot be read: " + line;
    return false;
  }
  // Three cases: "1" is a stored yes, "0" a stored no, and anything else, a missing entry
  // included, means no answer is stored.
  const std::string consent = recording.Game("consent");
  ads.SetStoredConsent(consent == "1" ? std::optional<bool>(true)
                       : consent == "0" ? std::optional<bool>(false)
                                        : std::nullopt);
  eng::KeyValueStore& store = engine.store();
  // Emptied first, so that no key outside the recording can influence the level, and filled before
  // the scene is loaded.
  store.DeleteAll();
  for (const auto& [key, value] : recording.store) store.SetInt(key, value);
  store.Save();
  // The sounds ready before the scene, as the loading screen has them: a collision or an escape picks
  // its sound from the shared random source only once they are.
  DefaultSoundBank();
  if (!engine.scenes().LoadSceneImmediate("Game")) {
    o->message = "the game scene is not registered";
    return false;
  }
  // The test comes before the step, so at i = 300 exactly 300 frames (5 seconds) have run. From
  // then on the loop ends at the first frame that finds the home screen up and no ad answer
  // pending. Running into the upper limit or a quit request is not an error here.
  for (int i = 0; i < kMaxWarmupFrames && !engine.quitRequested(); ++i) {
    GameManager* gm = GameManager::Existing();
    if (i >= kWarmupFrames && gm && gm->GetState() == GameState::Home && ads.pendingAnswers() == 0) break;
    engine.Step(kWarmupDelta);
  }
  return true;
}

// What the replay's own recorder reports as the frames go: the first hash that differs from the
// recorded one, and how the replayed level ended.
struct ReplayWatch {
  // Keeps a reference to the caller's outcome, so the outcome must outlive the watch.
  explicit ReplayWatch(ReplayOutcome& outcome) : o(outcome) {}
  ReplayOutcome& o;
  bool ended = false;
  // This and the next two fields mean something only once ended is true.
  long endFrame = 0;
  uint64_t endHash = 0;
  std::string endReason;

  // Only the first difference is kept, because after it the later ones are mere consequences. A
  // firstDifference of 0 stands for "none so far", which is why frames are counted from 1.
  void Differs(long frame, uint64_t recorded, uint64_t replayed) {
    if (o.firstDifference != 0) return;
    o.firstDifference = frame;
    o.recordedHash = recorded;
    o.replayedHash = replayed;
  }
  // Both callbacks hold on to this watch, and the hash one to the recording as well, so neither
  // may be moved or destroyed while the recorder can still call them.
  void Attach(eng::InputRecorder& recorder, const eng::Recording& recording) {
    recorder.onHash = [this, &recording](long frame, uint64_t h) {
      // Hashes are compared only at frames for which the recording has one; the others pass
      // unchecked.
      auto it = recording.hashes.find(frame);
      if (it != recording.hashes.end() && it->second != h) Differs(frame, it->second, h);
    };
    recorder.onEnd = [this](long frame, uint64_t h, const std::string& reason) {
      // The first end is the one that counts; a later report must not overwrite its frame, hash
      // and reason.
      if (ended) return;
      ended = true;
      endFrame = frame;
      endHash = h;
      endReason = reason;
    };
  }
};

// How the level stands now, into o.
void SampleLevel(ReplayOutcome& o) {
  GameManager* gm = GameManager::Existing();
  // Without a game manager the outcome keeps the values it had.
  if (!gm) return;
  o.state = std::string(GameStateName(gm->GetState()));
  o.coins = gm->coin;
  o.escaped = gm->GetBoardManager() ? gm->GetBoardManager()->GetEscapedSnakeCount() : 0;
}

// Feeds the recorded frames to the running level, sampling it after its last own frame.
void PlayFrames(eng::Engine& engine, const eng::Recording& recording, const std::function<bool(float)>& step,
                ReplayWatch& watch) {
  ReplayOutcome& o = watch.o;
  const long total = recording.frameTotal();
  // The frame in which the level was left belongs to the recording, but the state worth checking is the
  // one before it.
  const long lastOwnFrame = LeftByInput(recording.endReason) ? total - 1 : total;
  // The loop starts at frame 1 and would miss this case: a recording of one frame, ended by
  // "home", has 1 - 1 = 0 own frames, so the level is sampled before anything is played.
  if (lastOwnFrame == 0) SampleLevel(o);
  for (long i = 1; i <= total; ++i) {
    // Frame numbers start at 1 and the vector at 0, so frame 1 is frames[0].
    const eng::RecordedFrame& f = recording.frames[static_cast<size_t>(i - 1)];
    // Size, idle time and events must all be in place before the step, because they are what that
    // frame works with. A width of 0 leaves the screen size as it is.
    if (f.width > 0) engine.SetScreenSize(f.width, f.height);
    for (double span : f.idle) engine.AdvanceIdle(span);
    for (const InputEvent& e : f.events) engine.input().Queue(e);
    const bool goOn = step(f.delta);
    // Counted before goOn is looked at, so the frame in which the game asked to quit still counts
    // as played.
    o.frames = i;
    if (i == lastOwnFrame) SampleLevel(o);
    if (watch.ended && i < total) {
      // The replayed level ended too early. With 500 recorded frames and an end in frame 420, the
      // difference is noted at 420 with 0 as the recorded hash, unless an earlier one is already
      // known, and o.frames stays at 420.
      watch.Differs(i, 0, watch.endHash);
      break;
    }
    if (!goOn) break;
  }
}

}  // namespace

// Sets up the game, starts the level, plays the frames and judges the result. If the set-up or the
// start fails, it returns early with the reason in message and no frame played.
ReplayOutcome PlayRecording(eng::Engine& engine, const eng::Recording& recording, const ReplayHooks& hooks) {
  ReplayOutcome o;
  if (!SetUpGame(engine, recording, &o)) return o;
  if (hooks.beforeLevel) hooks.beforeLevel(engine);

  // The replay records itself as it goes: the same hashes at the same points of the same frames.
  auto& recorder = engine.services().Get<eng::InputRecorder>();
  recorder.SetEnabled(true);
  recorder.SetFolder("");
  ReplayWatch watch(o);
  // Attached before the level starts, so that nothing the recorder reports from the first frame on
  // is missed.
  watch.Attach(recorder, recording);
  if (!LevelRecording::StartRecordedLevel(engine, recording, &o.message)) return o;

  // A window passes its own step here; otherwise the engine is stepped directly. Either way the
  // result says whether to go on.
  auto step = hooks.stepFrame ? hooks.stepFrame : [&engine](float delta) {
    engine.Step(delta);
    return !engine.quitRequested();
  };
  PlayFrames(engine, recording, step, watch);
  // A level still running after the last frame is ended by hand to get its final hash. If the
  // recording was left by "home", the input should have ended it, so the reason given is "quit",
  // which then fails the comparison of reasons below. Other reasons are passed on unchanged.
  if (!watch.ended) recorder.End(LeftByInput(recording.endReason) ? "quit" : recording.endReason);
  recorder.onHash = nullptr;
  recorder.onEnd = nullptr;
  const long total = recording.frameTotal();
  o.finalHash = watch.endHash;
  // The end is judged only when all frames were played and the recording has a final hash. An
  // equal hash is not enough: the end must also fall in the last recorded frame.
  if (o.frames == total && recording.finalHash && (watch.endHash != *recording.finalHash || watch.endFrame != total))
    watch.Differs(total, *recording.finalHash, watch.endHash);
  if (o.frames == total && LeftByInput(recording.endReason) && watch.endReason != recording.endReason)
    watch.Differs(total, recording.finalHash.value_or(0), watch.endHash);
  // Both parts are needed: a replay stopped by a quit request may show no difference and yet has
  // not played everything.
  o.ok = o.firstDifference == 0 && o.frames == total;
  return o;
}

// Walks through the recorded frames and writes each as the simplest step that reproduces it:
// "tap", "key", or raw "input" lines with a "step 1". Quiet frames are gathered into one "step N".
// The closing expectations come from the replay's outcome, not from the recording.
std::string ScenarioFromRecording(const eng::Recording& recording, const ReplayOutcome& outcome) {
  std::ostringstream s;
  const std::string level = recording.Game("level");
  s << "# Level " << level << " as it was played and recorded (build " << recording.build << ", "
    << recording.width << " x " << recording.height << " pixels).\n"
    << "# Written by serpentine --replay ... --to-scenario; run it at the recorded size:\n"
    << "#   serpentine --headless --scenario THIS_FILE --width " << recording.width << " --height "
    << recording.height << "\n";
  // rfind with position 0 tests whether the text begins with "1".
  if (recording.Game("daily").rfind("1", 0) == 0)
    s << "# The recorded level was a daily level; the script plays level " << level << " of the road instead.\n";
  for (const auto& [key, value] : recording.store) s << "set-store " << key << " " << value << "\n";
  if (std::string folder = recording.Game("levels"); !folder.empty()) s << "levels \"" << folder << "\"\n";
  // The wait is 300 / 60 = 5 seconds, in whole numbers. The random state is restored after it, so
  // that numbers drawn on the home screen do not shift those of the level.
  s << "level " << level << "\n"
    << "# the home screen settles as before the recorded level (advertisements loaded)\n"
    << "wait " << kWarmupFrames / 60 << "\n"
    << "random " << recording.seed << " " << recording.draws << "\n"
    << "key R\n";
  const long total = recording.frameTotal();
  const long own = LeftByInput(recording.endReason) ? total - 1 : total;
  long done = 0;  // frames of the level the script has run
  // Brings the script up to the given frame and writes nothing if it is there already. With done
  // at 10 and the next event in frame 25, stepTo(24) writes "step 14", and the event's own step
  // then runs frame 25.
  auto stepTo = [&](long frame) {
    if (frame > done) s << "step " << frame - done << "\n";
    done = frame;
  };
  for (long i = 1; i <= own; ++i) {
    const auto& ev = recording.frames[static_cast<size_t>(i - 1)].events;
    if (ev.empty()) continue;
    stepTo(i - 1);
    eng::Vector2 at;
    // The test i < own guarantees that a following frame exists: frames[i] is frame i + 1. IsPress
    // has to come first, as it fills the point that IsRelease compares with.
    if (i < own && IsPress(ev, &at) && IsRelease(recording.frames[static_cast<size_t>(i)].events, at) &&
        IsQuickPress(ev.back(), recording.frames[static_cast<size_t>(i)].events.back())) {
      s << "tap " << Num(at.x) << " " << Num(at.y) << "   # frame " << i << "\n";
      // A tap takes two frames. For a press in frame 40 and its release in 41, done becomes 41 and
      // the loop goes on with 42.
      done = ++i;
      continue;
    }
    // Key down and up within one frame is what a "key" step stands for; a key held longer falls
    // through to the raw events.
    if (ev.size() == 2 && ev[0].kind == InputEvent::Kind::KDown && ev[1].kind == InputEvent::Kind::KUp &&
        ev[0].code == ev[1].code) {
      s << "key " << eng::KeyCodeName(static_cast<eng::KeyCode>(ev[0].code)) << "   # frame " << i << "\n";
      done = i;
      continue;
    }
    s << "# frame " << i << "\n";
    for (const InputEvent& e : ev) s << "input " << EventWords(e) << "\n";
    s << "step 1\n";
    done = i;
  }
  // Runs the quiet frames after the last event, so the expectations are checked at the same frame
  // in which the outcome was sampled.
  stepTo(own);
  // The leaving input is written only as a remark: played, it would take the game out of the level
  // before the expectations are checked.
  if (own < total) {
    s << "# in frame " << total << " the level was left (" << recording.endReason << "):";
    for (const InputEvent& e : recording.frames[static_cast<size_t>(total - 1)].events) s << " " << EventWords(e) << ";";
    s << "\n";
  }
  s << "expect state " << outcome.state << "\n"
    << "expect coins " << outcome.coins << "\n"
    << "expect escaped " << outcome.escaped << "\n";
  return s.str();
}

void InstallReplaySteps(ScenarioRunner& runner, eng::Engine& engine) {
  runner.AddStep("random", [](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: random SEED DRAWS");
    // stoull would accept a sign or leading blanks, so only digits are let through. Eighteen
    // digits stay below 2^64, so the conversion cannot overflow either.
    for (const std::string& w : a)
      if (w.empty() || w.size() > 18 || w.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("random takes two whole numbers from 0");
    size_t used = 0;
    const unsigned long long seed = std::stoull(a[0], &used);
    if (used != a[0].size() || seed > 4294967295ull) throw std::invalid_argument("a seed is a whole number below 2^32");
    const unsigned long long draws = std::stoull(a[1], &used);
    if (used != a[1].size()) throw std::invalid_argument("draws is a whole number");
    eng::Random::Restore({static_cast<uint32_t>(seed), draws});
    return ScenarioRunner::CheckResult{true, ""};
  }, "random SEED DRAWS   (the shared random source as a recorded level found it)");
  // The step keeps a reference to the engine, which must therefore outlive the runner's use of it.
  runner.AddStep(
      "input",
      [&engine](const std::vector<std::string>& words) {
        const char* usage =
            "usage: input pd|pu BUTTON X Y, pm X Y, td|tm|tu FINGER X Y, kd|ku KEY, sc AMOUNT, each with an optional "
            "time in milliseconds last";
        if (words.empty()) throw std::invalid_argument(usage);
        InputEvent e;
        const std::string& k = words[0];
        std::vector<std::string> a = words;
        // The event's own time (what a press's length is read from) may close the line.
        const size_t plain = k == "pd" || k == "pu" || k == "td" || k == "tm" || k == "tu" ? 4 : k == "pm" ? 3 : 2;
        // One word more than the event needs is its time: "pd 0 10 20" has four words, and in "pd
        // 0 10 20 350" the 350 is taken off as milliseconds. The checks below then see the same
        // count in both cases. k points into words, not a, so it is not affected.
        if (a.size() == plain + 1) {
          e.time = ScenarioInt(a.back());
          a.pop_back();
        }
        // at is the index of X; requiring exactly two words from there on refuses missing and
        // surplus words alike.
        auto point = [&](size_t at) {
          if (a.size() != at + 2) throw std::invalid_argument(usage);
          e.pos = {ScenarioFloat(a[at]), ScenarioFloat(a[at + 1])};
        };
        if (k == "pd" || k == "pu" || k == "td" || k == "tm" || k == "tu") {
          if (a.size() != 4) throw std::invalid_argument(usage);
          e.kind = k == "pd"   ? InputEvent::Kind::PDown
                   : k == "pu" ? InputEvent::Kind::PUp
                   : k == "td" ? InputEvent::Kind::TDown
                   : k == "tm" ? InputEvent::Kind::TMove
                               : InputEvent::Kind::TUp;
          e.code = ScenarioInt(a[1]);
          if (e.code < 0) throw std::invalid_argument("a button or finger number is 0 or more");
          point(2);
        } else if (k == "pm") {
          e.kind = InputEvent::Kind::PMove;
          point(1);
        } else if (k == "kd" || k == "ku") {
          if (a.size() != 2) throw std::invalid_argument(usage);
          e.kind = k == "kd" ? InputEvent::Kind::KDown : InputEvent::Kind::KUp;
          eng::KeyCode key = eng::KeyCodeFromName(a[1]);
          if (key == eng::KeyCode::None) throw std::invalid_argument("unknown key " + a[1]);
          e.code = static_cast<int>(key);
        } else if (k == "sc") {
          if (a.size() != 2) throw std::invalid_argument(usage);
          e.kind = InputEvent::Kind::Scroll;
          e.amount = ScenarioFloat(a[1]);
        } else {
          throw std::invalid_argument(usage);
        }
        // Only queued, no frame is run, so several "input" lines in a row reach the game in the
        // same frame.
        engine.input().Queue(e);
        return ScenarioRunner::CheckResult{true, ""};
      },
      "input EVENT ...   (one raw input event for the next frame)");
}

namespace {

// Reads and parses the file; 0, or 2 with the reason said on err.
int ReadRecordingFile(const std::string& file, eng::Recording* recording, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "replay: cannot read " << file << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The build is named on the second line; it is looked at first, so a recording of another build is
  // refused as such even where its lines have changed since.
  {
    std::istringstream lines(text.str());
    std::string first, second, word, build;
    std::getline(lines, first);
    std::getline(lines, second);
    std::istringstream words(second);
    // If the second line does not name a build, no judgement is made here and the parser decides
    // about the text.
    if (words >> word >> build && word == "build" && build != eng::BuildVersion()) {
      err << "replay: " << file << " was recorded by build " << build << " and this is build " << eng::BuildVersion()
          << ": a recording plays frame-exactly only in the build that made it "
          << "(version mismatch)\n";
      return 2;
    }
  }
  std::string why;
  if (!eng::ParseRecording(text.str(), recording, &why)) {
    err << "replay: " << file << ": " << why << "\n";
    return 2;
  }
  return 0;
}

// Says how the replay went (and writes the scenario when asked); the exit code.
int ReportReplay(const ReplayRun& run, const eng::Recording& recording, const ReplayOutcome& o, std::ostream& out,
                 std::ostream& err) {
  // Exit codes: 2 when the replay could not be played or the script not written, 1 when it
  // differed or stopped early, 0 when all matched.
  if (!o.message.empty()) {
    err << "replay: " << run.file << ": " << o.message << "\n";
    return 2;
  }
  int code = 0;
  out << "replay: level " << recording.Game("level") << ", " << o.frames << " of " << recording.frameTotal()
      << " frames, state hash " << eng::HexHash(o.finalHash) << "\n";
  // Tested before the frame count, because a level that ended early has both a difference and too
  // few frames, and the difference says more.
  if (o.firstDifference != 0) {
    err << "replay: the state differs from the recording first at frame " << o.firstDifference << " (recorded "
        << eng::HexHash(o.recordedHash) << ", replayed " << eng::HexHash(o.replayedHash) << ")\n";
    code = 1;
  } else if (o.frames < recording.frameTotal()) {
    err << "replay: stopped after " << o.frames << " of " << recording.frameTotal() << " frames\n";
    code = 1;
  } else {
    out << "replay: every state hash matches the recording\n";
  }
  if (run.toScenario.empty()) return code;
  // Written even after a replay that differed; the script then expects what the replay reached,
  // and the code stays 1.
  std::ofstream sc(run.toScenario, std::ios::binary | std::ios::trunc);
  sc << ScenarioFromRecording(recording, o);
  if (!sc) {
    err << "replay: cannot write " << run.toScenario << "\n";
    return 2;
  }
  out << "replay: scenario written to " << run.toScenario << "\n";
  return code;
}

// Plays the recording in a fresh engine on the data folder dir, in a window unless headless.
int PlayInFreshGame(const ReplayRun& run, const eng::Recording& recording, const std::string& dir, std::ostream& out,
                    std::ostream& err) {
  // Declared before the engine, so it is destroyed after it.
  std::unique_ptr<eng::platform::SdlWindow> window;
  if (!run.headless) {
    eng::platform::WindowConfig wc;
    wc.width = recording.width;
    wc.height = recording.height;
    eng::platform::RunResult failure;
    window = eng::platform::SdlWindow::Open(wc, &failure);
    if (!window) {
      err << "replay: " << failure.message << "\n";
      return 2;
    }
  }
  eng::EngineConfig config;
  // The recorded events are in screen pixels, so they hit the same things only at the recorded
  // size.
  config.screenWidth = recording.width;
  config.screenHeight = recording.height;
  config.resourceRoot = run.resources;
  config.dataDir = dir;
  config.headless = run.headless;
  eng::Engine engine(config);
  // Must come before PlayRecording, which loads the "Game" scene by name.
  RegisterGameScenes(engine);
  ReplayHooks hooks;
  if (window) {
    window->BeginFrames(engine);
    hooks.stepFrame = [&](float delta) { return window->StepFrame(engine, delta, false); };
  }
  if (recording.Game("carried") == "interstitial-offer")
    err << "replay: note: this level began within a second of the last clear, whose interstitial offer "
           "came during it; a replay starts without that offer, so it may differ from there on\n";
  ReplayOutcome o = PlayRecording(engine, recording, hooks);
  if (window) window->EndFrames(engine);
  return ReportReplay(run, recording, o, out, err);
}

}  // namespace

int RunReplay(const ReplayRun& run, std::ostream& out, std::ostream& err) {
  eng::Recording recording;
  // Read before the folder is made, so an unreadable or refused recording leaves nothing to clean
  // up.
  if (int code = ReadRecordingFile(run.file, &recording, err); code != 0) return code;
  // A replay never touches the player's data: it plays in a folder of its own, removed afterwards.
  std::string dir = (fs::temp_directory_path() / "serpentine-replay-XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards dir holds the real name of the new folder.
  if (!mkdtemp(dir.data())) {
    err << "replay: cannot make a temporary data folder\n";
    return 2;
  }
  // The engine lives inside this call and is gone when it returns, so the folder is no longer in
  // use when it is removed.
  const int code = PlayInFreshGame(run, recording, dir, out, err);
  std::error_code ec;
  // With an error code passed, a folder that cannot be removed does not throw, and the replay's
  // result stands.
  fs::remove_all(dir, ec);
  return code;
}

}  // namespace serpentine
