#pragma once
// The checks of the fuzz targets: a failed one names itself and aborts, so
// libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

/// Aborts with the failed condition's text and line when `condition` is false.
#define FUZZ_REQUIRE(condition)                                                          \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
