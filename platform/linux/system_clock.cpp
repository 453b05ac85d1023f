// The time of day from the system: the local time read once, then advanced
// by CLOCK_MONOTONIC at every reading.

#include "platform/linux/system_clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/linux/emergency.h"
#include "platform/linux/time_of_day.h"

namespace lpt {

std::int64_t monotonic_nanoseconds() {
  std::timespec now{};
  // Fails only for an unknown clock or a bad pointer; both are fixed here,
  // and a clock that stood still would hang the calibration, so stop loudly
  // (with the terminal put back first).
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    run_emergency_actions();
    std::perror("lptsend: reading CLOCK_MONOTONIC");
    std::abort();
  }
  return to_nanoseconds(now);
}

namespace {

/// The local time of day now, with the monotonic reading beside it. When the
/// wall clock or the time zone cannot be read the day starts at 0: the
/// readings still advance correctly, only their origin is off.
ClockAnchor anchor_now() {
  ClockAnchor anchor;
  std::timespec wall{};
  const bool have_wall = clock_gettime(CLOCK_REALTIME, &wall) == 0;
  anchor.monotonic_nanoseconds = monotonic_nanoseconds();
  std::tm local{};
  tzset();
  if (have_wall && localtime_r(&wall.tv_sec, &local) != nullptr) {
    anchor.day_nanoseconds = day_nanoseconds(local, wall.tv_nsec);
  }
  return anchor;
}

class SystemClock final : public Clock {
 public:
  SystemClock() : anchor_(anchor_now()) {}

  /// One monotonic read (vDSO, no system call) and a little arithmetic: it
  /// is polled as fast as it can go during the delay calibration.
  float clock_seconds() override { return clock_seconds_at(anchor_, monotonic_nanoseconds()); }

 private:
  const ClockAnchor anchor_;
};

class SystemMonotonicClock final : public MonotonicClock {
 public:
  std::int64_t now_ns() override { return monotonic_nanoseconds(); }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }

std::unique_ptr<MonotonicClock> make_monotonic_clock() {
  return std::make_unique<SystemMonotonicClock>();
}

}  // namespace lpt
