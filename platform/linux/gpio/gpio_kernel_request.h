#pragma once
// The kernel's form of a GPIO line request: what GPIO_V2_GET_LINE_IOCTL is
// given for one GpioLineRequest.

#include <linux/gpio.h>

#include "platform/linux/gpio/gpio_calls.h"

namespace lpt {

/// The request's lines, consumer and configuration as the uapi v2 takes
/// them. Every line gets its direction (outputs: OUTPUT; inputs: INPUT and
/// the bias asked for). Active-low on every line goes into the common
/// flags; on some lines only, into a flags attribute for those lines that
/// repeats their direction and bias, since such an attribute replaces the
/// common flags for its lines. Outputs get their initial values as an
/// attribute of all lines. The fd field is left 0. Never fails; does not
/// throw.
gpio_v2_line_request kernel_line_request(const GpioLineRequest& request) noexcept;

}  // namespace lpt
