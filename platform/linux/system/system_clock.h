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

/// CLOCK_MONOTONIC beside CLOCK_THREAD_CPUTIME_ID, and the steal time of
/// the thread's processor from /proc/stat (0 when it cannot be read).
std::unique_ptr<RunningTime> make_running_time();

/// The steal time of processor `processor` in the text of /proc/stat, in
/// nanoseconds (its "cpuN" line's eighth number, in ticks of `tick_ns`); 0
/// when there is no such line.
std::int64_t stolen_from_stat(std::string_view stat, int processor, std::int64_t tick_ns);

}  // namespace lpt
