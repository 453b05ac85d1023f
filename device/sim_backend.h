#pragma once

#include <memory>
#include <string_view>

#include "platform/port_backend.h"

namespace lpt {

/// The simulated device behind a PortBackend, configured by the text after
/// "sim:" ("phase=3,save=got.bin"; "" for the defaults). An unknown or
/// malformed option is refused, naming it.
Result<std::unique_ptr<PortBackend>> make_simulated_backend(std::string_view options);

class SimulatedDevice;

/// The device inside a backend made by make_simulated_backend (to read its
/// record of wire-rule breaches); null for any other backend.
const SimulatedDevice* simulated_device_of(const PortBackend& backend);

}  // namespace lpt
