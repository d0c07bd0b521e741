// Colour types: lookups by ColorID and index with their warnings, the data checks, reading the data
// file, and the shipped colour types themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "../TestSupport.h"
#include "Scripts/LevelData.h"
#include "Scripts/SnakeTypeDatabase.h"
#include "Scripts/SnakeTypeSO.h"
#include "engine/render/Texture.h"
#include "engine/storage/Resources.h"

using eng::Log::Level;
using testsupport::EngineTest;

namespace {

// Fills in only the colour number and the name, so the name alone tells apart two entries that
// share a ColorID.
std::shared_ptr<SnakeTypeSO> Type(int colorID, std::string name = "") {
  auto t = std::make_shared<SnakeTypeSO>();
  t->ColorID = colorID;
  t->typeName = std::move(name);
  return t;
}

// The resource root is static state that outlives a single test. It is reset in the destructor
// because that also runs when a failed ASSERT leaves the test body early; otherwise the next test
// would read from this one's folder.
class SnakeTypes : public EngineTest {
 protected:
  void UseShippedResources() { eng::Resources::SetRoot(testsupport::SourceDir() + "/Resources"); }
  ~SnakeTypes() override { eng::Resources::SetRoot(""); }
};

}  // namespace

TEST_F(SnakeTypes, LookupsSkipNullsAndTheFirstOfADuplicateWins) {
  SnakeTypeDatabase db;
  // By index: 0 is "first" (ColorID 3), 1 is null, 2 is "second" (ColorID 3 again), 3 is ColorID
  // 1. A search for 1 has to step over the null entry to reach its match.
  db.snakeTypes = {Type(3, "first"), nullptr, Type(3, "second"), Type(1)};

  SnakeTypeSO* three = db.GetSnakeTypeByColorID(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->typeName, "first");
  EXPECT_EQ(db.GetSnakeTypeByColorID(1), db.snakeTypes[3].get());
  // Finding a match stays silent even though ColorID 3 is in the list twice; reporting duplicates
  // is left to OnValidate.
  EXPECT_TRUE(log_.lines().empty());

  // The log is cleared on each pass, so the warning found must have been written for this very
  // number.
  for (int missing : {0, 7, -1}) {
    log_.Clear();
    EXPECT_EQ(db.GetSnakeTypeByColorID(missing), nullptr);
    EXPECT_TRUE(log_.Has(Level::Warning, "Snake type with ColorID " + std::to_string(missing) + " not found in database."));
    EXPECT_FALSE(db.HasColorID(missing));
  }
  // The loop above left its last warning in the log, so it must be emptied before silence can be
  // checked.
  log_.Clear();
  EXPECT_TRUE(db.HasColorID(3));
  EXPECT_TRUE(db.HasColorID(1));
  EXPECT_TRUE(log_.lines().empty()) << "HasColorID never logs";

  // By index: the entry itself, null entries included, and a warning only outside the list.
  EXPECT_EQ(db.GetSnakeTypeByIndex(0), three);
  // A null result has two meanings here: index 1 is a real entry that is null and gives no
  // warning, while an index outside the list also gives null but does warn. Only the log tells
  // them apart.
  EXPECT_EQ(db.GetSnakeTypeByIndex(1), nullptr);
  EXPECT_EQ(db.GetSnakeTypeByIndex(3), db.snakeTypes[3].get());
  EXPECT_TRUE(log_.lines().empty());
  // The list has four entries, so 4 is the first index past the end, -1 lies just below the start
  // and 1 << 30 is far outside.
  for (int bad : {-1, 4, 1 << 30}) {
    log_.Clear();
    EXPECT_EQ(db.GetSnakeTypeByIndex(bad), nullptr);
    EXPECT_TRUE(log_.Has(Level::Warning, "Snake type at index " + std::to_string(bad) + " not found. Index out of range."));
  }

  // A database with no types misses every lookup.
  SnakeTypeDatabase empty;
  EXPECT_EQ(empty.GetSnakeTypeByColorID(1), nullptr);
  EXPECT_EQ(empty.GetSnakeTypeByIndex(0), nullptr);
}

