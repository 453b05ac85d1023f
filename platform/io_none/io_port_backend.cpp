// Builds for processors without I/O port instructions: direct port I/O is
// refused, pointing to ppdev.
#include "platform/io_port_backend.h"

#include <string>

namespace lpt {

Result<std::unique_ptr<PortBackend>> make_io_backend(std::string_view base_text) {
  return PlatformError{ErrorCode::DeviceUnavailable,
                       "LPTSEND_PORT=io:" + std::string(base_text) +
                           ": direct port I/O exists only on x86 Linux; use a ppdev device "
                           "such as /dev/parport0"};
}

}  // namespace lpt
