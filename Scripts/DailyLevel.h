#pragma once
// The daily level: one board for each calendar day (UTC), the same for every player. The board is made
// from a seed derived from the date alone, with a random source of its own (the shared one is never
// touched, so a daily board does not move any other draw), and built in reverse so it can always be
// cleared: snakes are placed one by one, each new head looking at the border over a line no earlier
// snake lies on, while its body may lie across the lines of snakes placed before it, which then wait.
// Every board is checked before it is offered (CheckLevelClearable); a candidate that fails is replaced
// by the next one from the same day's seed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LevelData.h"

namespace daily {

// A calendar date (proleptic Gregorian).
struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const Date&) const = default;
};

// Days since 1970-01-01 (negative before it), and back.
int64_t DayNumber(Date date);
Date FromDayNumber(int64_t dayNumber);
// "2027-01-15" -> the date; none for anything that is not a real date in that form (years 1970..9999).
std::optional<Date> ParseDate(std::string_view text);
std::string FormatDate(Date date);

// Today's day number in UTC from the system clock, unless a date was set for tests (the scenario
// runner's `set-date`); SetToday(std::nullopt) goes back to the clock.
int64_t Today();
void SetToday(std::optional<int64_t> dayNumber);

// Bounds the daily board keeps: the sizes, snake counts and time limits of the shipped levels of the
// middle of the road (levels 100 to 400).
inline constexpr int kMinWidth = 8;
inline constexpr int kMaxWidth = 14;
inline constexpr int kMinHeight = 12;
inline constexpr int kMaxHeight = 23;
inline constexpr int kMinSnakes = 13;
inline constexpr int kMaxSnakes = 88;
inline constexpr int kMinTimeLimit = 130;
inline constexpr int kMaxTimeLimit = 500;

// The board of a day. Always passes CheckLevelClearable and the bounds above.
LevelData MakeDailyLevel(int64_t dayNumber);

// What the check found on a board.
struct BoardCheck {
  bool clearable = false;
  int peelDepth = 0;   // rounds of "send every free snake" that empty the board
  std::string why;     // the first rule broken, when not clearable
};

// Whether every snake can leave one at a time: every node inside the grid, each stretch along an axis
// or at 45 degrees, no cell shared between snakes (or covered twice by one), no two diagonal stretches
// crossing, no snake whose way out runs over its own body, and round after round some snake's way out
// is clear of the snakes still standing until none is left.
BoardCheck CheckLevelClearable(const LevelData& level);

}  // namespace daily
