#pragma once
// The GPIO adapter's lines as the cable check shows them.

#include "platform/linux/gpio/gpio_options.h"
#include "platform/probe_wiring.h"

namespace lpt {

/// GPIO lines as `options` names them: IN (status bit 5), OUT (data bit 0)
/// and CLOCK (data bit 1); an active-low line's level is shown as the
/// inverse of its bit.
ProbeWiring gpio_wiring(const GpioOptions& options);

}  // namespace lpt
