#pragma once

#include <memory>
#include <string>

#include "platform/linux/gpio/gpio_calls.h"
#include "platform/linux/gpio/gpio_options.h"
#include "platform/port.h"

namespace lpt {

/// Three lines of a GPIO chip through the kernel's GPIO character device
/// (uapi v2): data register bit 0 drives OUT and bit 1 CLOCK, both in one
/// output request so that each write is one SET_VALUES ioctl; IN, in an
/// input request of its own, reads as status bit 5, one GET_VALUES ioctl a
/// read. Values are logical: an active-low line ("!NAME") is inverted by
/// the kernel both ways, and the outputs start at logical 0, the level a
/// write of 0 gives. Opens nothing until Port::open, which finds the chip
/// and the lines (gpio_lookup.h). describe() is `description`, the setting
/// as the user gave it.
std::unique_ptr<Port> make_gpio_port(const GpioOptions& options, const std::string& description);

/// The GPIO port on `calls` (owned). make_gpio_port is this with
/// make_system_gpio_calls().
std::unique_ptr<Port> make_gpio_port_on(const GpioOptions& options, const std::string& description,
                                        std::unique_ptr<GpioCalls> calls);

}  // namespace lpt
