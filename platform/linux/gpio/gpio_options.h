#pragma once
// The GPIO adapter's settings: the text after "gpio:" in LPTSEND_PORT,
// CHIP:OUT,CLOCK,IN[,OPTION...]. Whether the chip and its lines exist is
// only known once the chip is asked, when the port opens (gpio_lookup.h).

#include <array>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lpt {

/// The pull resistor asked for on an input line.
enum class GpioBias { AsIs, PullUp, PullDown, Disabled };

/// One line as the setting names it.
struct GpioLineName {
  /// An offset on the chip ("17", all digits) or a line name ("GPIO17").
  std::string name;
  /// Written "!NAME": the line's logical value is the inverse of its
  /// physical level (gpiolib inverts it both ways).
  bool active_low = false;

  /// As written in the setting ("!GPIO17").
  std::string text() const { return (active_low ? "!" : "") + name; }
  bool is_offset() const;
};

/// The link's three lines, in the order the setting lists them.
enum class GpioRole { Out = 0, Clock = 1, In = 2 };

struct GpioOptions {
  /// As given: a path ("/dev/gpiochip0"), a chip name ("gpiochip0"), a chip
  /// number ("0") or a label ("pinctrl-bcm2711").
  std::string chip;
  /// OUT (data register bit 0), CLOCK (bit 1), IN (status bit 5).
  std::array<GpioLineName, 3> lines;
  /// The input line's pull resistor (bias=pull-up|pull-down|disable).
  GpioBias bias = GpioBias::AsIs;

  const GpioLineName& line(GpioRole role) const { return lines[static_cast<std::size_t>(role)]; }
};

/// The role's name as the screens and messages use it: "OUT", "CLOCK", "IN".
const char* gpio_role_name(GpioRole role);

/// The accepted form, for the refusals of a setting.
inline constexpr const char* kGpioSettingForm =
    "gpio:CHIP:OUT,CLOCK,IN[,bias=pull-up|pull-down|disable], for example "
    "gpio:gpiochip0:GPIO17,GPIO27,GPIO22 (CHIP a path, name or label; each line an offset or "
    "a name, !NAME for an active-low line)";

/// Parses `text`, the setting after "gpio:". CHIP is everything before the
/// last colon (chip labels may hold colons, "INT34C5:00"); then three lines
/// and options, comma-separated. Refused (BadFileName, the message naming
/// the setting, what is wrong and the accepted form): an empty chip or
/// line, fewer or more than three lines, a line named twice, an offset too
/// large, an unknown option or one given twice, a bias not in the list.
Result<GpioOptions> parse_gpio_options(std::string_view text);

}  // namespace lpt
