#include "DailyProgress.h"

#include <climits>

#include "engine/storage/KeyValueStore.h"

namespace daily {

namespace {
// No clear stored yet reads as a day long before any real one.
constexpr int kNever = INT_MIN;

int LastCleared() { return eng::Prefs::HasKey(kLastClearedDayKey) ? eng::Prefs::GetInt(kLastClearedDayKey, kNever) : kNever; }
int StoredStreak() { return eng::Prefs::GetInt(kStreakKey, 0) > 0 ? eng::Prefs::GetInt(kStreakKey, 0) : 0; }
}  // namespace

ClearResult RecordClear(int64_t today) {
  const int64_t last = LastCleared();
  ClearResult result;
  result.streak = StoredStreak();
  if (last != kNever && today <= last) {
    // Cleared again the same day, or the clock now reads a day before the last clear: nothing is paid and
    // the streak stays as it is.
    return result;
  }
  result.streak = (last != kNever && today == last + 1 && result.streak > 0) ? result.streak + 1 : 1;
  result.coins = kDailyReward;
  result.firstToday = true;
  eng::Prefs::SetInt(kLastClearedDayKey, static_cast<int>(today));
  eng::Prefs::SetInt(kStreakKey, result.streak);
  eng::Prefs::Save();
  return result;
}

int StreakOn(int64_t today) {
  const int64_t last = LastCleared();
  if (last == kNever) return 0;
  if (today <= last + 1) return StoredStreak();
  return 0;
}

bool ClearedOn(int64_t today) {
  const int64_t last = LastCleared();
  return last != kNever && today <= last;
}

}  // namespace daily
