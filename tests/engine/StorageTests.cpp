// Persistent store, resource paths, JSON records, the random source, input and addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/services/Application.h"
#include "engine/storage/Json.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/Resources.h"

using namespace eng;
using testsupport::EngineTest;
using StoreFileTest = EngineTest;
using ResourcePathTest = EngineTest;
using InputQueueTest = EngineTest;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Checks the engine's data and input services from outside, through files, text and queued events.
// The store and resource tests work in temporary directories, writing real files and reading them
// back through the class under test. The JSON tests fill small records whose defaults show which
// fields were left untouched. The input test alternates queued events with Step, since events
// become visible only when a frame begins. Some of these services keep static state, so the tests
// that change the resource root or console logging set it again at the end.
TEST_F(StoreFileTest, StoreRoundTripsThroughTheFile) {
  TempDir dir;
  {
    // The inner scope ends this store before the second one opens the directory, so the values
    // read later have to come from the file.
    KeyValueStore s(dir.str());
    EXPECT_FALSE(s.HasKey("Coin"));
    EXPECT_EQ(s.GetInt("Coin", 7), 7);
    s.SetInt("Coin", -300);
    s.SetInt("CurrentLevel", 851);
    ASSERT_TRUE(s.Save());
  }
  KeyValueStore again(dir.str());
  EXPECT_EQ(again.GetInt("Coin"), -300);
  EXPECT_EQ(again.GetInt("CurrentLevel"), 851);
  // A successful save leaves nothing behind under the temporary name.
  EXPECT_FALSE(fs::exists(dir.path() / "store.txt.tmp"));
  // Keys that would break the file format are refused.
  again.SetInt("bad=key", 1);
  // An equals sign separates key from value in a line, so such a key could not be read back; it is
  // refused in memory as well, not just on saving.
  EXPECT_FALSE(again.HasKey("bad=key"));
  EXPECT_TRUE(log_.Has(Log::Level::Error, "Store key 'bad=key' is not allowed"));
}

