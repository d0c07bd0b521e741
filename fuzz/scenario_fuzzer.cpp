// libFuzzer target: scenario scripts through the parser, the number words and the runner's generic
// steps and checks on an engine with an empty scene. Any text ends in a result code or a "line N: why"
// message, never a crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "harness/Scenario.h"

namespace {
// Frame counts the runner takes literally (step N, drag/pinch FRAMES): large ones only cost time.
bool CheapToRun(const std::vector<serpentine::ScenarioLine>& lines) {
  for (const auto& line : lines) {
    const std::string& op = line.words[0];
    if (op != "step" && op != "drag" && op != "pinch") continue;
    for (size_t i = 1; i < line.words.size(); ++i) {
      try {
        if (serpentine::ScenarioInt(line.words[i]) > 64) return false;
      } catch (const std::exception&) {
      }
    }
  }
  return lines.size() <= 256;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    eng::Log::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<serpentine::ScenarioLine> lines;
  std::string error;
  if (!serpentine::ParseScenario(text, &lines, &error)) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  for (const serpentine::ScenarioLine& line : lines) {
    if (line.words.empty() || line.number < 1) __builtin_trap();
    for (const std::string& word : line.words) {
      try {
        (void)serpentine::ScenarioInt(word);
      } catch (const std::exception&) {
      }
      try {
        (void)serpentine::ScenarioFloat(word);
      } catch (const std::exception&) {
      }
      try {
        (void)serpentine::ScenarioBool(word);
      } catch (const std::exception&) {
      }
    }
  }
  if (!CheapToRun(lines)) return 0;
  eng::Engine engine;  // memory-only store, empty scene
  serpentine::ScenarioRunner runner(engine);
  runner.frameDelta = 3600.0f;  // a day of waiting is 24 frames
  std::ostringstream out, err;
  int code = runner.Run(lines, out, err);
  if (code < 0 || code > 2) __builtin_trap();
  if (code != 0 && err.str().rfind("line ", 0) != 0) __builtin_trap();
  return 0;
}
