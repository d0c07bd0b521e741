// The executable's own answers to wrong command lines: a clear message and a failing exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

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
      {"--headless --width abc", 105, "--width"},
      {"--headless --frames -3", 105, "--frames"},
      {"--headless --scenario no-such-file.scenario", 105, "no-such-file.scenario"},
      {"--scenario no-such-file.scenario", 105, "no-such-file.scenario"},
      {"--autoplay", 2, "--autoplay runs headless"},
      {"--headless --autoplay --levels 9-x", 2, "9-x"},
      {"--headless --scene Nowhere", 2, "unknown scene 'Nowhere'"},
      {"--headless --resources no-such-folder", 2, "resource folder not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    RunOutcome r = RunSerpentine(c.args);
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_NE(r.output.find(c.fragment), std::string::npos) << r.output;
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

}  // namespace
