/*
 * Fills a snake type in two steps: FromJson copies one data entry into plain fields and sprite
 * paths, and LoadSprites turns the stored paths into sprites. FromJson therefore has to run first
 * for a type that comes from data. Changing a path afterwards has no effect on the sprites until
 * LoadSprites runs again.
 */
#include "SnakeTypeSO.h"

#include "engine/render/Texture.h"
#include "engine/storage/Resources.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::shared_ptr<eng::Sprite> LoadOne(const std::string& path, float worldSize, float pixelsPerUnit) {
  if (path.empty()) return nullptr;
  // Asking first keeps a missing file quiet: the type simply has no sprite there.
  if (!eng::Resources::Resolve(path, ".svg")) return nullptr;
  return eng::Sprite::LoadSVG(path, worldSize, worldSize, pixelsPerUnit);
}

}  // namespace

std::optional<eng::Color> ParseHexColor(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  unsigned channels[4] = {0, 0, 0, 255};
  // Reads one pair of digits per channel. "#FF8000" has 7 characters, so i runs from 0 to 2 and
  // gives 255, 128, 0 while alpha keeps its preset 255; 9 characters add a fourth pass for alpha.
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[i] = static_cast<unsigned>(hi * 16 + lo);
  }
  return eng::Color(channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f);
}

void SnakeTypeSO::FromJson(const eng::json::Json& j) {
  using eng::json::Field;
  Field(j, "ColorID", ColorID);
  std::string color;
  Field(j, "pickColor", color);
  // An absent or empty colour leaves pickColor as it was; only text that fails to parse is an
  // error.
  if (!color.empty()) {
    auto parsed = ParseHexColor(color);
    if (!parsed) throw eng::json::JsonError("'pickColor': expected \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + color + "\"");
    pickColor = *parsed;
  }
  Field(j, "name", typeName);
  Field(j, "pattern", pattern);
  Field(j, "bodySprite", bodySpritePath);
  Field(j, "headSprite", headSpritePath);
  Field(j, "tailSprite", tailSpritePaths);
}

int SnakeTypeSO::LoadSprites(float worldSize, float pixelsPerUnit) {
  bodySprite = LoadOne(bodySpritePath, worldSize, pixelsPerUnit);
  headSprite = LoadOne(headSpritePath, worldSize, pixelsPerUnit);
  // Resets to two slots, so both can be indexed whatever the data held: a missing path leaves its
  // slot null, and paths after the second are ignored.
  tailSprite.assign(2, nullptr);
  for (size_t i = 0; i < 2 && i < tailSpritePaths.size(); ++i)
    tailSprite[i] = LoadOne(tailSpritePaths[i], worldSize, pixelsPerUnit);
  int loaded = (bodySprite ? 1 : 0) + (headSprite ? 1 : 0);
  for (const auto& s : tailSprite) loaded += s ? 1 : 0;
  return loaded;
}

void SnakeTypeSO::OnValidate() {
  if (tailSprite.size() != 2) tailSprite = std::vector<std::shared_ptr<eng::Sprite>>(2);
  // The data file's path list is the same array in written form and follows the same rule.
  if (tailSpritePaths.size() != 2) tailSpritePaths = std::vector<std::string>(2);
}
