#pragma once
// The adapter a run drives, from the environment.

#include <memory>

#include "platform/port_backend.h"

namespace lpt {

/// The backend LPTSEND_PORT names (default /dev/parport0), not yet opened,
/// wrapped in a signal trace to the file LPTSEND_TRACE names when that is
/// set and not empty (the file is opened with the port, in open()).
/// Refused with a message for a setting that names no backend.
Result<std::unique_ptr<PortBackend>> port_backend_from_environment();

/// True when LPTSEND_PORT names direct I/O, the one backend whose open needs
/// privilege (ioperm); it gives the privilege up itself right after.
bool chosen_port_opens_with_privilege();

}  // namespace lpt
