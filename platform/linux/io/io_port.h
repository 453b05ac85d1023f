#pragma once

#include <cstdint>
#include <memory>

#include "platform/port.h"

namespace lpt {

/// Direct port I/O at `base` (parse_io_base gives it). Refused with a clear
/// error where the build has no port I/O (non-x86). Asks for access only in
/// Port::open.
Result<std::unique_ptr<Port>> make_io_port(std::uint16_t base);

}  // namespace lpt