TEST_F(SnakeTypes, DuplicateCheckReportsEveryLaterEntryOnly) {
  SnakeTypeDatabase db;
  // ColorID 3 stands at 0, 2 and 4, and ColorID 2 at 3 and 6. The first of each is accepted, which
  // leaves 2, 4 and 6 to report, so the result is 3. Null entries are passed over but still count
  // towards the reported index.
  db.snakeTypes = {Type(3), nullptr, Type(3), Type(2), Type(3), nullptr, Type(2)};
  EXPECT_EQ(db.OnValidate(), 3);
  EXPECT_EQ(log_.lines().size(), 3u);
  EXPECT_TRUE(log_.Has(Level::Warning, "Duplicate ColorID 3 found in SnakeTypeDatabase at index 2!"));
  EXPECT_TRUE(log_.Has(Level::Warning, "Duplicate ColorID 3 found in SnakeTypeDatabase at index 4!"));
  EXPECT_TRUE(log_.Has(Level::Warning, "Duplicate ColorID 2 found in SnakeTypeDatabase at index 6!"));
  EXPECT_FALSE(log_.HasContaining(Level::Warning, "at index 0!"));

  log_.Clear();
  // Two null entries are not duplicates of each other.
  db.snakeTypes = {nullptr, Type(1), nullptr, Type(2)};
  EXPECT_EQ(db.OnValidate(), 0);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SnakeTypes, TailSpriteListIsAlwaysTwoEntries) {
  auto sprite = std::make_shared<eng::Sprite>();
  SnakeTypeSO fresh;
  EXPECT_EQ(fresh.tailSprite.size(), 2u);
  EXPECT_EQ(fresh.pickColor, eng::Color(1, 1, 1, 1));

  // Sizes below and above the required two. A list of one is not padded and one of three is not
  // cut: both are replaced by two empty entries, and the paths are reset along with the sprites.
  for (size_t n : {0u, 1u, 3u}) {
    SCOPED_TRACE(n);
    SnakeTypeSO t;
    t.tailSprite.assign(n, sprite);
    t.tailSpritePaths.assign(n, "Sprites/Snakes/tail_1");
    t.OnValidate();
    ASSERT_EQ(t.tailSprite.size(), 2u);
    EXPECT_EQ(t.tailSprite[0], nullptr) << "sprites of a wrong-sized list are dropped";
    EXPECT_EQ(t.tailSprite[1], nullptr);
    EXPECT_EQ(t.tailSpritePaths, std::vector<std::string>(2));
  }
  SnakeTypeSO right;
  // The length decides, not the contents: a list of two with a null in it counts as right-sized
  // and keeps its sprite and paths.
  right.tailSprite = {sprite, nullptr};
  right.tailSpritePaths = {"a", "b"};
  right.OnValidate();
  EXPECT_EQ(right.tailSprite[0], sprite);
  EXPECT_EQ(right.tailSpritePaths, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SnakeTypes, ReadsTheDataFileAndNamesBadKeys) {
  SnakeTypeDatabase db;
  // The first entry carries an unknown key, "extra", which must not fail the read. The third
  // leaves out most keys to show what an entry gets without them.
  ASSERT_EQ(db.ReadFromText(R"({"snakeTypes": [
      {"ColorID": 4, "name": "Yellow", "pickColor": "#F0E442", "pattern": "rings", "extra": [1],
       "bodySprite": "S/body", "headSprite": "S/head", "tailSprite": ["S/tail", "S/tail2"]},
      null,
      {"ColorID": 9, "pickColor": "#FFFFFF80"}]})"),
            std::nullopt);
  ASSERT_EQ(db.snakeTypes.size(), 3u);
  const SnakeTypeSO& y = *db.snakeTypes[0];
  EXPECT_EQ(y.ColorID, 4);
  EXPECT_EQ(y.typeName, "Yellow");
  EXPECT_EQ(y.pickColor, eng::Color::Hex(0xF0E442));
  EXPECT_EQ(y.pattern, "rings");
  EXPECT_EQ(y.bodySpritePath, "S/body");
  EXPECT_EQ(y.headSpritePath, "S/head");
  EXPECT_EQ(y.tailSpritePaths, (std::vector<std::string>{"S/tail", "S/tail2"}));
  // A null in the file keeps its place in the list, so later entries have the same index in memory
  // as in the data.
  EXPECT_EQ(db.snakeTypes[1], nullptr);
  // With eight digits the last pair is the alpha: 0x80 is 128, which gives 128 / 255, about 0.502.
  EXPECT_FLOAT_EQ(db.snakeTypes[2]->pickColor.a, 128 / 255.0f);
  // Reading alone does not bring the path list to two entries; a type without the key keeps an
  // empty list.
  EXPECT_TRUE(db.snakeTypes[2]->tailSpritePaths.empty());

  struct Case {
    const char* text;
    const char* fragment;
  };
  // The message must lead to the bad value. In the case with two entries the first is fine and the
  // second has text for its number, so the error names [1], counting from zero.
  for (const Case& c : {Case{"", ""}, Case{"[]", "expected an object"},
                        Case{R"({"snakeTypes": {}})", "'snakeTypes': expected an array"},
                        Case{R"({"snakeTypes": [{"ColorID": 1}, {"ColorID": "2"}]})", "'snakeTypes': [1]: 'ColorID'"},
                        Case{R"({"snakeTypes": [7]})", "'snakeTypes': [0]: expected an object"},
                        Case{R"({"snakeTypes": [{"pickColor": "orange"}]})", "'pickColor'"},
                        Case{R"({"snakeTypes": [{"tailSprite": "S/tail"}]})", "'tailSprite'"}}) {
    SCOPED_TRACE(c.text);
    SnakeTypeDatabase bad;
    // Starting with one entry makes the emptiness check below meaningful: a failed read must drop
    // what was there before, and must not keep the good entries that came ahead of the bad one.
    bad.snakeTypes = {Type(1)};
    auto error = bad.ReadFromText(c.text);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(c.fragment), std::string::npos) << *error;
    EXPECT_TRUE(bad.snakeTypes.empty());
  }
  SnakeTypeDatabase none;
  // An object without the "snakeTypes" key is valid and means no types, unlike a key that holds
  // the wrong kind of value.
  EXPECT_EQ(none.ReadFromText("{}"), std::nullopt);
  EXPECT_TRUE(none.snakeTypes.empty());
}

