#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/port.h"

namespace lpt {

/// What a refusal of a missing port ends with: what this machine has, and
/// for the default port (`default_port`: LPTSEND_PORT unset) the
/// alternatives before it. Empty: nothing is added.
using MissingPortAdvice = std::function<std::string(bool default_port)>;

/// A parallel port through the kernel's ppdev driver (/dev/parportN). Opens
/// nothing until Port::open. `default_port`: the path was not chosen by the
/// user.
std::unique_ptr<Port> make_ppdev_port(const std::string& device_path, bool default_port = false,
                                      MissingPortAdvice missing_port = {});

}  // namespace lpt
