// What the processor offers beyond the baseline the build assumes: readers that run for every
// row of every document use it where it is there.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARNIX_HAS_SSSE3_PATHS 1
#endif

namespace platform::foundation {

#if defined(TARNIX_HAS_SSSE3_PATHS)
/// Whether the processor has SSSE3 (every x86-64 processor of the last fifteen years does).
inline bool processorHasSSSE3() {
  // The processor's features are read here, so that a call from a static initialiser that runs
  // before the runtime's own does not see them unread.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}
#endif

}  // namespace platform::foundation
