#include "LevelData.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

namespace {

using eng::json::Field;
using eng::json::Json;
using eng::json::JsonError;

// Field for a key that is absent (not just empty) when missing: reads into a fresh value and only then
// stores it, so a wrong type leaves the field absent and the error names the key like Field does.
template <class T>
void OptionalField(const Json& obj, const char* key, std::optional<T>& field) {
  // A null is treated like a missing key, and both leave the field untouched.
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  T value{};
  try {
    eng::json::ReadValue(*it, value);
  } catch (const JsonError& e) {
    // Each level of nesting puts its key in front, so a bad x in a portal's exit is reported with
    // 'exit' before 'x'.
    throw JsonError(std::string("'") + key + "': " + e.what());
  }
  field = std::move(value);
}

// Field for a key the record cannot do without: a missing (or null) key is an error naming it, where a
// default of 0 would quietly build something else (a node on row 0, a countdown already run out).
template <class T>
void RequiredField(const Json& obj, const char* key, T& field) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw JsonError(std::string("'") + key + "' is missing");
  Field(obj, key, field);
}

}  // namespace

void GridSize::FromJson(const Json& j) {
  RequiredField(j, "x", x);
  RequiredField(j, "y", y);
}

void GridPosition::FromJson(const Json& j) {
  RequiredField(j, "x", x);
  RequiredField(j, "y", y);
}

void Arrow::FromJson(const Json& j) {
  RequiredField(j, "nodes", nodes);
  RequiredField(j, "color", color);
}

void Portal::FromJson(const Json& j) {
  OptionalField(j, "entrance", entrance);
  OptionalField(j, "exit", exit);
}

void LevelData::FromJson(const Json& j) {
  // "size" is checked by ValidateLevel, which names it like every other reason a level cannot be built.
  OptionalField(j, "size", size);
  RequiredField(j, "timeLimit", timeLimit);
  Field(j, "name", name);
  Field(j, "arrows", arrows);
  Field(j, "wayBlockers", wayBlockers);
  Field(j, "blackHoles", blackHoles);
  Field(j, "portals", portals);
}

// Parses into a local record, so a failure partway cannot leave a half-read level in out.
std::optional<std::string> ReadLevelData(std::string_view text, LevelData& out) {
  LevelData record;
  if (auto error = eng::json::ReadRecord(text, record)) {
    out = LevelData{};
    return error;
  }
  out = std::move(record);
  return std::nullopt;
}

// For (0,0), (3,0), (5,2) the steps give 3 and 2, so the span is 5. Fewer than two nodes give 0.
long long ArrowSpan(const Arrow& arrow) {
  long long span = 0;
  for (size_t i = 1; i < arrow.nodes.size(); ++i) {
    // Widened before subtracting, because the difference of two int values may not fit in an int.
    long long dx = std::llabs(static_cast<long long>(arrow.nodes[i].x) - arrow.nodes[i - 1].x);
    long long dy = std::llabs(static_cast<long long>(arrow.nodes[i].y) - arrow.nodes[i - 1].y);
    span += std::max(dx, dy);
  }
  return span;
}

bool ValidateArrow(const Arrow& arrow, const GridSize& size, std::string* why) {
  // Off-grid nodes are placed by the cell formula like any other; only how far out is bounded, which
  // also bounds every stretch.
  for (size_t i = 0; i < arrow.nodes.size(); ++i) {
    const GridPosition& n = arrow.nodes[i];
    const long long x = n.x, y = n.y;
    // On a grid 10 wide, x may run from -30 to 39; 40 is refused.
    if (x < -kMaxOffGrid || x >= static_cast<long long>(size.x) + kMaxOffGrid || y < -kMaxOffGrid ||
        y >= static_cast<long long>(size.y) + kMaxOffGrid) {
      if (why)
        *why = fmt::format("node {} at ({}, {}) is more than {} cells outside the {}x{} grid", i, n.x, n.y,
                           kMaxOffGrid, size.x, size.y);
      return false;
    }
  }
  // One arrow may use up the whole level budget of 3600 nodes but not exceed it. ValidateLevel
  // skips a longer one instead of refusing the level.
  if (static_cast<long long>(arrow.nodes.size()) > kMaxTotalNodes) {
    if (why) *why = fmt::format("arrow has {} nodes, more than the {} a level may have", arrow.nodes.size(), kMaxTotalNodes);
    return false;
  }
  return true;
}

bool ValidateLevel(const LevelData& level, std::string* why) {
  if (!level.size) {
    if (why) *why = "'size' is missing";
    return false;
  }
  const GridSize& size = *level.size;
  if (size.x < 0 || size.y < 0 || size.x > kMaxGridSize || size.y > kMaxGridSize) {
    if (why) *why = fmt::format("grid size {}x{} is out of range 0..{}", size.x, size.y, kMaxGridSize);
    return false;
  }
  if (level.arrows.size() > static_cast<size_t>(kMaxArrows)) {
    if (why) *why = fmt::format("{} arrows, more than the {} a level may have", level.arrows.size(), kMaxArrows);
    return false;
  }
  long long span = 0, nodes = 0;
  int spawnable = 0;
  for (const Arrow& arrow : level.arrows) {
    if (!ValidateArrow(arrow, size)) continue;
    span += ArrowSpan(arrow);
    nodes += static_cast<long long>(arrow.nodes.size());
    if (arrow.nodes.size() >= 2) ++spawnable;
  }
  // A level without a single snake can never be cleared: the player would be stuck on an empty board.
  if (spawnable == 0) {
    if (why)
      *why = level.arrows.empty() ? std::string("it has no arrows")
                                  : fmt::format("none of its {} arrows can be spawned", level.arrows.size());
    return false;
  }
  if (span > kMaxTotalSpan) {
    if (why) *why = fmt::format("arrows span {} cells together, more than the {} a level may have", span, kMaxTotalSpan);
    return false;
  }
  if (nodes > kMaxTotalNodes) {
    if (why) *why = fmt::format("arrows have {} nodes together, more than the {} a level may have", nodes, kMaxTotalNodes);
    return false;
  }
  return true;
}
