#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace eng::detail {

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
  // Straight to stderr: the log may be the thing in a bad state.
  std::fprintf(stderr, "engine assertion failed: %s (%s) at %s:%d\n", message, condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace eng::detail
