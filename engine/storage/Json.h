#pragma once
// JSON into plain records: keys map to fields by name, unknown keys are ignored, missing (or null) keys
// leave the field's default, a wrong type is an error naming the key. Errors are JsonError exceptions
// inside a record's reader; Parse and ReadRecord turn them into a message for the caller.
#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng::json {

using Json = nlohmann::json;

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Deeper nesting than this is refused before parsing (the records we read are a few levels deep).
inline constexpr int kMaxDepth = 64;

// Parses text; on failure returns none and sets error to the reader's message. A key given twice in
// one object is a failure too.
std::optional<Json> Parse(std::string_view text, std::string* error);

void ReadValue(const Json& j, int& out);
void ReadValue(const Json& j, float& out);
void ReadValue(const Json& j, bool& out);
void ReadValue(const Json& j, std::string& out);

// A record type provides: void FromJson(const eng::json::Json& j)  (reading its fields with Field).
template <class T>
auto ReadValue(const Json& j, T& out) -> decltype(out.FromJson(j), void()) {
  if (!j.is_object()) throw JsonError("expected an object, found " + std::string(j.type_name()));
  out.FromJson(j);
}

template <class T>
void ReadValue(const Json& j, std::vector<T>& out) {
  if (!j.is_array()) throw JsonError("expected an array, found " + std::string(j.type_name()));
  std::vector<T> items;
  items.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    T item{};
    try {
      ReadValue(j[i], item);
    } catch (const JsonError& e) {
      throw JsonError("[" + std::to_string(i) + "]: " + e.what());
    }
    items.push_back(std::move(item));
  }
  out = std::move(items);
}

// Reads obj[key] into field when present and not null.
template <class T>
void Field(const Json& obj, const char* key, T& field) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  try {
    ReadValue(*it, field);
  } catch (const JsonError& e) {
    throw JsonError(std::string("'") + key + "': " + e.what());
  }
}

// Parses text and reads a record from it; the error message when anything is wrong.
template <class T>
std::optional<std::string> ReadRecord(std::string_view text, T& record) {
  std::string error;
  auto j = Parse(text, &error);
  if (!j) return error;
  try {
    ReadValue(*j, record);
  } catch (const JsonError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace eng::json
