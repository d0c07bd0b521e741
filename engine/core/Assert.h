#pragma once
// ENG_ASSERT(condition, message): stops the program at engine misuse that would otherwise go on to
// corrupt memory (a null Ref dereferenced, the scene torn down while one of its components runs, a
// frame stepped from inside a frame). On in debug and release-with-debug-info builds, the ones tests,
// CI and players' crash reports run; compiled out only when SERPENTINE_NO_ENGINE_ASSERTS is defined
// (the plain Release configuration).
namespace eng::detail {
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);
}  // namespace eng::detail

#if defined(SERPENTINE_NO_ENGINE_ASSERTS)
#define ENG_ASSERT(condition, message) ((void)0)
namespace eng {
inline constexpr bool kEngineAsserts = false;
}  // namespace eng
#else
namespace eng {
inline constexpr bool kEngineAsserts = true;  // whether ENG_ASSERT checks anything in this build
}  // namespace eng
#define ENG_ASSERT(condition, message) \
  ((condition) ? (void)0 : ::eng::detail::AssertFailed(#condition, message, __FILE__, __LINE__))
#endif
