#pragma once
// All colour types of the game, looked up by the ColorID a level's arrow carries. Shipped as data in
// Resources/SnakeTypes.json; entries may be null (lookups skip them) and when two share a ColorID the
// first one wins.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SnakeTypeSO.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

class SnakeTypeDatabase : public eng::Object {
 public:
  std::vector<std::shared_ptr<SnakeTypeSO>> snakeTypes;

  // The first non-null type with this ColorID; null with the warning
  // "Snake type with ColorID {0} not found in database." when there is none.
  SnakeTypeSO* GetSnakeTypeByColorID(int colorID) const;
  // Whether some non-null type has this ColorID (no log).
  bool HasColorID(int colorID) const;
  // The entry at index (itself possibly null); null with the warning
  // "Snake type at index {0} not found. Index out of range." outside the list.
  SnakeTypeSO* GetSnakeTypeByIndex(int index) const;

  // Data check for tools and tests (there is no editor here): warns
  // "Duplicate ColorID {0} found in SnakeTypeDatabase at index {1}!" for every non-null entry whose
  // ColorID an earlier entry already has. Returns how many it reported.
  int OnValidate() const;

  // Reads {"snakeTypes": [ {type}, null, ... ]} (see SnakeTypeSO::FromJson). On failure returns the
  // reader's message and leaves snakeTypes empty.
  std::optional<std::string> ReadFromText(std::string_view text);

  // Loads every type's sprites (see SnakeTypeSO::LoadSprites); returns the number of sprites loaded.
  int LoadSprites(float worldSize = 1.0f, float pixelsPerUnit = 128.0f);
  // LoadSprites at the default size, the first time only (safe from a loading worker and the main
  // thread at once). The shipped copy is read without its art, which is rasterised here when the first
  // board needs it or the loading screen prepares it: a run that never shows a snake never pays for it.
  void EnsureSprites();
  // The one texture LoadSprites put every type's sprites on (null when there was nothing to share).
  std::shared_ptr<eng::Texture> atlas;

  // Resource path of the shipped colour types.
  static constexpr const char* kResourcePath = "SnakeTypes";

  // Reads the colour types at a resource path, sprites included (withSprites false: left to
  // EnsureSprites). Null with an error line when the resource is missing or unreadable; the board then
  // spawns snakes in their template look.
  static std::shared_ptr<SnakeTypeDatabase> Load(std::string_view resourcePath = kResourcePath,
                                                 bool withSprites = true);

  // The shipped colour types, read once per resource root and kept for the life of the process, so a
  // scene can hand the board a reference without owning the data. Their sprites come with
  // EnsureSprites.
  static SnakeTypeDatabase* Shipped();

 private:
  std::once_flag spritesOnce_;
};
