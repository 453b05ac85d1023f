#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/port.h"

namespace lpt {

/// What a refusal of the default port (LPTSEND_PORT unset) adds when the
/// port is missing: the alternatives and what this machine has. Empty for
/// a path the user chose.
using DefaultPortAdvice = std::function<std::string()>;

/// A parallel port through the kernel's ppdev driver (/dev/parportN). Opens
/// nothing until Port::open.
std::unique_ptr<Port> make_ppdev_port(const std::string& device_path,
                                      DefaultPortAdvice default_port_advice = {});

}  // namespace lpt
