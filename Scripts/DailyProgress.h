#pragma once
// The daily level's record in the store: the last day whose daily level was cleared and the streak of
// days in a row cleared up to it. A clear pays once a day; a day missed starts the streak again; a clock
// set back (a day before the last clear) pays nothing and leaves the streak as it stands.
#include <cstdint>

namespace daily {

// Stored keys (day numbers count days from 1970-01-01, UTC).
inline constexpr const char* kLastClearedDayKey = "DailyLastClearedDay";
inline constexpr const char* kStreakKey = "DailyStreak";
inline constexpr int kDailyReward = 60;

struct ClearResult {
  int coins = 0;       // what this clear pays: kDailyReward the first time on a day, else 0
  int streak = 0;      // the streak after this clear
  bool firstToday = false;
};

// Records a clear of the daily level on `today` and says what it pays; the caller adds the coins.
// The record is written and flushed at once.
ClearResult RecordClear(int64_t today);
// The streak to show on `today`: the stored one while it still holds (cleared today or yesterday, or on
// a clock set back), else 0.
int StreakOn(int64_t today);
// Whether today's daily level was already cleared (and paid).
bool ClearedOn(int64_t today);

}  // namespace daily
