// Recorded levels played again: a level played through pause, a rescue popup and the win screen replays
// to the same hashes; its scenario passes; a planted change is caught at the first differing frame; a
// damaged, cut short or foreign file is refused with the line (or the build) at fault.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../TestSupport.h"
#include "Scripts/BoardManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/SoundBank.h"
#include "engine/core/Assert.h"
#include "engine/core/Random.h"
#include "engine/input/InputRecording.h"
#include "engine/render/Camera.h"
#include "engine/platform/Signals.h"
#include "engine/storage/Resources.h"
#include "harness/GameScenario.h"
#include "harness/Replay.h"
#include "harness/Scenario.h"
#include "scenes/GameScenes.h"

namespace {

namespace fs = std::filesystem;

// Level 1 of the scenario levels, played the long way: paused and resumed, a pinch, a wheel notch and a
// drag (not taps: the written scenario has them as raw input), three bumps into the out-of-lives popup, the lives bought back with coins, every snake out, a second on the win screen, Next.
constexpr const char* kPlayedLevel = R"(set-store CurrentLevel 1
set-store Coin 300
wait 5
key R
expect state Play
tap-ui Canvas/GameUI/Content/Top/PauseBtn
wait 1
expect state Pause
tap-ui Canvas/PauseSettingUI/Content/Board/PauseButtonGroup/Resume
wait 1
expect state Play
pinch 80 3
scroll 1
press 270 300
drag 290 330 2
release
tap-object BoardManager/BoardContainer/Snake_1/Renderer/Head
wait-until dump /snakes/1/moving false timeout 5
tap-object BoardManager/BoardContainer/Snake_1/Renderer/Head
wait-until dump /snakes/1/moving false timeout 5
tap-object BoardManager/BoardContainer/Snake_1/Renderer/Head
wait-until state LifeOut timeout 5
wait 1
tap-ui Canvas/LifeOutUI/Content/Board/Button/Coin
wait-until state Play timeout 2
expect coins 0
tap-object BoardManager/BoardContainer/Snake_2/Renderer/Head
wait-until escaped 1 timeout 5
tap-object BoardManager/BoardContainer/Snake_1/Renderer/Head
wait-until escaped 2 timeout 5
tap-object BoardManager/BoardContainer/Snake_0/Renderer/Head
wait-until state LevelClear timeout 5
wait 1
tap-ui Canvas/WinUI/Content/Reward/Button/NextBtn
expect state Play
expect level 2
)";

class ReplayTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    const fs::path shipped = testsupport::SourceDir() + "/Resources";
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped))
      if (entry.path().filename() != "JsonLevels")
        fs::copy(entry.path(), resources_.path() / entry.path().filename(), fs::copy_options::recursive);
    fs::copy(testsupport::SourceDir() + "/tests/e2e/levels", resources_.path() / "JsonLevels", fs::copy_options::recursive);
    eng::Resources::SetRoot(resources_.str());
    // As after the loading screen: the sounds are made, so collisions and escapes draw their picks.
    DefaultSoundBank();
  }

  // A fresh engine on the scenario levels with an empty data folder of its own.
  eng::Engine& FreshEngine() {
    data_.emplace_back();
    eng::EngineConfig config;
    config.dataDir = data_.back().str();
    config.resourceRoot = resources_.str();
    MakeEngine(config);
    serpentine::RegisterGameScenes(engine());
    return engine();
  }

  // Runs a script with recording on; the first level's recording text.
  std::string Record(const std::string& script) {
    eng::Engine& e = FreshEngine();
    auto& recorder = e.services().Get<eng::InputRecorder>();
    recorder.SetEnabled(true);
    std::string first;
    recorder.onEnd = [&](long, uint64_t, const std::string&) {
      if (first.empty()) first = recorder.lastText();
    };
    std::vector<serpentine::ScenarioLine> lines;
    EXPECT_TRUE(serpentine::ParseScenario(script, &lines, nullptr));
    serpentine::ScenarioRunner runner(e);
    serpentine::InstallGameScenario(runner, e);
    std::ostringstream out, err;
    EXPECT_EQ(runner.Run(lines, out, err), 0) << err.str();
    recorder.End("quit");
    return first.empty() ? recorder.lastText() : first;
  }

  // Runs a scenario script in e; it must pass.
  void RunScript(eng::Engine& e, const std::string& script) {
    std::vector<serpentine::ScenarioLine> lines;
    ASSERT_TRUE(serpentine::ParseScenario(script, &lines, nullptr));
    serpentine::ScenarioRunner runner(e);
    serpentine::InstallGameScenario(runner, e);
    std::ostringstream out, err;
    EXPECT_EQ(runner.Run(lines, out, err), 0) << err.str() << "\n" << script;
  }

  eng::Recording Parse(const std::string& text) {
    eng::Recording r;
    std::string why;
    EXPECT_TRUE(eng::ParseRecording(text, &r, &why)) << why;
    return r;
  }

  serpentine::ReplayOutcome Replay(const eng::Recording& r, const serpentine::ReplayHooks& hooks = {}) {
    return serpentine::PlayRecording(FreshEngine(), r, hooks);
  }

  std::string played_;  // the long level's recording, made once per test that needs it
  const std::string& Played() {
    if (played_.empty()) played_ = Record(kPlayedLevel);
    return played_;
  }

  testsupport::TempDir resources_;
  std::vector<testsupport::TempDir> data_;
};

