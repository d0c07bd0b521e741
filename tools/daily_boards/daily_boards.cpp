// Prints the daily boards of a run of days, one line a day: the date, the grid, the snake count, the time
// limit and a hash of every node and colour. The same source built for the desktop and for the browser
// (WebAssembly) must print the same lines: every player gets the same board on the same day.
//
//   daily_boards 2027-01-01 365
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Scripts/DailyLevel.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: daily_boards YYYY-MM-DD DAYS\n");
    return 2;
  }
  const std::optional<daily::Date> start = daily::ParseDate(argv[1]);
  const long days = std::strtol(argv[2], nullptr, 10);
  if (!start || days < 1 || days > 100000) {
    std::fprintf(stderr, "daily_boards: a date YYYY-MM-DD and a number of days from 1 to 100000, please\n");
    return 2;
  }
  const int64_t first = daily::DayNumber(*start);
  for (int64_t day = first; day < first + days; ++day) {
    const LevelData level = daily::MakeDailyLevel(day);
    uint64_t hash = 1469598103934665603ULL;  // FNV-1a over the nodes and colours
    auto mix = [&hash](int v) {
      for (int i = 0; i < 4; ++i) {
        hash ^= static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        hash *= 1099511628211ULL;
      }
    };
    for (const Arrow& arrow : level.arrows) {
      mix(arrow.color);
      for (const GridPosition& p : arrow.nodes) {
        mix(p.x);
        mix(p.y);
      }
    }
    std::printf("%s %dx%d %zu snakes %ds %016llx %s\n", daily::FormatDate(daily::FromDayNumber(day)).c_str(),
                level.size->x, level.size->y, level.arrows.size(), level.timeLimit,
                static_cast<unsigned long long>(hash), daily::CheckLevelClearable(level).clearable ? "clearable" : "REFUSED");
  }
  return 0;
}
