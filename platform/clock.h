#pragma once
// The two clocks a run reads.

#include <cstdint>

namespace lpt {

inline constexpr float kSecondsPerDay = 86400.0f;

/// The time of day, in the coarse form the calibration counts against.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since local midnight: the time of day in hundredths of a second
  /// divided by 100, in single precision. 0 again at midnight.
  virtual float clock_seconds() = 0;
};

/// Nanoseconds of a clock that never goes back (CLOCK_MONOTONIC): for
/// measuring and timing, never shown.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::int64_t now_ns() = 0;
};

}  // namespace lpt
