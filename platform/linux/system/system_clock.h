#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/clock.h"

namespace lpt {

/// CLOCK_MONOTONIC in nanoseconds (a vDSO read, no system call). Should the
/// reading ever fail, the program stops: the emergency actions put the
/// terminal back, then it aborts.
std::int64_t monotonic_nanoseconds();

/// The local time of day, taken once and advanced by a monotonic clock.
std::unique_ptr<Clock> make_system_clock();

/// CLOCK_MONOTONIC, as monotonic_nanoseconds() reads it.
std::unique_ptr<MonotonicClock> make_monotonic_clock();

/// CLOCK_MONOTONIC beside CLOCK_THREAD_CPUTIME_ID, the steal time of the
/// thread's processor from /proc/stat (0 when it cannot be read), the
/// thread's run-queue wait from its schedstat (-1 when it cannot be read)
/// and the continues the signal handlers have seen.
std::unique_ptr<RunningTime> make_running_time();

/// The steal time of processor `processor` in the text of /proc/stat, in
/// nanoseconds (its "cpuN" line's eighth number, in ticks of `tick_ns`); 0
/// when there is no such line.
std::int64_t stolen_from_stat(std::string_view stat, int processor, std::int64_t tick_ns);

/// The run-queue wait in the text of a schedstat file ("ran waited
/// slices", nanoseconds): the second number; -1 when it is not there.
std::int64_t waited_from_schedstat(std::string_view schedstat);

}  // namespace lpt
