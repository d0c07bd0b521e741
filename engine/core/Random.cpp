/*
 * Draws from one shared Mersenne Twister and counts the draws, so a seed and a count are enough to
 * name a place in the sequence and return to it.
 */
#include "engine/core/Random.h"

#include <random>

namespace eng::Random {
namespace {
struct Source {
  Source() : seed(std::random_device{}()), gen(seed) {}
  uint32_t seed;
  uint64_t draws = 0;
  std::mt19937 gen;
  uint32_t Next() {
    ++draws;
    return static_cast<uint32_t>(gen());
  }
};
Source& Shared() {
  static Source source;
  return source;
}
}  // namespace

void InitState(uint32_t seed) { Restore({seed, 0}); }

int Range(int minInclusive, int maxExclusive) {
  // An empty range uses up no draw.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Subtracting in 64 bits keeps the widest int range from overflowing. For Range(2, 5) span is 3,
  // and a draw of 2147483648 gives r = 1, so the result is 3.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift maps 32 random bits onto the span without a modulo's bias toward low values.
  uint64_t r = (static_cast<uint64_t>(Shared().Next()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r));
}

float value() { return static_cast<float>(static_cast<double>(Shared().Next()) / 4294967295.0); }

float Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

Position GetPosition() { return {Shared().seed, Shared().draws}; }

void Restore(Position position) {
  Source& s = Shared();
  s.seed = position.seed;
  s.gen.seed(position.seed);
  s.gen.discard(position.draws);
  s.draws = position.draws;
}
}  // namespace eng::Random
