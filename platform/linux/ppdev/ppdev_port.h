#pragma once

#include <memory>
#include <string>

#include "platform/port.h"

namespace lpt {

/// A parallel port through the kernel's ppdev driver (/dev/parportN). Opens
/// nothing until Port::open. `default_port`: the path was not chosen by the
/// user (LPTSEND_PORT unset), so a missing port points to the alternatives.
std::unique_ptr<Port> make_ppdev_port(const std::string& device_path, bool default_port = false);

}  // namespace lpt
