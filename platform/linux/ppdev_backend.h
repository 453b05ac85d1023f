#pragma once

#include <memory>
#include <string>

#include "platform/port_backend.h"

namespace lpt {

/// A parallel port through the kernel's ppdev driver (/dev/parportN). Opens
/// nothing until PortBackend::open.
std::unique_ptr<PortBackend> make_ppdev_backend(const std::string& device_path);

}  // namespace lpt