TEST_F(StoreFileTest, DamagedStoreIsKeptAsideAndEveryLineThatReadsIsKept) {
  using Values = std::map<std::string, int, std::less<>>;
  struct Case {
    const char* name;
    std::string content;
    Values kept;                       // what the store holds after the load
    std::vector<std::string> dropped;  // a warning naming each bad line
  };
  const std::string head = "serpentine-store 1\n";
  const Case cases[] = {
      {"junk", "\x01\x02 not a store", {}, {"line 1 is not the store header"}},
      {"empty", "", {}, {"it is empty"}},
      {"no equals", head + "Coin\n", {}, {"line 2 is not key=value"}},
      // One bad value costs only its own line: the level and the other purse stay.
      {"bad number", head + "CurrentLevel=40\nCoin=12x\nHint=3\n", {{"CurrentLevel", 40}, {"Hint", 3}},
       {"line 3 has no whole number"}},
      {"20 digits", head + "CurrentLevel=40\nCoin=12345678901234567890\n", {{"CurrentLevel", 40}},
       {"line 3 has no whole number"}},
      {"plus sign and fraction", head + "Coin=+57\nHint=57.5\nCurrentLevel=9\n", {{"CurrentLevel", 9}},
       {"line 2 has no whole number", "line 3 has no whole number"}},
      {"no header", "CurrentLevel=12\nCoin=7\n", {{"CurrentLevel", 12}, {"Coin", 7}},
       {"line 1 is not the store header"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    { std::ofstream(dir.path() / "store.txt", std::ios::binary) << c.content; }
    // Without this, a warning left by an earlier case could satisfy the checks of this one.
    log_.Clear();
    KeyValueStore s(dir.str());
    // Comparing the whole map also catches entries that should not have been read.
    EXPECT_EQ(s.values(), c.kept);
    for (const std::string& line : c.dropped)
      EXPECT_TRUE(log_.HasContaining(Log::Level::Warning, line + "; that line is dropped")) << line;
    ASSERT_FALSE(s.setAsidePath().empty());
    // Binary mode on both the write and the read keeps line ends and control bytes from being
    // translated, so the comparison is exact.
    std::ifstream kept(s.setAsidePath(), std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(back, c.content) << "the damaged bytes are kept as they were";
    EXPECT_TRUE(log_.HasContaining(Log::Level::Warning, "damaged"));
    s.SetInt("Coin", 5);
    EXPECT_TRUE(s.Save());
    // Saving after damage must write a good file holding the surviving values and the new one. For
    // "bad number" that is Coin 5, CurrentLevel 40 and Hint 3.
    Values saved = c.kept;
    saved["Coin"] = 5;
    EXPECT_EQ(KeyValueStore(dir.str()).values(), saved);
  }
}

TEST_F(StoreFileTest, StoreWithCrlfLinesOrAByteOrderMarkReadsAsTheSameFile) {
  // The third text combines both variations and also lacks a final line end, so its last entry
  // must be read without one.
  for (const std::string& content : {std::string("serpentine-store 1\r\nCoin=57\r\nCurrentLevel=30\r\n"),
                                     std::string("\xEF\xBB\xBFserpentine-store 1\nCoin=57\nCurrentLevel=30\n"),
                                     std::string("\xEF\xBB\xBFserpentine-store 1\r\nCoin=57\r\nCurrentLevel=30")}) {
    SCOPED_TRACE(content);
    TempDir dir;
    { std::ofstream(dir.path() / "store.txt", std::ios::binary) << content; }
    log_.Clear();
    KeyValueStore s(dir.str());
    // A carriage return left on the value would make it "57\r", which is not a whole number.
    EXPECT_EQ(s.GetInt("Coin"), 57);
    EXPECT_EQ(s.GetInt("CurrentLevel"), 30);
    EXPECT_EQ(s.values().size(), 2u);
    EXPECT_TRUE(s.setAsidePath().empty()) << "not damaged";
    EXPECT_FALSE(log_.HasContaining(Log::Level::Warning, "Saved data"));
  }
}

TEST_F(ResourcePathTest, ResourcePathsStayInsideTheRoot) {
  TempDir dir;
  fs::create_directories(dir.path() / "res/JsonLevels");
  { std::ofstream(dir.path() / "res/JsonLevels/lv7.json") << "{\"a\":1}"; }
  { std::ofstream(dir.path() / "secret.json") << "secret"; }
  // The name "link" looks harmless and lies under the root; only following the link shows that its
  // target is outside.
  fs::create_symlink(dir.path() / "secret.json", dir.path() / "res/link.json");
  Resources::SetRoot((dir.path() / "res").string());
  // The path is given without its extension; the loader adds ".json".
  EXPECT_EQ(Resources::LoadText("JsonLevels/lv7").value_or(""), "{\"a\":1}");
  EXPECT_FALSE(Resources::LoadText("JsonLevels/lv8"));
  // Several of these lead to files that exist, such as "../secret", "link" and "JsonLevels//lv7",
  // so the refusal must come from the path check and not from a missing file.
  for (const char* bad : {"../secret", "/etc/passwd", "JsonLevels/../../secret", "link", "a\\b", "", "JsonLevels//lv7"})
    EXPECT_FALSE(Resources::LoadText(bad)) << bad;
  // The root is static and would otherwise go on pointing into this test's temporary directory.
  Resources::SetRoot("");
}

namespace {
// The default of -1 differs from the values in the JSON texts, so a field that was never assigned
// is easy to tell.
struct Inner {
  int x = -1;
  void FromJson(const json::Json& j) { json::Field(j, "x", x); }
};
struct Record {
  int count = 5;
  float scale = 1.5f;
  std::string title = "none";
  std::vector<Inner> items;
  void FromJson(const json::Json& j) {
    json::Field(j, "count", count);
    json::Field(j, "scale", scale);
    json::Field(j, "title", title);
    // Each array element is read into an Inner through that type's own FromJson.
    json::Field(j, "items", items);
  }
};
}  // namespace

TEST(Json, UnknownKeysIgnoredMissingKeysKeepDefaults) {
  Record r;
  auto err = json::ReadRecord(R"({"count": 3, "extra": {"deep": [1,2]}, "items": [{"x": 4}, {}]})", r);
  // ReadRecord returns an empty result on success and the message otherwise.
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.scale, 1.5f);
  EXPECT_EQ(r.title, "none");
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].x, 4);
  // The empty object still makes an element, with its default left in place.
  EXPECT_EQ(r.items[1].x, -1);
  // One key in each of several objects is no repeat.
  ASSERT_FALSE(json::ReadRecord(R"({"items": [{"x": 1}, {"x": 2}], "extra": {"x": {"x": 0}}})", r));
}

