#pragma once
// Preconditions that hold in every build type: a broken one is a bug in the
// caller, and the program stops at once and says which, rather than going
// on with a result quietly cut short (assert would vanish under NDEBUG).

#include <cstdio>
#include <cstdlib>

namespace lpt {

/// Writes "lptsend: broken precondition: <what>" to standard error and
/// aborts. Never returns; not for signal handlers.
[[noreturn]] inline void precondition_broken(const char* what) {
  std::fprintf(stderr, "lptsend: broken precondition: %s\n", what);
  std::abort();
}

/// precondition_broken(what) unless `holds`.
inline void require(bool holds, const char* what) {
  if (!holds) [[unlikely]]
    precondition_broken(what);
}

}  // namespace lpt
