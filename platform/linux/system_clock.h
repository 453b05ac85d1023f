#pragma once

#include <cstdint>
#include <memory>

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

}  // namespace lpt
