#include "platform/port_selection.h"

namespace lpt {

Result<PortChoice> parse_port_choice(const char* setting) {
  const std::string_view text = setting ? setting : "";
  if (text.empty()) return PortChoice{PortChoice::Kind::Ppdev, kDefaultPortDevice};
  if (text.starts_with("/")) return PortChoice{PortChoice::Kind::Ppdev, std::string(text)};
  if (text.starts_with("io:")) {
    return PortChoice{PortChoice::Kind::DirectIo, std::string(text.substr(3))};
  }
  if (text == "sim") return PortChoice{PortChoice::Kind::Simulated, ""};
  if (text.starts_with("sim:")) {
    return PortChoice{PortChoice::Kind::Simulated, std::string(text.substr(4))};
  }
  return PlatformError{ErrorCode::BadFileName,
                       "LPTSEND_PORT='" + std::string(text) +
                           "': use a ppdev device such as /dev/parport0, io:0xBASE "
                           "(for example io:0x378) or sim"};
}

}  // namespace lpt
