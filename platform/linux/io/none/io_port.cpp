// Builds for processors without I/O port instructions: direct port I/O is
// refused, pointing to ppdev.
#include "platform/linux/io/io_port.h"

#include <string>

#include "platform/console/text.h"

namespace lpt {

Result<std::unique_ptr<Port>> make_io_port(std::uint16_t base) {
  return PlatformError{ErrorCode::DeviceUnavailable,
                       "LPTSEND_PORT=io:" + hex_text(base) +
                           ": direct port I/O exists only on x86 Linux; use a ppdev device "
                           "such as /dev/parport0"};
}

}  // namespace lpt