TEST_F(ReplayTest, ALevelPlayedThroughPauseRescueAndWinScreenReplaysToTheSameHashes) {
  const eng::Recording r = Parse(Played());
  EXPECT_EQ(r.Game("level"), "1");
  EXPECT_EQ(r.endReason, "next");  // left by the win screen's Next
  EXPECT_EQ(r.store.at("Coin"), 300);
  ASSERT_TRUE(r.finalHash);
  // A hash every 60 frames, the whole way.
  EXPECT_EQ(static_cast<long>(r.hashes.size()), r.frameTotal() / 60);
  EXPECT_GT(r.frameTotal(), 400);

  const serpentine::ReplayOutcome o = Replay(r);
  EXPECT_TRUE(o.ok) << "first difference at frame " << o.firstDifference;
  EXPECT_EQ(o.frames, r.frameTotal());
  EXPECT_EQ(o.finalHash, *r.finalHash);
  // As it stood before Next was tapped: cleared, the coins spent on lives, every snake out.
  EXPECT_EQ(o.state, "LevelClear");
  EXPECT_EQ(o.coins, 0);
  EXPECT_EQ(o.escaped, 3);

  // The scenario written from it plays the level the same way and checks how it ended.
  const std::string script = serpentine::ScenarioFromRecording(r, o);
  EXPECT_NE(script.find("set-store Coin 300"), std::string::npos) << script;
  EXPECT_NE(script.find("tap "), std::string::npos) << script;
  EXPECT_NE(script.find("input td 1 "), std::string::npos) << script;  // the pinch's second finger
  EXPECT_NE(script.find("input sc 1"), std::string::npos) << script;
  EXPECT_NE(script.find("expect state LevelClear"), std::string::npos) << script;
  RunScript(FreshEngine(), script);
}

