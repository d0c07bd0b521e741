#pragma once
// The shared random source. Same seed, same sequence, on every platform (no std distributions).
#include <cstdint>

namespace eng::Random {
void InitState(uint32_t seed);
// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Float in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
// Float in [0, 1].
float value();
}  // namespace eng::Random
