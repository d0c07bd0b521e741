// The daily level's board and record: dates, the same board for the same day, every board clearable
// within the shipped bounds, the checker's refusals, and the once-a-day pay and streak in the store.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../TestSupport.h"
#include "Scripts/DailyLevel.h"
#include "Scripts/DailyProgress.h"
#include "engine/core/Random.h"
#include "engine/storage/KeyValueStore.h"

namespace {

using daily::Date;

// Checks the daily functions without the game scene. A day number, counted from 1970-01-01, links
// them: MakeDailyLevel builds a board from it, and RecordClear keeps the last cleared one in the
// store beside the streak. CheckLevelClearable takes a board and answers with a verdict, a reason
// and the number of rounds needed to empty it. In the progress tests the order of the RecordClear
// calls matters, since each is judged against the record the earlier ones left.
TEST(DailyDateTest, DayNumbersRoundTripAndParsingRefusesWhatIsNoDate) {
  EXPECT_EQ(daily::DayNumber({1970, 1, 1}), 0);
  // 30 years of 365 days and 7 leap days make 10957, and January and February 2000 add 31 + 29. A
  // rule that took 2000 for a common year would give 11016.
  EXPECT_EQ(daily::DayNumber({2000, 3, 1}), 11017);
  EXPECT_EQ(daily::DayNumber({2027, 1, 15}) - daily::DayNumber({2026, 12, 31}), 15);
  // The days sit at edges of the calendar: 59 is 1970-03-01, 11016 and 11017 are the leap day of
  // 2000 and the day after it, 20819 is 2027-01-01 and 2932896 is 9999-12-31.
  for (int64_t day : {0LL, 59LL, 11016LL, 11017LL, 20819LL, 2932896LL})
    EXPECT_EQ(daily::DayNumber(daily::FromDayNumber(day)), day) << day;
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(daily::ParseDate("2028-02-29"), (Date{2028, 2, 29}));
  EXPECT_EQ(daily::FormatDate({2027, 1, 5}), "2027-01-05");
  // Some of these are no day of the calendar, others have the wrong number of digits, separator or
  // ending. 1969-12-31 is a real date but lies before day 0.
  for (const char* bad : {"2027-02-29", "2027-13-01", "2027-00-10", "2027-1-15", "27-01-15", "2027/01/15",
                          "2027-01-32", "1969-12-31", "2027-01-1x", ""})
    EXPECT_FALSE(daily::ParseDate(bad)) << bad;
}

TEST(DailyDateTest, TodayFollowsASetDateAndGoesBackToTheClock) {
  const int64_t clock = daily::Today();
  EXPECT_GT(clock, daily::DayNumber({2026, 1, 1}));
  daily::SetToday(daily::DayNumber({2027, 1, 15}));
  EXPECT_EQ(daily::Today(), daily::DayNumber({2027, 1, 15}));
  daily::SetToday(std::nullopt);
  // Not EXPECT_EQ, because midnight may pass between the two readings of the clock.
  EXPECT_GE(daily::Today(), clock);
}

TEST(DailyLevelTest, TheSameDayGivesTheSameBoardWhateverTheSharedRandomSourceDid) {
  const int64_t day = daily::DayNumber({2027, 1, 15});
  eng::Random::InitState(1);
  const LevelData first = daily::MakeDailyLevel(day);
  // The shared source is seeded anew and drawn from between the two calls. A board that took its
  // numbers from there would come out different.
  eng::Random::InitState(99);
  eng::Random::Range(0, 1000);
  EXPECT_EQ(daily::MakeDailyLevel(day), first);
  EXPECT_EQ(first.name, "Daily 2027-01-15");
  // Only the arrows are compared: the name carries the date, so whole levels would differ even if
  // the boards were the same.
  EXPECT_NE(daily::MakeDailyLevel(day + 1).arrows, first.arrows);
}

// A month of boards (bench_levels checks a whole year): each clearable one snake at a time and inside
// the bounds of the shipped levels of the middle of the road; the days do not repeat one another.
TEST(DailyLevelTest, AMonthOfBoardsAreAllClearableWithinTheShippedBounds) {
  const int64_t start = daily::DayNumber({2027, 1, 1});
  std::set<std::string> seen;
  for (int64_t day = start; day < start + 31; ++day) {
    const LevelData level = daily::MakeDailyLevel(day);
    const daily::BoardCheck check = daily::CheckLevelClearable(level);
    ASSERT_TRUE(check.clearable) << daily::FormatDate(daily::FromDayNumber(day)) << ": " << check.why;
    // The size is optional and is dereferenced below, so the test has to stop here if it is unset.
    ASSERT_TRUE(level.size);
    EXPECT_GE(level.size->x, daily::kMinWidth);
    EXPECT_LE(level.size->x, daily::kMaxWidth);
    EXPECT_GE(level.size->y, daily::kMinHeight);
    EXPECT_LE(level.size->y, daily::kMaxHeight);
    EXPECT_GE(static_cast<int>(level.arrows.size()), daily::kMinSnakes);
    EXPECT_LE(static_cast<int>(level.arrows.size()), daily::kMaxSnakes);
    EXPECT_GE(level.timeLimit, daily::kMinTimeLimit);
    EXPECT_LE(level.timeLimit, daily::kMaxTimeLimit);
    EXPECT_GE(check.peelDepth, 2) << "a board where every snake is free at once is no puzzle";
    std::string why;
    EXPECT_TRUE(ValidateLevel(level, &why)) << why;
    // The key joins the node positions in order, so nodes (0,2) and (2,2) give "0,2;2,2;". The
    // arrows' other values stay out, so boards that differ only in those count as repeats.
    std::string key;
    for (const Arrow& a : level.arrows)
      for (const GridPosition& p : a.nodes) key += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 31u);
}

LevelData Board(int w, int h, std::vector<Arrow> arrows) {
  LevelData level;
  level.size = GridSize{w, h};
  level.arrows = std::move(arrows);
  return level;
}

TEST(DailyLevelTest, TheCheckerRefusesBoardsThatCannotBeClearedOneSnakeAtATime) {
  struct Case {
    const char* what;
    LevelData level;
    bool clearable;
    const char* why;
  };
  // A snake's head is its last node and leaves along its last stretch, so the heads at (2,1) and
  // (3,1) block each other for good. A stretch also covers the cells between its nodes, which is
  // how (1,2) comes to be shared. The crossing diagonals have no cell in common, so comparing
  // cells alone would not find them.
  const Case cases[] = {
      // Snake 1 waits for snake 0, which is free: two rounds.
      {"a chain", Board(5, 5, {{{{0, 2}, {2, 2}}, 1}, {{{4, 0}, {4, 4}}, 2}}), true, ""},
      {"two heads facing each other", Board(6, 3, {{{{0, 1}, {2, 1}}, 1}, {{{5, 1}, {3, 1}}, 2}}), false, "block one another"},
      {"a shared cell", Board(5, 5, {{{{0, 2}, {2, 2}}, 1}, {{{1, 0}, {1, 3}}, 2}}), false, "lies on snake 0"},
      {"a node outside", Board(4, 4, {{{{0, 0}, {4, 0}}, 1}}), false, "outside the grid"},
      {"a bent stretch", Board(5, 5, {{{{0, 0}, {2, 1}}, 1}}), false, "neither straight"},
      {"a way out over its own body", Board(5, 5, {{{{0, 2}, {0, 3}, {2, 3}, {2, 2}, {1, 2}}, 1}}), false, "own body"},
      {"crossing diagonals", Board(4, 4, {{{{0, 0}, {1, 1}}, 1}, {{{1, 0}, {0, 1}}, 2}}), false, "diagonal crosses"},
      {"no snakes", Board(4, 4, {}), false, "no snakes"},
  };
  for (const Case& c : cases) {
    const daily::BoardCheck check = daily::CheckLevelClearable(c.level);
    EXPECT_EQ(check.clearable, c.clearable) << c.what << ": " << check.why;
    // Only a part of the reason is looked for, so its wording may change around that phrase.
    EXPECT_NE(check.why.find(c.why), std::string::npos) << c.what << ": " << check.why;
  }
  // The snake in column 4 has a clear way out past (4,4) and goes in the first round. Only then is
  // (4,2) free for the one that leaves along row 2.
  EXPECT_EQ(daily::CheckLevelClearable(cases[0].level).peelDepth, 2);
}

// Each test gets a fresh fixture with its own temporary directory, so it starts with no clear on
// record and leaves none to the next test.
class DailyProgressTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    eng::EngineConfig config;
    config.dataDir = dir_.str();
    MakeEngine(config);
  }
  int64_t Day(int d) const { return daily::DayNumber({2027, 1, d}); }
  testsupport::TempDir dir_;
};

