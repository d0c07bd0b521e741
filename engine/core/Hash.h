#pragma once
// FNV-1a, 64 bits: a quick hash of bytes, for state hashes that must come out the same in every build
// and on every platform (floats by their bits, integers as 64-bit values).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace eng {

struct Fnv64 {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Float(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Bytes(&bits, sizeof bits);
  }
  void Int(int64_t v) { Bytes(&v, sizeof v); }
};

}  // namespace eng
