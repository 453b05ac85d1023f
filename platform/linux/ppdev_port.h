#pragma once

#include <memory>
#include <string>

#include "platform/port.h"

namespace lpt {

/// A parallel port through the kernel's ppdev driver (/dev/parportN). Opens
/// nothing until Port::open.
std::unique_ptr<Port> make_ppdev_port(const std::string& device_path);

}  // namespace lpt
