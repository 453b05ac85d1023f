#pragma once
// Which adapter LPTSEND_PORT names.

#include <string>
#include <string_view>

#include "platform/error.h"

namespace lpt {

inline constexpr const char* kDefaultPortDevice = "/dev/parport0";

struct PortChoice {
  enum class Kind { Ppdev, DirectIo, Simulated };
  Kind kind;
  /// Ppdev: the device path. DirectIo: the text after "io:". Simulated: the
  /// options after "sim:" ("" for plain "sim").
  std::string argument;
};

/// Parses the setting: unset or empty gives the default ppdev device;
/// "/dev/..." a ppdev device; "io:0xBASE" direct I/O; "sim" or
/// "sim:OPTIONS" the simulated device. Anything else is refused with a
/// message that lists the accepted forms.
Result<PortChoice> parse_port_choice(const char* setting);

}  // namespace lpt
