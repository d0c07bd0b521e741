// What the executable does when it is not told: where a run keeps its saved data and how much it logs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string output;  // stdout and stderr together
};

// Runs the game with HOME and XDG_DATA_HOME in `home`, no SERPENTINE_DATA_DIR and no --data-dir.
Outcome RunWithHome(const fs::path& home, const std::string& args, const std::string& env = "") {
  const std::string cmd = "env -u SERPENTINE_DATA_DIR SDL_AUDIODRIVER=dummy " + env + " HOME='" + home.string() +
                          "' XDG_DATA_HOME='" + (home / "xdg").string() + "' '" + SERPENTINE_BINARY + "' " + args +
                          " 2>&1";
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Every file under dir with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(it->path(), dir).string()] = bytes.str();
  }
  return files;
}

// Headless runs, scripts and the auto-player change coins and progress: without --data-dir they use a
// fresh temporary folder, named in one log line and gone once the run ends, and the player's own save
// (here one level in, 7 coins) is left exactly as it was.
TEST(RunDefaults, RunsWithoutADataFolderLeaveThePlayersSaveAlone) {
  const std::string script = testsupport::SourceDir() + "/tests/e2e/scenarios/win_next_level.scenario";
  // The window plays at real-time pace: a short script that writes the store there.
  testsupport::TempDir scripts;
  const std::string shortScript = (scripts.path() / "coins.scenario").string();
  std::ofstream(shortScript) << "set-store Coin 500\nstep 3\nexpect store Coin 500\n";
  struct Run {
    std::string args, env;
  };
  const Run runs[] = {
      {"--headless --frames 30", ""},
      {"--headless --scenario '" + script + "'", ""},
      {"--headless --autoplay --levels 1-2 --log-level info", ""},
      // A script in the window is a run like the headless one. SDL's offscreen driver draws without a
      // display server (the game only checks that one is named); the GL drivers it loads keep allocations
      // past the exit that a leak checker would report.
      {"--scenario '" + shortScript + "'", "SDL_VIDEODRIVER=offscreen DISPLAY=:0 ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\""},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.args);
    testsupport::TempDir home;
    const fs::path save = home.path() / "xdg" / "serpentine";
    fs::create_directories(save);
    std::ofstream(save / "store.txt") << "CurrentLevel=2\nCoin=7\n";
    const auto before = Snapshot(home.path());

    const Outcome r = RunWithHome(home.path(), run.args, run.env);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Snapshot(home.path()), before) << r.output;

    const std::string marker = "fresh temporary folder, ";
    const size_t at = r.output.find(marker);
    ASSERT_NE(at, std::string::npos) << r.output;
    const size_t from = at + marker.size();
    const fs::path used = r.output.substr(from, r.output.find(',', from) - from);
    EXPECT_FALSE(fs::exists(used)) << used;
  }
}

// --log-level sets the lowest level written to the console and the log file; the auto-player writes
// warnings and errors unless told, and its own lines always.
TEST(RunDefaults, LogLevelChoosesWhatIsWritten) {
  struct Case {
    const char* args;
    bool info, warning;
  };
  const Case cases[] = {
      {"--headless --frames 240", true, true},
      {"--headless --frames 240 --log-level warning", false, true},
      {"--headless --frames 240 --log-level error", false, false},
      {"--headless --autoplay --levels 1-3", false, true},
      {"--headless --autoplay --levels 1-3 --log-level info", true, true},
      {"--headless --autoplay --levels 1-3 --log-level error", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "run.log";
    // A banner that fails to load logs an error, a consent that never answers a warning (after 3 s), and
    // the auto-player's second snake sent while the first runs another: every level has lines to look for.
    const Outcome r = RunWithHome(dir.path(), std::string(c.args) + " --ads-fail consent-silent,banner --log-file '" +
                                                  file.string() + "'");
    EXPECT_EQ(r.code, 0) << r.output;
    std::ifstream in(file);
    std::ostringstream logged;
    logged << in.rdbuf();
    for (const std::string& text : {r.output, logged.str()}) {
      EXPECT_EQ(text.find("[info]") != std::string::npos, c.info) << text;
      EXPECT_EQ(text.find("[warning]") != std::string::npos, c.warning) << text;
      EXPECT_NE(text.find("[error]"), std::string::npos) << text;
    }
    if (std::string(c.args).find("--autoplay") != std::string::npos) {
      EXPECT_NE(r.output.find("level 3: cleared"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("autoplay: 3 levels, 3 cleared"), std::string::npos) << r.output;
    }
  }
  const Outcome bad = RunWithHome(fs::temp_directory_path(), "--headless --log-level loud");
  EXPECT_NE(bad.code, 0);
  EXPECT_NE(bad.output.find("--log-level"), std::string::npos) << bad.output;
}

}  // namespace
