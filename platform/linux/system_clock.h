#pragma once

#include <memory>

#include "platform/clock.h"

namespace lpt {

/// The local time of day, taken once and advanced by a monotonic clock.
std::unique_ptr<Clock> make_system_clock();

}  // namespace lpt
