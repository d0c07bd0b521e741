// The scenario runner's own rules: parsing, failures with line numbers, the generic checks.
#include <gtest/gtest.h>

#include <sstream>

#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/storage/FileIO.h"
#include "engine/storage/KeyValueStore.h"
#include "harness/Scenario.h"

using namespace serpentine;
using testsupport::EngineTest;

namespace {

// Scenario scripts given as text are parsed and run against a tiny scene, and the tests check the
// result code, the messages and the state left behind. RunScript parses the text, gives a runner a
// scene starter and a dump, and lets it write to the shared out and err streams. The behaviour
// here sits on the scene's Root and turns a key press into a log line and a new object, which
// later steps can check for. Code 0 means the script passed, 1 that an expectation was not met,
// and 2 that a line was malformed. Table-driven tests make a new engine for each case, so that no
// objects, log lines or store values carry over.
class KeyCounter : public eng::Behaviour<KeyCounter> {
 public:
  // GetKeyDown holds only for the frame of the press, so one "key R" step logs and spawns once,
  // and two such steps leave Spawned_1 and Spawned_2.
  void Update() override {
    if (eng::Inputs::GetKeyDown(eng::KeyCode::R)) {
      eng::Log::Info("R pressed on frame {0}", eng::Time::frameCount());
      eng::CreateGameObject("Spawned_" + std::to_string(++count));
    }
  }
  int count = 0;
};

class ScenarioTest : public EngineTest {
 protected:
  // A script that does not parse returns 2 without building a runner, the same code the runner
  // gives for a malformed line, so the tables can list both kinds together.
  int RunScript(const std::string& text) {
    // Several cases share these streams within one test; without clearing them, a message from an
    // earlier case could satisfy a later check.
    out.str("");
    err.str("");
    std::vector<ScenarioLine> lines;
    std::string why;
    if (!ParseScenario(text, &lines, &why)) {
      err << why;
      return 2;
    }
    ScenarioRunner runner(engine());
    // The starter is only stored here and runs when the runner starts the scene. It adds Root to
    // whatever the tree already holds, which the name pattern test relies on.
    runner.SetSceneStarter([this] {
      engine().tree().BeginBuild();
      engine().tree().CreateGameObject("Root")->AddComponent<KeyCounter>();
      engine().tree().EndBuild();
    });
    // The frame count is read when the dump is asked for, not when the runner is set up. The
    // nested object gives "expect dump" a path of more than one level, /nested/a.
    runner.SetDump([this] { return nlohmann::json{{"frames", engine().time().frameCount}, {"nested", {{"a", 1.5}}}}; });
    return runner.Run(lines, out, err);
  }
  std::ostringstream out, err;
};

}  // namespace

TEST_F(ScenarioTest, PassingScriptRunsEveryStep) {
  // The two key steps take one frame each and "step 3" takes three, which makes the 5 expected at
  // /frames; the expect lines add no frames.
  const char* script = R"(# comments and blank lines are skipped

set-store Coin 40
key R
key R
expect count Spawned_* 2
expect log info "R pressed"
expect store Coin 40
expect exists Root
step 3
expect dump /frames 5
expect dump /nested/a 1.5
dump
)";
  EXPECT_EQ(RunScript(script), 0) << err.str();
  EXPECT_NE(out.str().find("\"frames\":5"), std::string::npos) << out.str();
}

