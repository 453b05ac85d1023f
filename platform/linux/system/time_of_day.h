#pragma once
// The arithmetic of the time-of-day clock, free of any system call.
//
// The run takes the local time of day once, together with a monotonic
// reading, and from then on advances it by the monotonic clock alone: a step
// of the wall clock (NTP, a manual change, a change of daylight saving time)
// during a run changes nothing.

#include <cstdint>
#include <ctime>

namespace lpt {

inline constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
inline constexpr std::int64_t kNanosecondsPerDay = 86'400 * kNanosecondsPerSecond;

/// The local time of day and the monotonic reading taken together, both in
/// nanoseconds.
struct ClockAnchor {
  /// Since local midnight, 0 to kNanosecondsPerDay - 1.
  std::int64_t day_nanoseconds = 0;
  /// CLOCK_MONOTONIC at the same moment.
  std::int64_t monotonic_nanoseconds = 0;
};

/// Nanoseconds since midnight of the broken-down local time `local` (hours,
/// minutes, seconds; a leap second 60 counts as the next day's start) plus
/// `nanoseconds` within the second.
std::int64_t day_nanoseconds(const std::tm& local, std::int64_t nanoseconds);

/// Nanoseconds of a timespec.
std::int64_t to_nanoseconds(const std::timespec& time);

/// The clock_seconds reading at monotonic time `monotonic_nanoseconds`: the
/// anchor's time of day advanced by the monotonic time since the anchor,
/// wrapped into one day, floored to hundredths of a second, divided by 100
/// and rounded once to single precision. A reading before the anchor counts
/// back from it (into the previous day when it crosses midnight).
float clock_seconds_at(const ClockAnchor& anchor, std::int64_t monotonic_nanoseconds);

}  // namespace lpt
