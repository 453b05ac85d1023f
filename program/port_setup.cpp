#include "program/port_setup.h"

#include <cstdlib>

#include "device/sim_backend.h"
#include "link/pins.h"
#include "platform/io_port_backend.h"
#include "platform/linux/ppdev_backend.h"
#include "platform/linux/trace_backend.h"
#include "platform/port_selection.h"

namespace lpt {

namespace {

Result<std::unique_ptr<PortBackend>> chosen_backend(const PortChoice& choice) {
  switch (choice.kind) {
    case PortChoice::Kind::DirectIo: return make_io_backend(choice.argument);
    case PortChoice::Kind::Simulated: return make_simulated_backend(choice.argument);
    case PortChoice::Kind::Ppdev: break;
  }
  return make_ppdev_backend(choice.argument);
}

}  // namespace

Result<std::unique_ptr<PortBackend>> port_backend_from_environment() {
  Result<PortChoice> choice = parse_port_choice(std::getenv("LPTSEND_PORT"));
  if (!choice.ok()) return choice.error();
  Result<std::unique_ptr<PortBackend>> backend = chosen_backend(choice.value());
  if (!backend.ok()) return backend;
  const char* trace_path = std::getenv("LPTSEND_TRACE");
  if (trace_path == nullptr || *trace_path == '\0') return backend;
  return make_trace_backend(std::move(backend.value()), trace_path, pins::kLinkPins,
                            make_monotonic_clock());
}

bool chosen_port_opens_with_privilege() {
  Result<PortChoice> choice = parse_port_choice(std::getenv("LPTSEND_PORT"));
  return choice.ok() && choice.value().kind == PortChoice::Kind::DirectIo;
}

}  // namespace lpt
