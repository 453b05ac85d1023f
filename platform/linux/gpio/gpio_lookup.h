#pragma once
// Finding what a GPIO setting names: the chip by path, name, number or
// label, and each line by offset or name, asking the chip itself. Every
// refusal lists what there is instead.

#include <array>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/linux/gpio/gpio_calls.h"
#include "platform/linux/gpio/gpio_options.h"

namespace lpt {

/// An open GPIO chip with what it tells of itself and of every line. The
/// descriptor belongs to whoever opened the chip (close it with the calls).
struct GpioChip {
  std::string path;  // "/dev/gpiochip0"
  int fd = -1;
  GpioChipInfo info;
  /// Line `offset` at index `offset`, as the chip told them when opened.
  std::vector<GpioLineInfo> lines;
};

/// Opens the chip `chip` names: a path ("/dev/gpiochip0"), a name
/// ("gpiochip0") or number ("0") of /dev/gpiochipN, or a label
/// ("pinctrl-bcm2711") looked for among /dev/gpiochip*. Reads the chip's
/// information and every line's; a kernel without the GPIO uapi v2 is
/// refused at the first line. On a refusal nothing stays open.
Result<GpioChip> open_gpio_chip(GpioCalls& calls, const std::string& chip);

/// The offsets of `options`' three lines on `chip`, in GpioRole order.
/// Refused when the chip lacks one (the refusal lists the lines it has) or
/// two of them are one line.
Result<std::array<unsigned, 3>> find_gpio_lines(const GpioChip& chip, const GpioOptions& options);

/// The chips there are, for a refusal: "/dev/gpiochip0 'pinctrl-bcm2711'
/// (58 lines), /dev/gpiochip1 (cannot be opened: Permission denied)"; ""
/// when there are none.
std::string list_gpio_chips(GpioCalls& calls);

/// The lines of `chip`, for a refusal: "0 OUT, 1 CLOCK, 2 IN, 3, 4 SPARE4
/// (in use by 'holder')".
std::string list_gpio_lines(const GpioChip& chip);

/// "Line 17 (GPIO17) is in use by 'sysfs'" for each of `offsets` that the
/// chip says is in use now, joined by "; "; "" when none is (or the chip
/// cannot be asked).
std::string gpio_line_holders(GpioCalls& calls, const GpioChip& chip,
                              const std::vector<unsigned>& offsets);

}  // namespace lpt
