// The executable's own answers to wrong command lines: a clear message and a failing exit code.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <array>
#include <cstdio>
#include <string>
#include <filesystem>

#include "../TestSupport.h"

namespace {

struct RunOutcome {
  int code;
  std::string output;
};

RunOutcome RunSerpentine(const std::string& args) {
  testsupport::TempDir data;
  std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + SERPENTINE_BINARY + "' --data-dir '" + data.str() +
                    "' " + args + " 2>&1";
  RunOutcome r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(CommandLine, WrongValuesAreRefusedWithAClearMessage) {
  struct Case {
    const char* args;
    int code;
    const char* fragment;
  };
  const Case cases[] = {
      // Every usage error exits 2, the option parser's own ones included (they were 105 to 114).
      {"--headless --width abc", 2, "--width"},
      {"--headless --frames -3", 2, "--frames"},
      {"--headless --no-such-option", 2, "--no-such-option"},
      {"--headless --scenario no-such-file.scenario", 2, "no-such-file.scenario"},
      {"--scenario no-such-file.scenario", 2, "no-such-file.scenario"},
      // NaN passed the range checks (every comparison with it is false); infinity is no better.
      {"--headless --autoplay --autoplay-step nan", 2, "not a finite number: nan"},
      {"--headless --ads-latency nan", 2, "not a finite number: nan"},
      {"--headless --ads-fill NaN", 2, "not a finite number: NaN"},
      {"--headless --ads-latency inf", 2, "not a finite number: inf"},
      // A device or a FIFO is no script: opening a FIFO blocked until something wrote to it, and
      // /dev/zero was read until memory ran out.
      {"--headless --scenario /dev/zero", 2, "/dev/zero is not a regular file"},
      {"--autoplay", 2, "--autoplay runs headless"},
      {"--headless --autoplay --levels 9-x", 2, "9-x"},
      {"--headless --scene Nowhere", 2, "unknown scene 'Nowhere'"},
      {"--headless --resources no-such-folder", 2, "resource folder not found"},
      {"--headless --log-file /nonexistent-serpentine-folder/x.log", 2, "cannot write the log file"},
      {"--headless --ads-fail banner,bannr", 2, "--ads-fail: unknown failure 'bannr'"},
      {"--headless --ads-fill 1.5", 2, "--ads-fill"},
      {"--headless --ads-latency -1", 2, "--ads-latency"},
      {"--headless --ads-region moon", 2, "--ads-region"},
      // A screenshot that cannot be written fails the run, and leaves nothing behind.
      {"--headless --screenshot /dev/full", 1, "cannot write the screenshot /dev/full: /dev/full is not a regular file"},
      {"--headless --screenshot /nonexistent-serpentine-folder/x.png", 1, "cannot write the screenshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    RunOutcome r = RunSerpentine(c.args);
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_NE(r.output.find(c.fragment), std::string::npos) << r.output;
  }
  // A log file in a folder that does not exist is refused, and no folder is made for it.
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-serpentine-folder"));

  // The help names the exit codes, and exits 0.
  RunOutcome help = RunSerpentine("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("2 a usage error"), std::string::npos) << help.output;

  // A FIFO as the script is refused at once, without waiting for a writer.
  testsupport::TempDir dir;
  const std::string fifo = (dir.path() / "script.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunOutcome r = RunSerpentine("--headless --scenario '" + fifo + "'");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("is not a regular file"), std::string::npos) << r.output;
}

// The simulated ad network takes its latency, fill, failures and region from the command line. Each run
// lasts 4 s of game time, past the consent step's 3 s fallback.
TEST(CommandLine, AdNetworkOptionsReachTheNetwork) {
  const std::string timeout = "[warning] Consent did not answer within 3 seconds";
  struct Case {
    const char* args;
    std::string fragment;
    bool present;
  };
  const Case cases[] = {
      {"", timeout, false},  // the defaults answer in time
      {"--ads-fail consent-silent,banner", timeout, true},
      {"--ads-fail consent-silent,banner",
       "[error] Banner view failed to load an ad with error : Internal error (simulated load failure)", true},
      {"--ads-fill 0", "[error] Rewarded ad failed to load an ad with error : No fill", true},
      {"--ads-latency 3.5", timeout, true},  // the consent answer comes after the fallback
      {"--ads-region eea", timeout, true},   // the consent form stays up, unanswered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    RunOutcome r = RunSerpentine(std::string("--headless --frames 240 ") + c.args);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find(c.fragment) != std::string::npos, c.present) << r.output;
  }
}

TEST(CommandLine, HeadlessRunWritesAScreenshot) {
  testsupport::TempDir out;
  std::string png = (out.path() / "frame.png").string();
  RunOutcome r = RunSerpentine("--headless --frames 3 --screenshot '" + png + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  FILE* f = fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(fread(sig, 1, 8, f), 8u);
  fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  EXPECT_EQ(sig[3], 'G');
}

// SIGTERM and SIGINT end a long headless run, an auto-play run or the window at the end of a frame: the
// store is written and the exit
// code is 128 + the signal (SDL used to swallow both, so only SIGKILL stopped a run).
TEST(CommandLine, TermAndIntEndAHeadlessRunOrTheWindowCleanly) {
  enum class Mode { Frames, Scenario, Autoplay, Window };
  struct Case {
    const char* name;
    int signal;
    int code;
    Mode mode;
    const char* script = "wait 80000\n";  // for Mode::Scenario: what runs when the signal comes
  };
  const Case cases[] = {
      {"SIGTERM, plain frames", SIGTERM, 143, Mode::Frames},
      {"SIGINT, plain frames", SIGINT, 130, Mode::Frames},
      {"SIGTERM, scenario", SIGTERM, 143, Mode::Scenario},
      // Each long step of a script ends on the signal: a wait-until used to go on checking for the rest
      // of its timeout (a day's: about 70 minutes), a long drag or pinch to queue moves without bound.
      {"SIGTERM, scenario wait-until", SIGTERM, 143, Mode::Scenario, "wait-until store Coin 0 timeout 86400\n"},
      {"SIGINT, scenario drag", SIGINT, 130, Mode::Scenario, "press 100 100\ndrag 300 300 2000000000\n"},
      {"SIGTERM, scenario pinch", SIGTERM, 143, Mode::Scenario, "pinch 200 2000000000\n"},
      {"SIGINT, auto-player", SIGINT, 130, Mode::Autoplay},
      // The window (on SDL's offscreen driver) until it is closed, idle between frames.
      {"SIGTERM, window", SIGTERM, 143, Mode::Window},
      {"SIGINT, window", SIGINT, 130, Mode::Window},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string log = (dir.path() / "run.log").string();
    const std::string script = (dir.path() / "long.scenario").string();
    std::ofstream(script) << "set-store Coin 77\nstep 1\nexpect store Coin 77\n" << c.script << "expect store Coin 0\n";
    std::vector<std::string> args = {SERPENTINE_BINARY, "--data-dir", dir.str(), "--log-file", log};
    if (c.mode != Mode::Window) args.insert(args.begin() + 1, "--headless");
    if (c.mode == Mode::Scenario) {
      args.insert(args.end(), {"--scenario", script});
    } else if (c.mode == Mode::Autoplay) {
      // Its log holds warnings unless told; the wait below looks for an info line.
      args.insert(args.end(), {"--autoplay", "--levels", "1-100000", "--log-level", "info"});
    } else if (c.mode == Mode::Frames) {
      args.insert(args.end(), {"--frames", "100000000"});
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // SDL's offscreen driver draws without a display server; the game only checks that one is named.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      if (c.mode == Mode::Window) {
        setenv("DISPLAY", ":0", 0);
        // In a sanitizer build: the libraries SDL's video loads (the message bus, the GL drivers) keep
        // allocations past the exit, which the leak checker would report; this case is about the signal.
        const char* asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
      }
      freopen("/dev/null", "w", stderr);
      freopen("/dev/null", "w", stdout);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // Once the game has loaded its data it is inside the frame loop.
    auto logText = [&] {
      std::ifstream in(log);
      return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    for (int i = 0; i < 400 && logText().find("Loaded game data") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(kill(pid, c.signal), 0);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the run did not end within 10 s of the signal";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the run";
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_NE(logText().find("Stopped by signal " + std::to_string(c.signal)), std::string::npos) << logText();
    std::ifstream store(dir.path() / "store.txt");
    std::string text((std::istreambuf_iterator<char>(store)), {});
    EXPECT_EQ(text.rfind("serpentine-store 1\n", 0), 0u) << text;
    if (c.mode == Mode::Scenario) {
      EXPECT_NE(text.find("Coin=77"), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "store.txt.tmp"));
  }
}

}  // namespace
