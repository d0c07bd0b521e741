#pragma once
// The shared random source. Same seed, same sequence, on every platform (no std distributions).
#include <cstdint>

namespace eng::Random {
void InitState(uint32_t seed);
// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Float in [minInclusive, maxInclusive].
float value();
float Range(float minInclusive, float maxInclusive);

// Where the sequence stands: the seed it was started from (a drawn one when nobody seeded it) and the
// numbers drawn since. Restore puts the source back there exactly (a recorded level's replay).
struct Position {
  uint32_t seed = 0;
  uint64_t draws = 0;
};
Position GetPosition();
void Restore(Position position);
}  // namespace eng::Random