TEST(SnakeTypeColors, HexColorsParseStrictly) {
  EXPECT_EQ(ParseHexColor("#E69F00"), eng::Color::Hex(0xE69F00));
  EXPECT_EQ(ParseHexColor("#56b4e9"), eng::Color::Hex(0x56B4E9));
  EXPECT_EQ(ParseHexColor("#00000000"), eng::Color(0, 0, 0, 0));
  // Only a # followed by exactly six or eight hex digits passes. "#-1-1-1" has the right length,
  // but would get through a parser that reads each pair as a signed number.
  for (const char* bad : {"", "#", "E69F00", "#E69F0", "#E69F000", "#GG0000", "#E69F00 ", "#-1-1-1"})
    EXPECT_EQ(ParseHexColor(bad), std::nullopt) << bad;
}

TEST_F(SnakeTypes, MissingFilesAndSpritesAreQuietlyAbsent) {
  testsupport::TempDir dir;
  eng::Resources::SetRoot(dir.str());
  EXPECT_EQ(SnakeTypeDatabase::Load(), nullptr);
  EXPECT_TRUE(log_.Has(Level::Error, "Snake colour types not found: SnakeTypes"));

  {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load opens it. Here tailSprite is a number instead of a list, so the file exists
    // but cannot be read.
    std::ofstream(dir.path() / "SnakeTypes.json") << R"({"snakeTypes": [{"ColorID": 1, "tailSprite": 3}]})";
  }
  log_.Clear();
  EXPECT_EQ(SnakeTypeDatabase::Load(), nullptr);
  EXPECT_TRUE(log_.HasContaining(Level::Error, "Failed to read snake colour types SnakeTypes: "));

  {
    // Opening the stream again replaces the previous contents. This data is well formed and only
    // its art is absent, so Load must return a database whose sprites are null.
    std::ofstream(dir.path() / "SnakeTypes.json")
        << R"({"snakeTypes": [{"ColorID": 1, "headSprite": "Sprites/none", "tailSprite": ["", "../x"]}]})";
  }
  auto db = SnakeTypeDatabase::Load();
  ASSERT_NE(db, nullptr);
  SnakeTypeSO* t = db->GetSnakeTypeByColorID(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->headSprite, nullptr);
  EXPECT_EQ(t->bodySprite, nullptr);
  ASSERT_EQ(t->tailSprite.size(), 2u);
  EXPECT_EQ(t->tailSprite[0], nullptr);
  EXPECT_EQ(t->tailSprite[1], nullptr);
  // Nothing could be loaded, so the count is zero and the type itself remains usable.
  EXPECT_EQ(t->LoadSprites(), 0);
}

