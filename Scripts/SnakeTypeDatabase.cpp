/*
 * Reads snake colour types from JSON text, answers lookups by colour ID or list position, and
 * loads and packs the types' sprites. Load passes the resource's text to ReadFromText and returns
 * a database only if that succeeds; Shipped keeps one result per resource root, loaded without
 * sprites. Sprites are a separate step: EnsureSprites runs LoadSprites once per database. Lookups
 * return raw pointers that the list's shared entries own, so reading new text can leave them
 * dangling.
 */
#include "SnakeTypeDatabase.h"

#include "engine/render/SpriteAtlas.h"

#include <map>
#include <mutex>
#include <set>

#include "engine/core/Log.h"
#include "engine/storage/Json.h"
#include "engine/storage/Resources.h"

// The first match in list order wins, so a later entry with the same ColorID can't be reached this
// way.
SnakeTypeSO* SnakeTypeDatabase::GetSnakeTypeByColorID(int colorID) const {
  for (const auto& type : snakeTypes)
    if (type && type->ColorID == colorID) return type.get();
  eng::Log::Warning("Snake type with ColorID {0} not found in database.", colorID);
  return nullptr;
}

bool SnakeTypeDatabase::HasColorID(int colorID) const {
  for (const auto& type : snakeTypes)
    if (type && type->ColorID == colorID) return true;
  return false;
}

SnakeTypeSO* SnakeTypeDatabase::GetSnakeTypeByIndex(int index) const {
  // A null entry inside the range comes back as nullptr without the warning.
  if (index >= 0 && static_cast<size_t>(index) < snakeTypes.size()) return snakeTypes[index].get();
  eng::Log::Warning("Snake type at index {0} not found. Index out of range.", index);
  return nullptr;
}

int SnakeTypeDatabase::OnValidate() const {
  std::set<int> seen;
  int reported = 0;
  for (size_t i = 0; i < snakeTypes.size(); ++i) {
    const auto& type = snakeTypes[i];
    if (!type) continue;
    // insert reports false for an ID already seen, so the first holder isn't counted: IDs 4, 4, 4
    // give two warnings and a result of 2.
    if (!seen.insert(type->ColorID).second) {
      eng::Log::Warning("Duplicate ColorID {0} found in SnakeTypeDatabase at index {1}!", type->ColorID, i);
      ++reported;
    }
  }
  return reported;
}

std::optional<std::string> SnakeTypeDatabase::ReadFromText(std::string_view text) {
  using eng::json::JsonError;
  // Cleared before parsing, so after any error the database is empty and doesn't keep its earlier
  // types.
  snakeTypes.clear();
  std::string error;
  auto j = eng::json::Parse(text, &error);
  if (!j) return error;
  if (!j->is_object()) return "expected an object, found " + std::string(j->type_name());
  auto list = j->find("snakeTypes");
  if (list == j->end() || list->is_null()) return std::nullopt;  // no types: every lookup misses
  if (!list->is_array()) return "'snakeTypes': expected an array, found " + std::string(list->type_name());
  std::vector<std::shared_ptr<SnakeTypeSO>> types;
  types.reserve(list->size());
  for (size_t i = 0; i < list->size(); ++i) {
    const auto& entry = (*list)[i];
    if (entry.is_null()) {
      // A null keeps its slot, so list positions still match the positions in the JSON array.
      types.push_back(nullptr);
      continue;
    }
    auto type = std::make_shared<SnakeTypeSO>();
    try {
      eng::json::ReadValue(entry, *type);
    } catch (const JsonError& e) {
      return "'snakeTypes': [" + std::to_string(i) + "]: " + e.what();
    }
    types.push_back(std::move(type));
  }
  // Reached only when every entry was read; one bad entry rejects the whole list.
  snakeTypes = std::move(types);
  return std::nullopt;
}

int SnakeTypeDatabase::LoadSprites(float worldSize, float pixelsPerUnit) {
  int loaded = 0;
  for (const auto& type : snakeTypes)
    if (type) loaded += type->LoadSprites(worldSize, pixelsPerUnit);
  // Every colour's art on one texture: the board's snakes then go to the screen in one draw call per
  // sorting order instead of one per colour and part.
  std::vector<eng::Sprite*> sprites;
  for (const auto& type : snakeTypes) {
    if (!type) continue;
    sprites.push_back(type->bodySprite.get());
    sprites.push_back(type->headSprite.get());
    for (const auto& tail : type->tailSprite) sprites.push_back(tail.get());
  }
  atlas = eng::PackSprites(sprites);
  return loaded;
}

void SnakeTypeDatabase::EnsureSprites() {
  // Concurrent callers wait here until the first one's load has finished.
  std::call_once(spritesOnce_, [this] { LoadSprites(); });
}

std::shared_ptr<SnakeTypeDatabase> SnakeTypeDatabase::Load(std::string_view resourcePath, bool withSprites) {
  auto text = eng::Resources::LoadText(resourcePath);
  if (!text) {
    eng::Log::Error("Snake colour types not found: {0}", std::string(resourcePath));
    return nullptr;
  }
  auto database = std::make_shared<SnakeTypeDatabase>();
  if (auto error = database->ReadFromText(*text)) {
    eng::Log::Error("Failed to read snake colour types {0}: {1}", std::string(resourcePath), *error);
    return nullptr;
  }
  if (withSprites) database->EnsureSprites();
  return database;
}

SnakeTypeDatabase* SnakeTypeDatabase::Shipped() {
  // Keyed by root: tests point the resources at their own folders. The loading screen's worker may
  // be the one that loads it, so the first use is guarded.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<SnakeTypeDatabase>> byRoot;
  std::lock_guard lock(mutex);
  const std::string& root = eng::Resources::Root();
  auto it = byRoot.find(root);
  // Loading under the lock makes a second thread wait instead of loading again. A failed load is
  // stored as nullptr, so later calls for that root return nullptr without another attempt.
  if (it == byRoot.end()) it = byRoot.emplace(root, Load(kResourcePath, false)).first;
  return it->second.get();
}
