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
/// processes, not taken away by a hypervisor) and whether the process was
/// stopped.
class RunningTime {
 public:
  struct Reading {
    /// CLOCK_MONOTONIC, nanoseconds.
    std::int64_t wall_ns = 0;
    /// This thread's processor time (CLOCK_THREAD_CPUTIME_ID), nanoseconds.
    /// Kernels that account the hypervisor's steal to the scheduler leave
    /// the stolen time out of it; others count it as the thread's.
    std::int64_t thread_ns = 0;
    /// The time the hypervisor has taken from the processor the thread is
    /// on, in total, nanoseconds (0 where it is not known), counted in steps
    /// of stolen_step_ns (the kernel tells it in ticks); and which processor
    /// that is (-1: unknown).
    std::int64_t stolen_ns = 0;
    int processor = -1;
    std::int64_t stolen_step_ns = 0;
    /// How long the thread has waited, runnable, for a processor, in total,
    /// nanoseconds; -1 where it is not known.
    std::int64_t waited_ns = -1;
    /// How many times the process has been continued after a stop (SIGCONT
    /// seen), in total.
    std::int64_t continues = 0;
  };
  virtual ~RunningTime() = default;
  /// All of them, taken together.
  virtual Reading now() = 0;
};

/// The hypervisor's steal from `before` to `after` that the thread's
/// processor time still counts as the thread's, nanoseconds: none when the
/// thread changed processor, or when the time the thread neither ran nor
/// waited for a processor already holds it (the kernel left it out); the
/// steal's last step is given the benefit of the doubt.
constexpr std::int64_t steal_inside_thread_time(const RunningTime::Reading& before,
                                                const RunningTime::Reading& after) {
  if (before.processor < 0 || before.processor != after.processor) return 0;
  const std::int64_t stolen = after.stolen_ns - before.stolen_ns - after.stolen_step_ns;
  if (stolen <= 0) return 0;
  const std::int64_t waited =
      before.waited_ns >= 0 && after.waited_ns >= 0 ? after.waited_ns - before.waited_ns : 0;
  const std::int64_t left_out =
      (after.wall_ns - before.wall_ns) - (after.thread_ns - before.thread_ns) - waited;
  return left_out >= stolen ? 0 : stolen - (left_out > 0 ? left_out : 0);
}

/// How long the thread really ran from `before` to `after`: its processor
/// time, less the steal still inside it.
constexpr std::int64_t ran_between(const RunningTime::Reading& before,
                                   const RunningTime::Reading& after) {
  return after.thread_ns - before.thread_ns - steal_inside_thread_time(before, after);
}

/// How long, from `before` to `after`, the thread was neither running, nor
/// waiting for a processor, nor robbed of it by the hypervisor: stopped or
/// asleep, nanoseconds. 0 where the waits are not known.
constexpr std::int64_t away_between(const RunningTime::Reading& before,
                                    const RunningTime::Reading& after) {
  if (before.waited_ns < 0 || after.waited_ns < 0) return 0;
  std::int64_t away = (after.wall_ns - before.wall_ns) - (after.thread_ns - before.thread_ns) -
                      (after.waited_ns - before.waited_ns);
  if (before.processor >= 0 && before.processor == after.processor) {
    // The steal the kernel left out of the thread's time, to the step.
    const std::int64_t stolen = after.stolen_ns - before.stolen_ns;
    away -= stolen - steal_inside_thread_time(before, after);
  }
  return away > 0 ? away : 0;
}

}  // namespace lpt