TEST_F(DailyProgressTest, AClearPaysOnceADayAndTheStreakCountsDaysInARow) {
  EXPECT_EQ(daily::StreakOn(Day(10)), 0);
  EXPECT_FALSE(daily::ClearedOn(Day(10)));
  daily::ClearResult r = daily::RecordClear(Day(10));
  EXPECT_EQ(r.coins, daily::kDailyReward);
  EXPECT_EQ(r.streak, 1);
  EXPECT_TRUE(daily::ClearedOn(Day(10)));
  EXPECT_EQ(daily::RecordClear(Day(10)).coins, 0) << "a second clear the same day pays nothing";
  EXPECT_EQ(daily::RecordClear(Day(11)).streak, 2);
  EXPECT_EQ(daily::RecordClear(Day(12)).streak, 3);
  EXPECT_EQ(daily::StreakOn(Day(13)), 3) << "the streak holds through the next day until it is played";
  // The last clear is day 12. Day 13 is one day later and may still continue the streak, day 14 is
  // two days later and cannot.
  EXPECT_EQ(daily::StreakOn(Day(14)), 0) << "a missed day ends it";
  r = daily::RecordClear(Day(14));
  EXPECT_EQ(r.streak, 1);
  EXPECT_EQ(r.coins, daily::kDailyReward);
}