// A press is timed by its events' own times, and the recording carries them: a hold seen within two quick
// frames and a quick tap released only after slow frames replay as they were played (the hold sends
// nothing out, the tap does), and the written scenario keeps them so.
TEST_F(ReplayTest, PressesTimedByTheirEventsReplayAsTheyWerePlayed) {
  eng::Engine& e = FreshEngine();
  auto& recorder = e.services().Get<eng::InputRecorder>();
  recorder.SetEnabled(true);
  RunScript(e, "set-store CurrentLevel 1\nwait 5\nkey R\nexpect state Play\n");
  BoardManager* board = e.tree().FindObjectOfType<BoardManager>();
  ASSERT_TRUE(board);
  SnakeManager* snake = nullptr;
  for (const auto& s : board->GetSnakes())
    if (s && s->gameObject()->name() == "Snake_2") snake = s.get();
  ASSERT_TRUE(snake && snake->GetHead());
  const eng::Vector3 at = eng::Camera::main()->WorldToScreenPoint(snake->GetHead()->transform()->position());
  auto send = [&](eng::InputEvent::Kind kind, int64_t time) { e.input().Queue({kind, 0, {at.x, at.y}, 0, time}); };
  constexpr float kDt = 1.0f / 60.0f;
  send(eng::InputEvent::Kind::PDown, 5000);
  e.Step(kDt);
  send(eng::InputEvent::Kind::PUp, 5300);
  e.Step(kDt);
  e.StepFrames(30);
  EXPECT_FALSE(snake->IsMoving()) << "a 300 ms hold is no tap, however quick its frames";
  send(eng::InputEvent::Kind::PDown, 6000);
  e.Step(kDt);
  for (int i = 0; i < 3; ++i) e.Step(0.1f);
  send(eng::InputEvent::Kind::PUp, 6150);
  e.Step(kDt);
  EXPECT_TRUE(snake->IsMoving()) << "a 150 ms tap is a tap, however slow its frames";
  ASSERT_TRUE(e.StepUntil([&] { return board->GetEscapedSnakeCount() == 1; }, 600));
  recorder.End("quit");
  const std::string text = recorder.lastText();
  // The events' times from the first one on.
  for (const char* time : {" 0\n", " 300\n", " 1000\n", " 1150\n"})
    EXPECT_NE(text.find(time), std::string::npos) << time;

  const eng::Recording r = Parse(text);
  const serpentine::ReplayOutcome o = Replay(r);
  EXPECT_TRUE(o.ok) << "first difference at frame " << o.firstDifference;
  EXPECT_EQ(o.escaped, 1);
  const std::string script = serpentine::ScenarioFromRecording(r, o);
  EXPECT_NE(script.find("input pd 0 "), std::string::npos) << "the hold is no scenario tap\n" << script;
  RunScript(FreshEngine(), script);
}

TEST_F(ReplayTest, APlantedChangeIsReportedAtTheFirstDifferingFrame) {
  const eng::Recording r = Parse(Played());
  struct Case {
    const char* what;
    long plantAt;       // replayed frame after which the change is made (0: before the level starts)
    long expectedFrame; // the first hashed frame after it
  };
  const Case cases[] = {
      // A standing snake's tail nudged by a hair after frame 250: the hash of frame 300 is the first to differ.
      {"a segment nudged", 250, 300},
      // Snakes a little faster from the start: the three bumps (from frame 137) slide back to where they
      // began, so the hashes of 180 and 240 still agree; the escape set off in frame 274 shows at 300.
      {"snakes faster", 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serpentine::ReplayHooks hooks;
    eng::Engine* engine = nullptr;
    auto nudge = [&engine] {
      BoardManager* board = engine->tree().FindObjectOfType<BoardManager>();
      SnakeManager* s = board->GetSnakes().front().get();
      eng::Transform* t = s->segments.back()->transform();
      t->SetPosition(t->position() + eng::Vector3{0.001f, 0, 0});
    };
    long frame = 0;
    if (c.plantAt > 0) {
      hooks.stepFrame = [&](float delta) {
        engine->Step(delta);
        if (++frame == c.plantAt) nudge();
        return true;
      };
    } else {
      hooks.beforeLevel = [](eng::Engine& e) {
        BoardManager* board = e.tree().FindObjectOfType<BoardManager>();
        board->snakeTemplate.get()->GetComponent<SnakeManager>()->moveSpeed *= 1.05f;
      };
    }
    engine = &FreshEngine();
    const serpentine::ReplayOutcome o = serpentine::PlayRecording(*engine, r, hooks);
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.recordedHash, o.replayedHash);
    EXPECT_EQ(o.firstDifference, c.expectedFrame);
  }
}

