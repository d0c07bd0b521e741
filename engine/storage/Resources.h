#pragma once
// Shipped data by path under the resource root: "JsonLevels/lv7" is <root>/JsonLevels/lv7.json.
// Paths never leave the root (no absolute paths, no "..", no links out).
#include <optional>
#include <string>
#include <string_view>

namespace eng::Resources {
// Sets the folder resources are read from (normally the Resources folder next to the executable).
void SetRoot(const std::string& root);
const std::string& Root();
// The file for a resource path and extension (".json", ".svg" ...), when it is inside the root and exists.
std::optional<std::string> Resolve(std::string_view path, std::string_view extension);
// Text of a resource; tries ".json" then ".txt" then the path as given. None when absent or refused.
std::optional<std::string> LoadText(std::string_view path);
// Whether a resource path is acceptable at all (relative, no "..", no odd characters).
bool IsSafePath(std::string_view path);
}  // namespace eng::Resources