TEST_F(SnakeTypes, ShippedTypesPassTheDataChecksAndCoverEveryLevelColour) {
  UseShippedResources();
  auto db = SnakeTypeDatabase::Load();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->OnValidate(), 0) << "no duplicate ColorIDs";

  // Okabe-Ito colours plus light grey and white, one per type.
  const std::set<unsigned> palette = {0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2,
                                      0xD55E00, 0xCC79A7, 0xD9D9D9, 0xFFFFFF};
  // Sets drop repeats, so if two types shared a colour or a pattern the set would end up smaller
  // than the list of types.
  std::set<unsigned> colours;
  std::set<std::string> patterns;
  for (const auto& t : db->snakeTypes) {
    ASSERT_NE(t, nullptr);
    SCOPED_TRACE(t->ColorID);
    EXPECT_EQ(t->tailSpritePaths.size(), 2u);
    // OnValidate may rewrite the lists, so it runs on a copy that is then compared with the
    // untouched entry.
    SnakeTypeSO checked = *t;
    checked.OnValidate();
    EXPECT_EQ(checked.tailSpritePaths, t->tailSpritePaths) << "the data check changes nothing";
    EXPECT_EQ(checked.tailSprite, t->tailSprite);

    // Adding 0.5 rounds to the nearest byte. A channel stored as 230 / 255 may come back as
    // 229.99999, which a plain cast would cut to 229.
    auto byte = [](float v) { return static_cast<unsigned>(v * 255.0f + 0.5f); };
    // Packs the channels as the palette writes them: E6, 9F and 00 become 0xE69F00.
    unsigned rgb = byte(t->pickColor.r) << 16 | byte(t->pickColor.g) << 8 | byte(t->pickColor.b);
    EXPECT_TRUE(palette.count(rgb)) << std::hex << rgb;
    colours.insert(rgb);
    EXPECT_FALSE(t->pattern.empty());
    patterns.insert(t->pattern);
    EXPECT_FALSE(t->typeName.empty());

    // Every sprite the data names exists and loads.
    for (const std::string& path : {t->headSpritePath, t->bodySpritePath, t->tailSpritePaths[0], t->tailSpritePaths[1]})
      EXPECT_TRUE(eng::Resources::Resolve(path, ".svg")) << path;
    ASSERT_NE(t->headSprite, nullptr);
    ASSERT_NE(t->bodySprite, nullptr);
    ASSERT_NE(t->tailSprite[0], nullptr);
    ASSERT_NE(t->tailSprite[1], nullptr);
    EXPECT_FLOAT_EQ(t->bodySprite->worldSize().x, 1.0f);
  }
  EXPECT_EQ(colours.size(), db->snakeTypes.size()) << "no two types share a colour";
  EXPECT_EQ(patterns.size(), db->snakeTypes.size()) << "no two types share a pattern";

  // Generated levels use 1 to 5; the shipped level files use whatever they use.
  for (int id = 1; id <= 5; ++id) EXPECT_TRUE(db->HasColorID(id)) << id;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::SourceDir() + "/Resources/JsonLevels")) {
    if (entry.path().extension() != ".json") continue;
    // LoadText takes a path under the resource root without its extension, hence the stem instead
    // of the full file name.
    auto text = eng::Resources::LoadText("JsonLevels/" + entry.path().stem().string());
    ASSERT_TRUE(text);
    LevelData level;
    ASSERT_EQ(ReadLevelData(*text, level), std::nullopt) << entry.path().filename();
    // A level colour without a type would make GetSnakeTypeByColorID return null for that arrow.
    for (const Arrow& arrow : level.arrows)
      EXPECT_TRUE(db->HasColorID(arrow.color)) << entry.path().filename() << " colour " << arrow.color;
  }

  // The shared copy is read once per resource root.
  SnakeTypeDatabase* shipped = SnakeTypeDatabase::Shipped();
  ASSERT_NE(shipped, nullptr);
  EXPECT_EQ(SnakeTypeDatabase::Shipped(), shipped);
  EXPECT_EQ(shipped->snakeTypes.size(), db->snakeTypes.size());
}

// Read without the art, the types have no sprites until EnsureSprites rasterises every one of them onto
// one shared texture, once: a second call changes nothing.
TEST_F(SnakeTypes, ArtIsRasterisedOnFirstNeedOnlyOnce) {
  UseShippedResources();
  // Passing false reads the data and leaves the art out.
  auto db = SnakeTypeDatabase::Load(SnakeTypeDatabase::kResourcePath, false);
  ASSERT_NE(db, nullptr);
  ASSERT_FALSE(db->snakeTypes.empty());
  for (const auto& t : db->snakeTypes) EXPECT_EQ(t->bodySprite, nullptr);
  EXPECT_EQ(db->atlas, nullptr);
  db->EnsureSprites();
  ASSERT_NE(db->atlas, nullptr);
  // The sprite and the atlas are compared by identity, not by content, so a second rasterising
  // would show even if it drew the same picture.
  const auto firstBody = db->snakeTypes[0]->bodySprite;
  for (const auto& t : db->snakeTypes) {
    ASSERT_NE(t->bodySprite, nullptr);
    EXPECT_EQ(t->bodySprite->texture, db->atlas);
    EXPECT_EQ(t->tailSprite[1]->texture, db->atlas);
  }
  const auto atlas = db->atlas;
  db->EnsureSprites();
  EXPECT_EQ(db->atlas, atlas);
  EXPECT_EQ(db->snakeTypes[0]->bodySprite, firstBody);
}