TEST_F(ReplayTest, DamagedCutShortAndForeignFilesAreRefusedWithTheLineAtFault) {
  const std::string good = Played();
  std::vector<std::string> lines;
  {
    std::istringstream in(good);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  auto join = [](const std::vector<std::string>& ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
  };
  auto lineOf = [&](const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  const int frames = lineOf("frames");
  const int firstEvent = frames + 2;  // after the first delta line
  ASSERT_GT(frames, 0);
  const int total = static_cast<int>(lines.size());

  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back({"cut in the header", join({lines.begin(), lines.begin() + frames}),
                   "line " + std::to_string(frames + 1) + ": the recording is cut short before its frames"});
  cases.push_back({"cut in the frames", join({lines.begin(), lines.begin() + total - 3}),
                   "line " + std::to_string(total - 2) + ": the recording is cut short: no end line"});
  cases.push_back({"cut mid-line", good.substr(0, good.size() - 9),
                   "line " + std::to_string(total) + ": the end line's hash or checksum"});
  {
    auto ls = lines;
    ls[static_cast<size_t>(firstEvent)] = "12 zz 3 4";
    cases.push_back({"unknown event", join(ls), "line " + std::to_string(firstEvent + 1) + ": unknown event"});
  }
  {
    auto ls = lines;
    ls[static_cast<size_t>(firstEvent)] = "x pd 0 1 2";
    cases.push_back({"no frame number", join(ls), "line " + std::to_string(firstEvent + 1) + ": expected a frame number"});
  }
  {
    auto ls = lines;
    ls[static_cast<size_t>(firstEvent)] = "1 kd NoSuchKey";
    cases.push_back({"unknown key", join(ls), "line " + std::to_string(firstEvent + 1) + ": malformed kd event"});
  }
  {
    // One digit of a position changed: every line still reads, the checksum does not.
    auto ls = lines;
    std::string& l = ls[static_cast<size_t>(firstEvent)];
    l.back() = l.back() == '1' ? '2' : '1';
    cases.push_back({"a changed digit", join(ls), "line " + std::to_string(total) + ": the file's checksum does not match"});
  }
  {
    auto ls = lines;
    ls[static_cast<size_t>(firstEvent)] = "1 pd 0 5 6 soon";
    cases.push_back(
        {"an event without its time", join(ls),
         "line " + std::to_string(firstEvent + 1) + ": malformed pd event in \"1 pd 0 5 6 soon\": it ends with"});
  }
  {
    auto ls = lines;
    ls[0] = "serpentine-replay 3";
    cases.push_back({"a later format", join(ls), "line 1: replay format 3 is not one this build reads (1 to 2)"});
  }
  {
    auto ls = lines;
    ls[0] = "serpentine-store 1";
    cases.push_back({"another file", join(ls), "line 1: not a serpentine replay"});
  }
  {
    auto ls = lines;
    ls.insert(ls.end() - 1, "1 pm 3 4");
    cases.push_back({"frames out of order", join(ls), "line " + std::to_string(total) + ": frame 1 comes after"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Recording r;
    std::string why;
    EXPECT_FALSE(eng::ParseRecording(c.text, &r, &why));
    EXPECT_EQ(why.rfind(c.message, 0), 0u) << why;
  }

  // Through the command's own path: the file's line, and another build named as a version mismatch.
  testsupport::TempDir dir;
  auto run = [&](const std::string& text) {
    const std::string path = dir.str() + "/level.replay";
    std::ofstream(path, std::ios::binary) << text;
    serpentine::ReplayRun replay;
    replay.file = path;
    replay.resources = resources_.str();
    std::ostringstream out, err;
    int code = serpentine::RunReplay(replay, out, err);
    return std::make_pair(code, err.str());
  };
  auto [cutCode, cutMessage] = run(cases[1].text);
  EXPECT_EQ(cutCode, 2);
  EXPECT_NE(cutMessage.find("level.replay: line " + std::to_string(total - 2) + ": the recording is cut short"),
            std::string::npos) << cutMessage;
  auto ls = lines;
  ls[1] = "build 0123456789ab";
  auto [oldCode, oldMessage] = run(join(ls));
  EXPECT_EQ(oldCode, 2);
  EXPECT_NE(oldMessage.find("recorded by build 0123456789ab and this is build " + std::string(eng::BuildVersion())),
            std::string::npos) << oldMessage;
  EXPECT_NE(oldMessage.find("version mismatch"), std::string::npos);
}

// Event lines end with the event's time; a file of format 1, from before events had times, still reads,
// its events left to be timed by the frames that apply them.
TEST(ReplayFormat, EventTimesAreReadAndFormatOneStillReads) {
  const std::string header = "build x\nscreen 1080 1920\nclock 0x0p+0 0x0p+0 0 0x1p+0\nrandom 1 0\nframes\n";
  struct Case {
    const char* what;
    std::string text;
    int64_t downTime, upTime;
  };
  const Case cases[] = {
      {"format 2", "serpentine-replay 2\n" + header + "1 pd 0 540 960 0\n9 pu 0 540 960 -120\nend 9 - crash -\n", 0,
       -120},
      {"format 1", "serpentine-replay 1\n" + header + "1 pd 0 540 960\n9 pu 0 540 960\nend 9 - crash -\n",
       eng::InputEvent::kNoTime, eng::InputEvent::kNoTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Recording r;
    std::string why;
    ASSERT_TRUE(eng::ParseRecording(c.text, &r, &why)) << why;
    ASSERT_EQ(r.frameTotal(), 9);
    ASSERT_EQ(r.frames[0].events.size(), 1u);
    ASSERT_EQ(r.frames[8].events.size(), 1u);
    EXPECT_EQ(r.frames[0].events[0].time, c.downTime);
    EXPECT_EQ(r.frames[8].events[0].time, c.upTime);
    EXPECT_EQ(r.frames[8].events[0].pos, (eng::Vector2{540, 960}));
  }
}

// Positions go into the file in the reference resolution and must come back to the very same pixels,
// whatever the screen: a pixel off and a tap lands elsewhere in the replay.
TEST(ReplayFormat, PositionsComeBackToTheSamePixelsOnEveryScreen) {
  const int sizes[] = {540, 960, 1080, 1081, 1920, 2401, 777};
  const float positions[] = {0, 1, 270.5f, 503.999969f, 731.25f, 1080.0f / 3, 959.99994f, 0.1f, 2400.5f};
  for (int size : sizes)
    for (float px : positions) {
      const std::string written = eng::ReferenceCoordinate(px, size, 1920);
      EXPECT_EQ(eng::PixelsFromReference(std::strtod(written.c_str(), nullptr), size, 1920), px)
          << px << " on " << size << " written as " << written;
      EXPECT_LE(written.size(), 12u) << written;
    }
}

// The newest 20 recordings stay in the folder; the writing happens off the frame, on the recorder's own
// thread, and a crash recording is written in place of the running one and plays as far as it got.
TEST_F(ReplayTest, TheNewestTwentyAreKeptAndACrashWritesTheRunningLevel) {
  testsupport::TempDir folder, crashes;
  eng::Engine& e = FreshEngine();
  auto& recorder = e.services().Get<eng::InputRecorder>();
  recorder.SetEnabled(true);
  recorder.SetFolder(folder.str(), 20);
  recorder.SetCrashFolder(crashes.str());
  for (int i = 1; i <= 23; ++i) {
    recorder.Begin("level" + std::to_string(i), {{"level", std::to_string(i)}}, [] { return uint64_t{7}; });
    e.input().QueueKeyPress(eng::KeyCode::H);
    e.StepFrames(2);
    recorder.End("home");
  }
  recorder.Flush();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 20u);
  EXPECT_NE(names.front().find("level4.replay"), std::string::npos) << names.front();
  EXPECT_NE(names.back().find("level23.replay"), std::string::npos) << names.back();
  std::ifstream in(folder.path() / names.back());
  std::stringstream text;
  text << in.rdbuf();
  eng::Recording last = Parse(text.str());
  ASSERT_EQ(last.frameTotal(), 2);
  ASSERT_EQ(last.frames[0].events.size(), 2u);
  EXPECT_EQ(last.frames[0].events[0].kind, eng::InputEvent::Kind::KDown);

  // Nothing running: no crash file, nothing to say.
  EXPECT_EQ(eng::InputRecorder::CrashReport(), nullptr);
  recorder.Begin("level9", {{"level", "9"}}, [] { return uint64_t{7}; });
  e.input().QueueKeyPress(eng::KeyCode::R);
  e.StepFrames(3);
  const char* line = eng::InputRecorder::CrashReport();
  ASSERT_NE(line, nullptr);
  const std::string said = line;
  EXPECT_NE(said.find("the recording of the level being played is in " + crashes.str()), std::string::npos) << said;
  std::vector<fs::path> crashFiles;
  for (const auto& entry : fs::directory_iterator(crashes.path())) crashFiles.push_back(entry.path());
  ASSERT_EQ(crashFiles.size(), 1u);
  std::ifstream crashIn(crashFiles[0]);
  std::stringstream crashText;
  crashText << crashIn.rdbuf();
  eng::Recording crash = Parse(crashText.str());
  EXPECT_EQ(crash.endReason, "crash");
  EXPECT_FALSE(crash.finalHash);
  EXPECT_EQ(crash.frameTotal(), 3);
  recorder.End("quit");
  recorder.Flush();
}

// A failed engine check, for real: the process aborts, and its last words say where the level is.
TEST_F(ReplayTest, AFailedEngineCheckSaysWhereTheRecordingIs) {
  if (!eng::kEngineAsserts) GTEST_SKIP() << "engine checks are compiled out in this build (plain Release)";
  testsupport::TempDir crashes;
  EXPECT_EXIT(
      {
        eng::Engine& e = FreshEngine();
        auto& recorder = e.services().Get<eng::InputRecorder>();
        recorder.SetEnabled(true);
        recorder.SetCrashFolder(crashes.str());
        eng::platform::InstallCrashHandlers(&eng::InputRecorder::CrashReport);
        recorder.Begin("level5", {{"level", "5"}}, [] { return uint64_t{1}; });
        e.StepFrames(2);
        ENG_ASSERT(e.time().frameCount < 0, "a check that fails");
      },
      ::testing::KilledBySignal(SIGABRT),
      "engine assertion failed: a check that fails(.|\n)*the recording of the level being played is in " +
          crashes.str() + "/crash-.*-level5.replay");
}

}  // namespace

namespace {

struct CommandRun {
  int code = -1;
  std::string output;
};

CommandRun Serpentine(const std::string& args) {
  const std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + SERPENTINE_BINARY + "' " + args + " 2>&1";
  CommandRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The executable end to end: a scenario played with --record leaves one recording per level (the second
// one through a rewarded advertisement on the win screen); each replays to its recorded hash, and the
// second one's scenario passes under --scenario.
TEST(ReplayCommand, RecordedLevelsReplayAndTheirScenarioPasses) {
  testsupport::TempDir data, out;
  const std::string scenario = testsupport::SourceDir() + "/tests/e2e/scenarios/win_next_level.scenario";
  CommandRun played = Serpentine("--headless --record --data-dir '" + data.str() + "' --scenario '" + scenario + "'");
  ASSERT_EQ(played.code, 0) << played.output;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(data.path() / "replays")) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 3u);  // levels 1 and 2, left by Next and by the doubled reward; level 3 at the end
  EXPECT_NE(files[1].filename().string().find("level2"), std::string::npos) << files[1];
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string end = text.str().substr(text.str().rfind("end "));
    const std::string hash = end.substr(end.find(' ', 4) + 1, 16);
    CommandRun replayed = Serpentine("--headless --replay '" + file.string() + "'");
    EXPECT_EQ(replayed.code, 0) << replayed.output;
    EXPECT_NE(replayed.output.find("state hash " + hash), std::string::npos) << replayed.output;
    EXPECT_NE(replayed.output.find("every state hash matches the recording"), std::string::npos);
  }
  const std::string written = (out.path() / "level2.scenario").string();
  CommandRun converted = Serpentine("--headless --replay '" + files[1].string() + "' --to-scenario '" + written + "'");
  ASSERT_EQ(converted.code, 0) << converted.output;
  CommandRun passed = Serpentine("--headless --scenario '" + written + "'");
  std::ifstream in(written);
  std::stringstream script;
  script << in.rdbuf();
  EXPECT_EQ(passed.code, 0) << passed.output << "\n" << script.str();
  EXPECT_NE(script.str().find("expect state LevelClear"), std::string::npos) << script.str();
}

}  // namespace
