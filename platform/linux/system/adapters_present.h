#pragma once
// What this machine has that lptsend can drive, for the advice of a refusal:
// parallel ports, GPIO chips and FTDI USB devices, found without opening
// any of them for use.

#include <string>
#include <vector>

namespace lpt {

/// One line of what is present, e.g. "parallel ports: /dev/parport0,
/// /dev/parport1", "GPIO chips: /dev/gpiochip0 'pinctrl-bcm2711' (58
/// lines)" (list_gpio_chips), "FTDI devices: 0403:6014 serial FT5ABC12 (bus 1 device 4)"; a
/// kind with none says "none".
std::vector<std::string> adapters_present();

/// "Present on this machine: " and the lines of adapters_present(), joined
/// by "; " and ended with a full stop.
std::string adapters_present_text();

/// "There is no parallel port here? LPTSEND_PORT=sim runs against the
/// built-in simulated device" and adapters_present_text(), as one
/// text for the end of a refusal of the default port.
std::string no_default_port_advice();

}  // namespace lpt
