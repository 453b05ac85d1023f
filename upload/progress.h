#pragma once

#include <cstdint>

namespace lpt {

/// The percentage a progress point shows: the quotient position / length
/// rounded once to single precision, times 100 in double precision, floored
/// without rounding the product. `length` must be positive.
int progress_percentage(std::int64_t position, std::int64_t length);

}  // namespace lpt
