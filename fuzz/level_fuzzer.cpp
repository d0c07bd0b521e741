// libFuzzer target: level files through the reader and the build bounds, as the board reads them.
// Every input must end in a record or a message, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Scripts/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  LevelData level;
  std::optional<std::string> error = ReadLevelData(text, level);
  if (error) {
    // A failed read leaves nothing half-read behind.
    if (!(level == LevelData{})) __builtin_trap();
    return 0;
  }
  std::string why;
  bool buildable = ValidateLevel(level, &why);
  if (!buildable && why.empty()) __builtin_trap();  // a refusal always says why
  if (!level.size) return 0;
  long long span = 0;
  for (const Arrow& arrow : level.arrows) {
    std::string arrowWhy;
    if (ValidateArrow(arrow, *level.size, &arrowWhy)) span += ArrowSpan(arrow);
    else if (arrowWhy.empty()) __builtin_trap();
  }
  // What passes the bounds is what a board may allocate for.
  if (buildable && span > kMaxTotalSpan) __builtin_trap();
  return 0;
}
