#pragma once

#include <memory>
#include <string_view>

#include "platform/port_backend.h"

namespace lpt {

/// Direct port I/O at the base address `base_text` ("0x378"). Refused with a
/// clear error where the build has no port I/O (non-x86) or the text is not
/// an address. Asks for access only in PortBackend::open.
Result<std::unique_ptr<PortBackend>> make_io_backend(std::string_view base_text);

}  // namespace lpt