TEST_F(DailyProgressTest, AClockSetBackPaysNothingAndKeepsTheStreak) {
  daily::RecordClear(Day(10));
  daily::RecordClear(Day(11));
  const daily::ClearResult back = daily::RecordClear(Day(9));
  EXPECT_EQ(back.coins, 0);
  EXPECT_EQ(back.streak, 2);
  EXPECT_EQ(daily::StreakOn(Day(9)), 2);
  // This holds only because the clear on day 9 left day 11 as the last cleared day. With day 9
  // stored, day 12 would come after a gap and start again at 1.
  EXPECT_EQ(daily::RecordClear(Day(12)).streak, 3) << "the clock put right again goes on with the streak";
}

TEST_F(DailyProgressTest, TheRecordIsFlushedAndSurvivesARestart) {
  daily::RecordClear(Day(10));
  daily::RecordClear(Day(11));
  // A second store reads the same directory while the engine is still running, so it sees only
  // what RecordClear has already written to disk, not what a shutdown might save.
  eng::KeyValueStore reread(dir_.str());
  EXPECT_EQ(reread.GetInt(daily::kStreakKey), 2);
  EXPECT_EQ(reread.GetInt(daily::kLastClearedDayKey), static_cast<int>(Day(11)));
  eng::EngineConfig config;
  config.dataDir = dir_.str();
  // A new engine on the same directory stands for the restart. The streak and the day already paid
  // must both come back from the files.
  MakeEngine(config);
  EXPECT_EQ(daily::StreakOn(Day(12)), 2);
  EXPECT_EQ(daily::RecordClear(Day(11)).coins, 0);
}

}  // namespace
