#pragma once
// Clocks and statistics for the benchmarks.

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/linux/system/system_clock.h"
#include "platform/linux/system/time_of_day.h"

namespace lpt::bench {

/// Monotonic wall time in nanoseconds.
inline std::int64_t wall_ns() { return monotonic_nanoseconds(); }

/// CPU time of the calling thread in nanoseconds: what it ran, without the
/// time other processes took the core.
inline std::int64_t thread_cpu_ns() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return to_nanoseconds(now);
}

/// The median of `values` (the mean of the middle two for an even count);
/// 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace lpt::bench
