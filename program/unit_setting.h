#pragma once
// LPTSEND_UNIT: a delay unit of a length the user sets, instead of the
// calibrated steps.

#include <cstdint>

#include "platform/error.h"

namespace lpt {

/// The longest delay unit accepted: 10 ms (a 64 KiB upload then takes some
/// five hours; the wait before the file ten minutes).
inline constexpr std::int64_t kLongestUnitNs = 10'000'000;

/// The length `setting` asks for, in nanoseconds: a number (a fraction is
/// allowed) and a unit, ns, us (or µs), ms or s, such as "25us" or
/// "0.5ms"; 0 when `setting` is null or empty (the calibrated steps).
/// Refused, with the setting named and an example: no unit, no number, a
/// length of zero or less, one under a nanosecond, one over kLongestUnitNs.
Result<std::int64_t> parse_unit_setting(const char* setting);

}  // namespace lpt
