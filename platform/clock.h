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

/// How long this thread really ran, beside how long it took: for a
/// measurement that counts work done in a stretch of time and must know
/// whether the processor was its own meanwhile (not shared with other
/// processes, not taken away by a hypervisor).
class RunningTime {
 public:
  struct Reading {
    /// CLOCK_MONOTONIC, nanoseconds.
    std::int64_t wall_ns = 0;
    /// This thread's processor time (CLOCK_THREAD_CPUTIME_ID), nanoseconds.
    std::int64_t thread_ns = 0;
    /// The time the hypervisor has taken from the processor the thread is
    /// on, in total, nanoseconds (0 where it is not known), and which
    /// processor that is (-1: unknown).
    std::int64_t stolen_ns = 0;
    int processor = -1;
  };
  virtual ~RunningTime() = default;
  /// All of them, taken together.
  virtual Reading now() = 0;
};

/// How long the thread really ran from `before` to `after`: its processor
/// time, less the time stolen from its processor when it stayed on one.
constexpr std::int64_t ran_between(const RunningTime::Reading& before,
                                   const RunningTime::Reading& after) {
  std::int64_t ran = after.thread_ns - before.thread_ns;
  if (before.processor >= 0 && before.processor == after.processor) {
    ran -= after.stolen_ns - before.stolen_ns;
  }
  return ran;
}

}  // namespace lpt
