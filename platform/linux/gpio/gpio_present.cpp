/*
 * Words the list of chips for display, through a calls object that lives only for the query.
 */
#include "platform/linux/gpio/gpio_present.h"

#include "platform/linux/gpio/gpio_calls.h"
#include "platform/linux/gpio/gpio_lookup.h"

namespace lpt {

std::string gpio_chips_present() {
  const std::string chips = list_gpio_chips(*make_system_gpio_calls());
  return "GPIO chips: " + (chips.empty() ? "none" : chips);
}

}  // namespace lpt