TEST_F(ScenarioTest, FailuresNameTheLineTheExpectationAndWhatWasFound) {
  struct Case {
    std::string script;
    int code;
    std::string message;
  };
  std::vector<Case> cases = {
      {"key R\nexpect count Spawned_* 3\n", 1, "line 2 (expect count Spawned_* 3): expected count Spawned_* 3, found 1"},
      {"step 1\nexpect store Coin 5\n", 1, "line 2 (expect store Coin 5): expected store Coin 5, found absent"},
      {"key R\nwait-until count Spawned_* 2 timeout 0.5\n", 1, "waited 0.5 s for 'count', found 1"},
      {"step 1\nexpect log error \"boom\"\n", 1, "expected log error boom, found no matching line"},
      {"step x\n", 2, "line 1 (step x): malformed: "},
      {"\n\nfly away\n", 2, "line 3 (fly away): malformed: unknown step 'fly'"},
      {"expect nothing-like-this\n", 2, "unknown check 'nothing-like-this'"},
      {"step 1\nset-store Coin 5\n", 2, "must come before"},
      {"tap \"1 2\n", 2, "line 1: unclosed quote"},
      {"key NotAKey\n", 2, "unknown key NotAKey"},
      // A key the store would refuse is a malformed line (it used to log an error and pass).
      {"set-store bad=key 5\nstep 1\n", 2, "line 1 (set-store bad=key 5): malformed: store key 'bad=key' is not allowed"},
      // A long line comes back cut, not whole.
      {"fly " + std::string(20 << 20, 'x') + "\n", 2, "line 1 (fly " + std::string(196, 'x') + "\u2026): malformed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MakeEngine();
    EXPECT_EQ(RunScript(c.script), c.code);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

// A log check matches only lines at its own level: the "R pressed" line is logged at info.
TEST_F(ScenarioTest, LogChecksMatchOnlyTheirLevel) {
  struct Case {
    const char* check;
    int code;
  };
  // The no-log checks are the reverse of the log checks: they pass when no line at that level
  // matches, so only the info one fails here.
  const Case cases[] = {
      {"expect log info \"R pressed\"", 0},        {"expect log error \"R pressed\"", 1},
      {"expect log warning \"R pressed\"", 1},     {"expect log-ever error \"R pressed\"", 1},
      {"expect no-log error \"R pressed\"", 0},    {"expect no-log warning \"R pressed\"", 0},
      {"expect no-log info \"R pressed\"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    MakeEngine();
    EXPECT_EQ(RunScript(std::string("key R\n") + c.check + "\n"), c.code) << err.str();
  }
}

TEST_F(ScenarioTest, NamePatternsMatchInLinearTime) {
  // Star-heavy patterns used to backtrack exponentially (24 stars took half a minute on one name).
  const std::string stars(60, '*');
  struct Case {
    std::string pattern;
    int count;
  };
  // A pattern must cover the whole name: "Snake_1" does not match Snake_12. A star may stand for
  // nothing, as in "*Root*", while a question mark takes exactly one character. "*" counts 3
  // because Root joins the two objects made below.
  const Case cases[] = {
      {"Snake_*", 1},   {"*_12", 1},        {"S?ake_1?", 1},        {"Snake_1", 0},    {"*", 3},
      {"Snake*2*", 1},  {"*a*a*", 1},       {"??", 0},              {"Root", 1},       {"*Root*", 1},
      {stars + "b", 0}, {stars + "a" + stars, 2}, {"a" + stars + "a" + stars + "?", 1}, {"S*e*_*1*2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    MakeEngine();
    engine().tree().CreateGameObject("Snake_12");
    engine().tree().CreateGameObject(std::string(200, 'a'));
    EXPECT_EQ(RunScript("expect count \"" + c.pattern + "\" " + std::to_string(c.count) + "\n"), 0) << err.str();
  }
}

TEST_F(ScenarioTest, WaitsBeyondADayAreRefusedNotWrapped) {
  // The longest wait is a day, 86400 s, so 86401 is just past it. The timeout of wait-until has
  // the same limit, and a negative wait is refused too.
  const char* scripts[] = {"wait 1e30\n", "wait 86401\n", "wait-until store Coin 1 timeout 1e30\n", "wait -1\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    MakeEngine();
    EXPECT_EQ(RunScript(script), 2);
    EXPECT_NE(err.str().find("malformed: wait"), std::string::npos) << err.str();
    EXPECT_EQ(engine().time().frameCount, 0) << "nothing ran";
  }
  MakeEngine();
  EXPECT_EQ(RunScript("wait 0.5\n"), 0) << err.str();
  // Half a second is 30 frames at 60 frames a second.
  EXPECT_EQ(engine().time().frameCount, 30);
}

TEST_F(ScenarioTest, SetStoreListsAreSavedOnceWhenTheGameStarts) {
  testsupport::TempDir data;
  eng::EngineConfig config;
  config.dataDir = data.str();
  MakeEngine(config);
  std::string script;
  for (int i = 0; i < 2000; ++i) script += "set-store Key" + std::to_string(i) + " " + std::to_string(i) + "\n";
  script += "expect store Key1999 1999\n";
  // Counting starts after the engine is made, so its own file calls at start-up are left out.
  eng::fileio::ResetCounts();
  ASSERT_EQ(RunScript(script), 0) << err.str();
  // One save: the temporary file, the rename and the folder's flush; a save per line made thousands.
  EXPECT_LE(eng::fileio::callsMade(), 6);
  // A second store opened on the same folder reads what reached the disk, not the engine's memory.
  // The default of -1 tells a missing key from Key0, whose saved value is 0.
  eng::KeyValueStore onDisk(data.str());
  EXPECT_EQ(onDisk.GetInt("Key0", -1), 0);
  EXPECT_EQ(onDisk.GetInt("Key1999", -1), 1999);
}