TEST(Json, BadInputGivesAMessageNeverACrash) {
  struct Case {
    std::string text;
    std::string fragment;
  };
  // Each fragment is only part of the message. For nested values the message gives the path from
  // the outside in: items, index 0, then x. Numbers too large for an int are reported instead of
  // wrapped, and the run of 100000 brackets must meet a depth limit before recursion could exhaust
  // the stack.
  std::vector<Case> cases = {
      {R"({"count": "three"})", "'count': type must be number, but is string"},
      {R"({"items": [{"x": true}]})", "'items': [0]: 'x': type must be number"},
      {R"({"count": 1e300})", "out of range"},
      {R"({"count": 99999999999})", "out of range"},
      {R"([1, 2])", "expected an object"},
      {"not json", "parse_error"},
      {"", "parse_error"},
      {std::string(100000, '['), "nesting deeper"},
      // A key twice in one object, however deep; the same key in two objects is fine (next test).
      {R"({"count": 1, "count": 2})", "the key 'count' appears twice in one object"},
      {R"({"items": [{"x": 1}, {"x": 2, "x": 3}]})", "the key 'x' appears twice"},
  };
  for (auto& c : cases) {
    Record r;
    auto err = json::ReadRecord(c.text, r);
    // The cut at 40 characters keeps the huge bracket input out of the failure output.
    ASSERT_TRUE(err) << c.text.substr(0, 40);
    EXPECT_NE(err->find(c.fragment), std::string::npos) << *err;
  }
}

TEST(RandomSource, SeededSequencesRepeatAndStayInRange) {
  Random::InitState(42);
  std::vector<int> a;
  // The integer range leaves out its upper bound, so Range(2, 8) yields 2 to 7.
  for (int i = 0; i < 100; ++i) a.push_back(Random::Range(2, 8));
  Random::InitState(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::Range(2, 8), a[static_cast<size_t>(i)]);
  bool sawLow = false, sawHigh = false;
  for (int v : a) {
    EXPECT_GE(v, 2);
    EXPECT_LT(v, 8);
    sawLow |= v == 2;
    // Seven is the highest value possible; seeing both ends shows that neither is cut off.
    sawHigh |= v == 7;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // Equal bounds give an empty range, and the bound itself comes back.
  EXPECT_EQ(Random::Range(5, 5), 5);
  for (int i = 0; i < 1000; ++i) {
    // The float arguments select the other overload, whose upper bound may be returned.
    float f = Random::Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
}

TEST_F(InputQueueTest, InputEventsLandInTheNextFrame) {
  Input& in = engine().input();
  in.QueuePointerDown({10, 20});
  // The event is only queued so far; Step makes it visible.
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  Step();
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_EQ(in.mousePosition(), (Vector2{10, 20}));
  Step();
  // The down signal lasts one frame, while GetMouseButton stays true until the release.
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  in.QueuePointerUp({12, 20});
  in.QueueKeyPress(KeyCode::R);
  Step();
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_TRUE(in.GetKeyDown(KeyCode::R));
  in.QueueTouchDown(0, {100, 100});
  in.QueueTouchDown(1, {200, 100});
  Step();
  // The checks below index the touches, so the test stops here if either is absent.
  ASSERT_EQ(in.touchCount(), 2);
  in.QueueTouchMove(1, {210, 100});
  Step();
  // The movement since the last frame: 210 - 200 = 10 across and nothing down.
  EXPECT_EQ(in.GetTouch(1).deltaPosition, (Vector2{10, 0}));
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Moved);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  in.QueueTouchUp(0, {100, 100});
  Step();
  // A lifted finger stays listed for one frame as Ended and leaves the count in the next.
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  Step();
  EXPECT_EQ(in.touchCount(), 1);
  EXPECT_EQ(KeyCodeFromName("LeftArrow"), KeyCode::LeftArrow);
  EXPECT_EQ(KeyCodeFromName("nope"), KeyCode::None);
}

TEST(ApplicationService, OnlyPlainWebAndStoreAddressesAreOpened) {
  Log::SetConsoleEnabled(false);
  for (const char* ok : {"https://example.org/privacy", "market://details?id=com.serpentine.game"})
    EXPECT_TRUE(Application::OpenURL(ok)) << ok;
  for (const char* bad : {"file:///etc/passwd", "https://a b", "javascript:alert(1)", "https://x;rm -rf", "$(reboot)"})
    EXPECT_FALSE(Application::IsAcceptableUrl(bad)) << bad;
  // OpenURL must apply the check itself; the loop above asked only the predicate.
  EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(Application::OpenURL("https://a b"));
  // The last accepted address is still the newest entry, so the two refused calls recorded
  // nothing.
  EXPECT_EQ(Application::openedUrls().back(), "market://details?id=com.serpentine.game");
  Log::SetConsoleEnabled(true);
}
