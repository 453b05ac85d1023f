#pragma once
// The adapter a run drives, from the environment.

#include <memory>

#include "platform/port_backend.h"

namespace lpt {

/// The backend LPTSEND_PORT names (default /dev/parport0), not yet opened.
/// Refused with a message for a setting that names no backend.
Result<std::unique_ptr<PortBackend>> port_backend_from_environment();

}  // namespace lpt
