/*
 * Turns text into a parsed JSON value and converts single values to int, float, bool and string
 * under strict type checks. Parse scans the nesting depth first, then lets the library parse, and
 * reports failure through its return value and the optional error string. The ReadValue overloads
 * throw JsonError instead, and each assigns out only after its checks pass, so a rejected value
 * leaves the caller's default untouched.
 */
#include "Json.h"

#include <cmath>

namespace eng::json {

namespace {
// Cheap scan of bracket depth outside strings, so absurd nesting is refused before any parser sees it.
bool DepthWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false, escape = false;
  for (char ch : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote keeps the scan inside the
      // string and a bracket behind it is not counted.
      if (escape) escape = false;
      else if (ch == '\\') escape = true;
      else if (ch == '"') inString = false;
      continue;
    }
    if (ch == '"') inString = true;
    else if (ch == '[' || ch == '{') {
      // With a limit of 64 the 64th open level passes and the 65th ends the scan.
      if (++depth > limit) return false;
    } else if (ch == ']' || ch == '}') --depth;
  }
  return true;
}
}  // namespace

std::optional<Json> Parse(std::string_view text, std::string* error) {
  if (!DepthWithin(text, kMaxDepth)) {
    if (error) *error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
    return std::nullopt;
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

void ReadValue(const Json& j, int& out) {
  if (j.is_number_integer()) {
    // Covers both signed and unsigned storage; anything outside int is an error, not a wrap.
    if (j.is_number_unsigned()) {
      auto v = j.get<uint64_t>();
      // Compared while still unsigned: 3000000000 throws here instead of being cast to some other
      // int.
      if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) throw JsonError("number out of range");
      out = static_cast<int>(v);
      return;
    }
    auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw JsonError("number out of range");
    out = static_cast<int>(v);
    return;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // The range test must precede the cast below, since converting a double outside int's range is
    // undefined behaviour.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
      throw JsonError("number out of range");
    // 2.0 is the whole number 2; 2.5 is not a whole number and must not quietly become 2.
    if (d != std::trunc(d)) throw JsonError("expected a whole number, found " + j.dump());
    out = static_cast<int>(d);
    return;
  }
  throw JsonError("type must be number, but is " + std::string(j.type_name()));
}

void ReadValue(const Json& j, float& out) {
  if (!j.is_number()) throw JsonError("type must be number, but is " + std::string(j.type_name()));
  double d = j.get<double>();
  // 1e39 fits a double but not a float, so it is refused.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) throw JsonError("number out of range");
  out = static_cast<float>(d);
}

void ReadValue(const Json& j, bool& out) {
  if (!j.is_boolean()) throw JsonError("type must be boolean, but is " + std::string(j.type_name()));
  out = j.get<bool>();
}

void ReadValue(const Json& j, std::string& out) {
  if (!j.is_string()) throw JsonError("type must be string, but is " + std::string(j.type_name()));
  out = j.get<std::string>();
}

}  // namespace eng::json
