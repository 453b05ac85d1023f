#include "program/port_setup.h"

#include <cstdlib>

#include "device/sim_backend.h"
#include "platform/io_port_backend.h"
#include "platform/linux/ppdev_backend.h"
#include "platform/port_selection.h"

namespace lpt {

Result<std::unique_ptr<PortBackend>> port_backend_from_environment() {
  Result<PortChoice> choice = parse_port_choice(std::getenv("LPTSEND_PORT"));
  if (!choice.ok()) return choice.error();
  switch (choice.value().kind) {
    case PortChoice::Kind::Ppdev:
      return make_ppdev_backend(choice.value().argument);
    case PortChoice::Kind::DirectIo:
      return make_io_backend(choice.value().argument);
    case PortChoice::Kind::Simulated:
      return make_simulated_backend(choice.value().argument);
  }
  return PlatformError{ErrorCode::BadFileName, "LPTSEND_PORT: unknown backend"};
}

}  // namespace lpt
