#include "engine/core/Random.h"

#include <random>

namespace eng::Random {
namespace {
std::mt19937& Gen() {
  static std::mt19937 gen(std::random_device{}());
  return gen;
}
}  // namespace

void InitState(uint32_t seed) { Gen().seed(seed); }

int Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift maps 32 random bits onto the span without a modulo's bias toward low values.
  uint64_t r = (static_cast<uint64_t>(Gen()()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r));
}

float value() { return static_cast<float>(static_cast<double>(Gen()()) / 4294967295.0); }

float Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}
}  // namespace eng::Random
