#pragma once
// One snake colour type: the key level records use (Arrow.color) and the head, body and tail sprites
// a snake of that colour wears. Shipped as data (Resources/SnakeTypes.json, read by SnakeTypeDatabase);
// the running game never changes a type.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/storage/Json.h"

namespace eng {
struct Sprite;
}

class SnakeTypeSO : public eng::Object {
 public:
  // --- the type, in declaration order
  int ColorID = 0;                         // key of Arrow.color; unique within a database
  eng::Color pickColor{1, 1, 1, 1};        // representative colour for tools; the game does not read it
  std::shared_ptr<eng::Sprite> bodySprite;  // every body segment
  std::shared_ptr<eng::Sprite> headSprite;
  std::vector<std::shared_ptr<eng::Sprite>> tailSprite = std::vector<std::shared_ptr<eng::Sprite>>(2);
                                           // [0] the tail's main sprite, [1] its second sprite

  // --- how the data file describes it
  std::string typeName;                    // "Orange", "Sky blue" ... for tools and logs
  std::string pattern;                     // body pattern, so no snake depends on colour alone
  std::string bodySpritePath;              // resource paths without extension, e.g. "Sprites/Snakes/body_1"
  std::string headSpritePath;
  std::vector<std::string> tailSpritePaths;  // [0] main, [1] second

  // Reads one entry of the data file: "ColorID", "name", "pickColor" ("#RRGGBB" or "#RRGGBBAA"),
  // "pattern", "bodySprite", "headSprite", "tailSprite" (array of paths). Unknown keys are ignored,
  // missing ones keep their defaults; a wrong type throws eng::json::JsonError naming the key.
  void FromJson(const eng::json::Json& j);

  // Loads the sprites named by the paths, each worldSize x worldSize world units. A path that is empty
  // or whose file is missing leaves that sprite unset (the snake then keeps its template's look).
  // Returns how many of the four sprites were loaded.
  int LoadSprites(float worldSize = 1.0f, float pixelsPerUnit = 128.0f);

  // Data check for tools and tests (there is no editor here): a tail sprite list (and its path list)
  // that is not exactly two entries is replaced by two empty entries; what a wrong-sized list held is
  // dropped.
  void OnValidate();
};

// "#RRGGBB" or "#RRGGBBAA" to a colour; none for anything else.
std::optional<eng::Color> ParseHexColor(std::string_view text);
