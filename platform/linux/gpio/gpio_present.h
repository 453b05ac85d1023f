#pragma once
// The GPIO chips this machine has, for the list of what is present.

#include <string>

namespace lpt {

/// "GPIO chips: /dev/gpiochip0 'pinctrl-bcm2711' (58 lines)" as
/// list_gpio_chips gives them, "GPIO chips: none" without one.
std::string gpio_chips_present();

}  // namespace lpt
